#include "platform/desktop/event_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/engine/files.h"
#include "platform/engine/log.h"

namespace engine::sdk {

namespace fs = std::filesystem;

std::string EventJournal::PathIn(const std::string& dataDir) {
    return (fs::path(dataDir) / "analytics" / "events.jsonl").string();
}

EventJournal::~EventJournal() { Close(); }

void EventJournal::SetClock(Clock clock) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(clock);
}

bool EventJournal::OpenInDataDir(const std::string& dataDir) {
    std::string path = PathIn(dataDir);
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (ec) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Closes an earlier journal too; otherwise lines would go on into the old file while
            // m_path names the new one.
            if (m_fd >= 0) ::close(m_fd);
            m_fd = -1;
            m_path = path;
        }
        Log::Error("EventJournal: cannot open " + path + ": " + ec.message() +
                   "; analytics events are not journaled");
        return false;
    }
    return OpenFile(path);
}

namespace {

// Opens the journal for appending, never through a symbolic link and never
// anything but a regular file (a FIFO would block, a device is not ours).
int OpenForAppend(const std::string& path, std::string& error) {
    // O_NOFOLLOW makes a link as the last path component fail with ELOOP. O_NONBLOCK makes a FIFO
    // without a reader fail instead of hanging the open.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
        return -1;
    }
    struct stat st {};
    // Asks the open descriptor, not the path, so the file checked is the file written even if the
    // path changes in between.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "it is not a regular file";
        ::close(fd);
        return -1;
    }
    // F_SETFL replaces the status flags as a set: this drops O_NONBLOCK, needed only for the open,
    // and has to name O_APPEND again to keep it.
    fcntl(fd, F_SETFL, O_APPEND);
    return fd;
}

}  // namespace

bool EventJournal::OpenFile(const std::string& path) {
    std::string error;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_fd >= 0 && !m_held.empty()) WriteOut(m_held);
        if (m_fd >= 0) ::close(m_fd);
        m_held.clear();
        m_path = path;
        m_fd = OpenBounded(path, error);
    }
    if (!error.empty()) {
        Log::Error("EventJournal: cannot open " + path + ": " + error + "; analytics events are not journaled");
        return false;
    }
    return true;
}

// A journal past its size is moved aside once (over the one before), so it
// stays bounded. The move is made under a lock on the journal, and only of the
// file that is still the live one, so launches starting together move it once.
int EventJournal::OpenBounded(const std::string& path, std::string& error) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = OpenForAppend(path, error);
        if (fd < 0) return -1;
        struct stat mine {}, live {};
        ::flock(fd, LOCK_EX);
        if (fstat(fd, &mine) != 0 || lstat(path.c_str(), &live) != 0 || mine.st_ino != live.st_ino ||
            mine.st_dev != live.st_dev) {
            ::close(fd);  // moved aside meanwhile: open the new one
            continue;
        }
        if (std::uintmax_t(mine.st_size) >= kRotateBytes && ::rename(path.c_str(), (path + ".1").c_str()) != 0) {
            // Nothing past the bound is written: the journal stays as it is until the way is clear.
            const std::string why = std::strerror(errno);
            error = "it is past " + std::to_string(kRotateBytes) + " bytes and cannot be moved to " + path + ".1 (" +
                    why + ")";
            ::close(fd);
            return -1;
        }
        const bool moved = std::uintmax_t(mine.st_size) >= kRotateBytes;
        ::flock(fd, LOCK_UN);
        if (moved) {
            ::close(fd);
            continue;
        }
        m_device = mine.st_dev;
        m_inode = mine.st_ino;
        return fd;
    }
    error = "it keeps being moved aside";
    return -1;
}

// Another launch may have moved the journal aside since it was opened: the
// lines go on into the live one.
void EventJournal::FollowRotation() {
    struct stat live {};
    if (lstat(m_path.c_str(), &live) == 0 && live.st_ino == m_inode && live.st_dev == m_device) return;
    std::string error;
    const int fd = OpenForAppend(m_path, error);
    if (fd < 0) return;  // the old one keeps the lines; the next write tries again
    struct stat mine {};
    fstat(fd, &mine);
    ::close(m_fd);
    m_fd = fd;
    m_device = mine.st_dev;
    m_inode = mine.st_ino;
}

