/*
 * Sends one HTTP/1.1 request over a non-blocking socket and returns the answer or an error text.
 * SendHttp builds an Exchange whose Run connects, sends, reads the head and then the body; a step
 * that returns false has set the error and ends the run. Waits on the socket go through WaitFor,
 * which applies the step's timeout, the request's deadline and abandonment. Received bytes gather
 * in m_in, and the parsers consume them from its front.
 */
#include "platform/desktop/http_request.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/engine/dispatch.h"

namespace engine::sdk {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a wait looks whether the request was abandoned.
constexpr milliseconds kSlice{50};

// TimedOut means one step ran out of its own time, PastDeadline that the whole request did.
// Connect tries the next address after the first but gives up after the second.
enum class Wait { Ready, TimedOut, PastDeadline, Abandoned, Failed };

// Serves one request: Run moves the answer out, and the destructor closes the socket, also when an
// exception passes. The request is held by reference and must outlive it.
class Exchange {
public:
    // Remembers the epoch the request began in. WaitFor gives up once the dispatcher's value
    // differs, so requests begun after a change are not affected.
    explicit Exchange(const HttpRequest& request)
        : m_request(request), m_epoch(Dispatcher::Main().BlockingEpoch()) {}
    ~Exchange() {
        if (m_fd >= 0) close(m_fd);
    }

    HttpAnswer Run() {
        if (!Connect()) return std::move(m_answer);
        if (!SendAll(RequestText())) return std::move(m_answer);
        if (!ReadHead()) return std::move(m_answer);
        // A failed body leaves no partial text, but the status stays set; `answered` tells a whole
        // answer from a broken one.
        if (!ReadBody()) {
            m_answer.body.clear();
            return std::move(m_answer);
        }
        m_answer.answered = true;
        return std::move(m_answer);
    }

private:
    bool Fail(std::string why) {
        m_answer.error = std::move(why);
        return false;
    }
    bool FailWait(Wait w, const char* what) {
        switch (w) {
            case Wait::PastDeadline: {
                // Rounded because the deadline was fixed slightly before m_started: 1999.7 ms left
                // of a 2 s limit is reported as 2000. A deadline already past gives 0.
                auto total = std::chrono::round<milliseconds>(m_request.deadline - m_started).count();
                return Fail("no whole answer within " + std::to_string(std::max<long long>(total, 0)) + " ms");
            }
            case Wait::Abandoned: return Fail("abandoned");
            default: return Fail(what);
        }
    }

    // Waits for `events` on the socket at most `timeout`, and never past the deadline.
    Wait WaitFor(short events, milliseconds timeout) {
        const auto until = std::min(Clock::now() + timeout, m_request.deadline);
        for (;;) {
            if (Dispatcher::Main().BlockingEpoch() != m_epoch) return Wait::Abandoned;
            const auto now = Clock::now();
            // Must come before the test of `until`, which can equal the deadline. Reporting
            // TimedOut then would send Connect on to further addresses.
            if (now >= m_request.deadline) return Wait::PastDeadline;
            if (now >= until) return Wait::TimedOut;
            // The cast rounds down, so the extra millisecond keeps a remainder of 0.4 ms from
            // becoming a poll of 0 that spins.
            auto left = std::chrono::duration_cast<milliseconds>(until - now) + milliseconds(1);
            pollfd p{m_fd, events, 0};
            int n = poll(&p, 1, int(std::min(left, kSlice).count()));
            // An error or hang-up also counts as Ready; the caller's next socket call brings it to
            // light.
            if (n > 0) return Wait::Ready;
            if (n < 0 && errno != EINTR) return Wait::Failed;
        }
    }

    bool Connect() {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* found = nullptr;
        const std::string port = std::to_string(m_request.port);
        if (getaddrinfo(m_request.host.c_str(), port.c_str(), &hints, &found) != 0 || !found)
            return Fail("Connection");
        bool connected = false;
        Wait last = Wait::Failed;
        // Each address gets its own connectTimeout, with the deadline over all of them.
        for (addrinfo* a = found; a && !connected; a = a->ai_next) {
            int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
            if (fd < 0) continue;
            // m_fd owns the latest socket. The one from a failed address is closed here when the
            // next replaces it, the last one by the destructor.
            if (m_fd >= 0) close(m_fd);
            m_fd = fd;
            if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
                connected = true;
                break;
            }
            if (errno != EINPROGRESS) continue;
            last = WaitFor(POLLOUT, m_request.connectTimeout);
            if (last != Wait::Ready) {
                if (last == Wait::PastDeadline || last == Wait::Abandoned) break;
                continue;
            }
            // A refused connection makes the socket writable too, so only SO_ERROR tells whether
            // it is connected.
            int error = 0;
            socklen_t len = sizeof error;
            connected = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
        }
        freeaddrinfo(found);
        if (connected) return true;
        return FailWait(last, "Connection");
    }

    std::string RequestText() const {
        std::string text = m_request.method;
        text.append(" ").append(m_request.path).append(" HTTP/1.1\r\nHost: ").append(m_request.host);
        if (m_request.port != 80) text.append(":").append(std::to_string(m_request.port));
        // "Connection: close" matters to ReadBody: an answer with neither a length nor chunks ends
        // where the server closes the stream.
        text += "\r\nAccept: */*\r\nUser-Agent: skybounce\r\nConnection: close\r\n";
        // A GET sends neither the body nor its headers, even if the request has a body. A POST
        // with an empty body still states a length of 0.
        if (m_request.method != "GET") {
            if (!m_request.contentType.empty()) text += "Content-Type: " + m_request.contentType + "\r\n";
            text += "Content-Length: " + std::to_string(m_request.body.size()) + "\r\n";
        }
        text += "\r\n";
        if (m_request.method != "GET") text += m_request.body;
        return text;
    }

    bool SendAll(const std::string& text) {
        for (size_t sent = 0; sent < text.size();) {
            // ioTimeout starts anew for each wait, so a slow transfer that keeps moving is bounded
            // only by the deadline.
            Wait w = WaitFor(POLLOUT, m_request.ioTimeout);
            if (w != Wait::Ready) return FailWait(w, "Write");
            // May take only part of the text, hence the loop. Without MSG_NOSIGNAL a closed peer
            // would raise SIGPIPE, which by default ends the process.
            ssize_t n = send(m_fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) return Fail("Write");
            sent += size_t(n);
        }
        return true;
    }