// Can be called again without effect, which lets the destructor follow an explicit Close.
void EventJournal::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd >= 0 && !m_held.empty()) WriteOut(m_held);  // a failure here has nobody left to tell
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_held.clear();
}

bool EventJournal::IsOpen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fd >= 0;
}

void EventJournal::SetListener(std::function<void(const std::string&)> listener) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listener = std::move(listener);
}

void EventJournal::Capture(bool enabled) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_capture = enabled;
}

std::vector<std::string> EventJournal::Captured() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_captured;
}

void EventJournal::ClearCaptured() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_captured.clear();
}

// The members of an object become fields of the line itself, null adds nothing, and any other
// value goes under one key: [1,2] is written as "fields":[1,2].
void EventJournal::Record(std::string_view backend, std::string_view call, const nlohmann::ordered_json& fields) {
    Write(backend, call, [&](JsonLine& out) {
        const auto dump = [](const nlohmann::ordered_json& v) {
            // Invalid UTF-8 is replaced; the default handler would throw in the middle of a line.
            return v.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        };
        if (fields.is_object()) {
            for (auto it = fields.begin(); it != fields.end(); ++it) out.Raw(it.key(), dump(it.value()));
        } else if (!fields.is_null()) {
            out.Raw("fields", dump(fields));
        }
    });
}

bool EventJournal::BeginLine(std::string_view backend, std::string_view call) {
    if (m_fd < 0 && !m_capture && !m_listener) return false;
    const double now = m_clock ? m_clock() : 0.0;
    m_line.clear();
    JsonLine out(m_line);
    // Microseconds are plenty and keep float noise out of the file. The lines
    // of one event share their time: it is written once.
    const double time = std::round(now * 1e6) / 1e6;
    if (time != m_lastTime || m_lastTimeText.empty()) {
        m_lastTime = time;
        m_lastTimeText.clear();
        JsonLine::AppendNumber(m_lastTimeText, time);
    }
    out.Open().Raw("time", m_lastTimeText);
    // A few back-ends make the same calls over and over: their members are written once.
    for (const Heading& h : m_headings) {
        if (h.backend == backend && h.call == call && !h.json.empty()) {
            m_line += h.json;
            return true;
        }
    }
    const size_t at = m_line.size();
    out.Str("backend", backend).Str("call", call);
    Heading& h = m_headings[m_nextHeading++ % std::size(m_headings)];
    h.backend.assign(backend);
    h.call.assign(call);
    h.json.assign(m_line, at);
    return true;
}

bool EventJournal::EndLine() {
    m_line += '}';
    // Capture and listener get the line before the newline is added.
    if (m_capture) m_captured.push_back(m_line);
    // Called with m_mutex held, so a listener that records to this journal or changes its settings
    // would deadlock.
    if (m_listener) m_listener(m_line);
    if (m_fd < 0) return true;
    m_line += '\n';
    // Holding counts as success; false is returned only for a failed write, and it makes Write
    // report the error after unlocking.
    if (m_holds > 0) {
        m_held += m_line;
        return true;
    }
    return WriteOut(m_line);
}

// One write (O_APPEND) per line or held group, so lines of processes sharing
// the journal never mix.
bool EventJournal::WriteOut(std::string& text) {
    FollowRotation();
    errno = 0;
    const bool written = WriteAll(m_fd, text);
    text.clear();
    if (written) return true;
    m_failure = "EventJournal: cannot write " + m_path + ": " + (errno ? std::strerror(errno) : "write failed") +
                "; analytics events are no longer journaled";
    ::close(m_fd);
    m_fd = -1;
    return false;
}

void EventJournal::Hold() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_holds;
}