    // Appends what arrives to m_in. False at the end of the stream (m_eof) or on a failure (error set).
    bool ReadMore() {
        for (;;) {
            Wait w = WaitFor(POLLIN, m_request.ioTimeout);
            if (w != Wait::Ready) return FailWait(w, "Read");
            char buffer[16384];
            ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n < 0) return Fail("Read");
            // No error is set here, because the caller decides: the end of the stream completes a
            // body without a length and cuts short anything else.
            if (n == 0) {
                m_eof = true;
                return false;
            }
            m_in.append(buffer, size_t(n));
            return true;
        }
    }

    static bool EqualsNoCase(std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   // tolower is undefined for negative values, which a plain char can hold, hence
                   // the casts.
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    }
    static std::string_view Trim(std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
        return s;
    }

    bool ReadHead() {
        for (;;) {
            size_t end;
            while ((end = m_in.find("\r\n\r\n")) == std::string::npos) {
                // Tested before each read, so m_in can pass the limit by up to one buffer. The
                // test after the loop catches a complete head that arrived that way.
                if (m_in.size() > kMaxHttpHeadBytes) return HeadTooLarge();
                if (!ReadMore()) return m_eof ? Fail("Read") : false;
            }
            if (end > kMaxHttpHeadBytes) return HeadTooLarge();
            // A view into m_in, so it must be parsed before the erase below. What remains after
            // the erase is the start of the body or of the next head.
            std::string_view head(m_in.data(), end);
            if (!ParseHead(head)) return false;
            m_in.erase(0, end + 4);
            // Interim answers (100 Continue) come before the real one.
            if (m_answer.status >= 200 || m_answer.status < 100) return true;
        }
    }

    bool HeadTooLarge() {
        return Fail("the answer's status line and headers are larger than " + std::to_string(kMaxHttpHeadBytes) +
                    " bytes");
    }

    bool ParseHead(std::string_view head) {
        size_t lineEnd = head.find("\r\n");
        std::string_view status = head.substr(0, lineEnd);
        int code = 0;
        // Relies on fixed positions: in "HTTP/1.1 200" the space is at 8 and the code at 9 to 11.
        // "20x" fails because the parse stops before the twelfth character.
        if (status.size() < 12 || status.substr(0, 7) != "HTTP/1." || status[8] != ' ' ||
            std::from_chars(status.data() + 9, status.data() + 12, code).ptr != status.data() + 12)
            return Fail("Read");
        m_answer.status = code;
        // Reset for each head, so an interim answer's headers do not carry over to the real one.
        m_length = -1;
        m_chunked = false;
        size_t lines = 0;
        // `at` is the CRLF before the next header line; npos after the last line ends the loop.
        for (size_t at = lineEnd; at != std::string_view::npos && at < head.size();) {
            size_t start = at + 2;
            size_t next = head.find("\r\n", start);
            std::string_view line = head.substr(start, next == std::string_view::npos ? next : next - start);
            at = next;
            if (++lines > kMaxHttpHeaderLines)
                return Fail("the answer has more than " + std::to_string(kMaxHttpHeaderLines) + " header lines");
            size_t colon = line.find(':');
            if (colon == std::string_view::npos) continue;
            std::string_view name = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
            if (EqualsNoCase(name, "Content-Length")) {
                unsigned long long n = 0;
                auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
                if (ec != std::errc() || ptr != value.data() + value.size()) return Fail("Read");
                // Capped to stay positive: 18446744073709551615 would turn into -1 in the cast,
                // which means that no length was given. Larger numbers have already failed the
                // parse.
                m_length = n > (1ull << 62) ? (1ll << 62) : static_cast<long long>(n);
            } else if (EqualsNoCase(name, "Transfer-Encoding")) {
                m_chunked = value.find("chunked") != std::string_view::npos;
            }
        }
        return true;
    }

    bool TooLarge() {
        return Fail("the answer is larger than " + std::to_string(m_request.maxBodyBytes) + " bytes");
    }

    bool ReadBody() {
        // The order matters: answers that have no body come first whatever their headers say, then
        // chunks take precedence over a length, and reading to the end of the stream is the last
        // resort.
        const int status = m_answer.status;
        if (m_request.method == "HEAD" || status == 204 || status == 304) return true;
        if (m_chunked) return ReadChunked();
        if (m_length >= 0) {
            if (static_cast<unsigned long long>(m_length) > m_request.maxBodyBytes) return TooLarge();
            while (m_in.size() < static_cast<size_t>(m_length))
                if (!ReadMore()) return m_eof ? Fail("Read") : false;
            // m_in can hold more than the body, since reads do not stop at its end; the surplus is
            // cut off.
            m_in.resize(static_cast<size_t>(m_length));
            m_answer.body = std::move(m_in);
            return true;
        }
        for (;;) {
            if (m_in.size() > m_request.maxBodyBytes) return TooLarge();
            if (!ReadMore()) break;
        }
        // Here the end of the stream is success. Without m_eof, ReadMore failed and has set the
        // error.
        if (!m_eof) return false;
        m_answer.body = std::move(m_in);
        return true;
    }

    // Takes one line (without its CRLF) from the front of m_in, reading as needed.
    bool TakeLine(std::string& line) {
        size_t end;
        while ((end = m_in.find("\r\n")) == std::string::npos) {
            // Bounds a line whose end does not come, which would otherwise grow m_in until the
            // deadline.
            if (m_in.size() > kMaxHttpHeadBytes) return Fail("Read");
            if (!ReadMore()) return m_eof ? Fail("Read") : false;
        }
        line.assign(m_in, 0, end);
        m_in.erase(0, end + 2);
        return true;
    }

    bool ReadChunked() {
        std::string line;
        for (;;) {
            if (!TakeLine(line)) return false;
            unsigned long long size = 0;
            auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), size, 16);
            // The size is hexadecimal and anything after it is ignored: "1a;x" means 26 bytes. A
            // line without a leading hex digit fails.
            if (ec != std::errc() || ptr == line.data()) return Fail("Read");
            if (size == 0) break;
            // The first comparison keeps a huge size out of the sum, which could wrap round to a
            // small number and pass.
            if (size > m_request.maxBodyBytes || m_answer.body.size() + size > m_request.maxBodyBytes)
                return TooLarge();
            // The 2 is the CRLF after the data: a chunk of 5 waits for 7 bytes, appends 5 and
            // erases 7.
            while (m_in.size() < size + 2)
                if (!ReadMore()) return m_eof ? Fail("Read") : false;
            m_answer.body.append(m_in, 0, size);
            m_in.erase(0, size + 2);
        }
        for (size_t lines = 0;; ++lines) {  // trailers, up to the empty line
            if (lines > kMaxHttpHeaderLines) return HeadTooLarge();
            if (!TakeLine(line)) return false;
            if (line.empty()) return true;
        }
    }

    const HttpRequest& m_request;
    const unsigned m_epoch;
    const Clock::time_point m_started = Clock::now();
    int m_fd = -1;
    std::string m_in;
    bool m_eof = false;
    // -1 means that the head gave no length, unlike 0, which is an empty body.
    long long m_length = -1;
    bool m_chunked = false;
    HttpAnswer m_answer;
};

}  // namespace

// Turns exceptions into an error text. The collector calls this on its worker thread, where an
// escaping exception would end the process.
HttpAnswer SendHttp(const HttpRequest& request) {
    try {
        return Exchange(request).Run();
    } catch (const std::exception& e) {
        HttpAnswer answer;
        answer.error = e.what();
        return answer;
    }
}

// A request waiting on its socket compares epochs at least every 50 ms, so it ends soon after the
// dispatcher's epoch changes.
void AbandonHttpRequests() { Dispatcher::Main().AbandonBlockingCalls(); }

}  // namespace engine::sdk