void EventJournal::Release() {
    bool failed = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Holds nest: after two Holds the first Release only counts down to 1 and the second
        // writes. A Release without a Hold is ignored.
        if (m_holds == 0 || --m_holds > 0 || m_held.empty()) return;
        // If the file is gone by now, the held text is discarded and no second error is raised.
        failed = m_fd >= 0 ? !WriteOut(m_held) : (m_held.clear(), false);
    }
    if (failed) ReportWriteFailure();
}

// Takes the lock itself, so it must be called after the lock is released.
void EventJournal::ReportWriteFailure() {
    std::string message;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        message.swap(m_failure);
    }
    Log::Error(message);
}

namespace {

// The next line of at most kMaxLineBytes into `line`; a longer one is skipped
// to its end without being kept, and `tooLong` says so. False at the end.
bool NextLine(std::istream& in, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    std::streambuf* buf = in.rdbuf();
    bool any = false;
    for (int c; (c = buf->sbumpc()) != std::char_traits<char>::eof();) {
        any = true;
        if (c == '\n') return true;
        if (tooLong) continue;
        if (line.size() == EventCounts::kMaxLineBytes) {
            tooLong = true;
            line.clear();
            line.shrink_to_fit();
            continue;
        }
        line += char(c);
    }
    return any;
}

}  // namespace

EventCounts CountEvents(std::istream& journal) {
    EventCounts counts;
    std::string line;
    bool tooLong = false;
    while (NextLine(journal, line, tooLong)) {
        if (tooLong) {
            ++counts.lines;
            ++counts.malformed;
            continue;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        ++counts.lines;
        auto entry = nlohmann::json::parse(line, nullptr, false);
        const nlohmann::json* backend = nullptr;
        const nlohmann::json* category = nullptr;
        if (entry.is_object()) {
            auto b = entry.find("backend");
            if (b != entry.end() && b->is_string()) backend = &*b;
            for (const char* key : {"event", "call"}) {
                auto c = entry.find(key);
                if (c != entry.end() && c->is_string()) {
                    category = &*c;
                    break;
                }
            }
        }
        if (!backend || !category) {
            ++counts.malformed;
            continue;
        }
        ++counts.perCategory[{backend->get<std::string>(), category->get<std::string>()}];
    }
    return counts;
}

int RunEventsCommand(const std::string& dataDir) { return RunEventsCommand(dataDir, std::cout, std::cerr); }

int RunEventsCommand(const std::string& dataDir, std::ostream& out, std::ostream& err) {
    std::string path = EventJournal::PathIn(dataDir);
    std::error_code ec;
    std::ifstream in;
    // Checked before opening, because opening a FIFO could block.
    if (fs::is_regular_file(path, ec)) in.open(path, std::ios::binary);
    if (!in.is_open()) {
        err << "No analytics journal at " << path << " (run the game with this data directory first)\n";
        return 1;
    }
    EventCounts counts = CountEvents(in);
    out << "Analytics journal " << path << ": " << counts.lines << (counts.lines == 1 ? " line" : " lines")
        << "\n";
    if (counts.perCategory.empty() && counts.malformed == 0) {
        out << "No events.\n";
        return 0;
    }
    // The lengths of "Backend" and "Category". Starting there fits the heading and keeps the
    // unsigned subtractions in `row` from going below zero.
    size_t backendWidth = 7, categoryWidth = 8;
    for (const auto& [key, n] : counts.perCategory) {
        backendWidth = std::max(backendWidth, key.first.size());
        categoryWidth = std::max(categoryWidth, key.second.size());
    }
    auto row = [&](const std::string& backend, const std::string& category, const std::string& count) {
        out << backend << std::string(backendWidth - backend.size() + 2, ' ') << category
            << std::string(categoryWidth - category.size() + 2, ' ') << count << "\n";
    };
    if (!counts.perCategory.empty()) {
        row("Backend", "Category", "Count");
        for (const auto& [key, n] : counts.perCategory) row(key.first, key.second, std::to_string(n));
    }
    if (counts.malformed > 0) out << "Malformed lines: " << counts.malformed << "\n";
    return 0;
}

}  // namespace engine::sdk
