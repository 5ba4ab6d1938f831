#pragma once
// Runs of the real skybounce binary for the fault tests: start, wait with a
// limit (a run that hangs fails the test instead of stalling it), kill, the
// store as `prefs dump` shows it, and loopback servers that misbehave.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/drag_off_script.h"
#include "tests/expect_log.h"

namespace faults {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

inline size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// A fresh folder for the running test.
inline fs::path ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    fs::path dir = fs::temp_directory_path() / ("skybounce_faults_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Starts `command` (argv[0] is a path) with the "NAME=value" entries of `env` set;
// stderr goes to `errFile`, stdout to `outFile` or nowhere.
inline pid_t Spawn(const std::vector<std::string>& command, const fs::path& errFile,
                   const std::vector<std::string>& env = {}, const fs::path& outFile = {}) {
    // Everything the child needs is made before the fork (the test may run threads).
    std::vector<char*> argv, envp;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const std::string& mine : env)
            replaced = replaced || std::string_view(*e).starts_with(mine.substr(0, mine.find('=') + 1));
        if (!replaced) envp.push_back(*e);
    }
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string err = errFile.string(), out = outFile.string();
    pid_t pid = fork();
    if (pid != 0) return pid;
    int devnull = open("/dev/null", O_RDWR);
    int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int outFd = out.empty() ? devnull : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(devnull, 0);
    dup2(outFd >= 0 ? outFd : devnull, 1);
    dup2(fd >= 0 ? fd : devnull, 2);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

struct Exit {
    bool timedOut = false;
    bool signaled = false;
    int code = -1;    // exit status when it exited
    int signal = 0;   // signal when it was killed
    long maxRssKb = 0;  // peak resident memory
    std::chrono::milliseconds wall{0};
};

inline Exit Decode(int status) {
    Exit e;
    e.signaled = WIFSIGNALED(status);
    if (WIFEXITED(status)) e.code = WEXITSTATUS(status);
    if (e.signaled) e.signal = WTERMSIG(status);
    return e;
}

// Waits for `pid` at most `limit`; past it the process is killed and the result says so.
inline Exit WaitFor(pid_t pid, std::chrono::milliseconds limit) {
    const auto start = std::chrono::steady_clock::now(), end = start + limit;
    int status = 0;
    rusage usage{};
    bool timedOut = false;
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            timedOut = true;
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    Exit e = Decode(status);
    e.timedOut = timedOut;
    e.maxRssKb = usage.ru_maxrss;
    e.wall = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return e;
}

// True once `pid` has ended (reaps it); `out` gets how.
inline bool Ended(pid_t pid, Exit& out) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid) return false;
    out = Decode(status);
    return true;
}

struct GameRun {
    Exit exit;
    std::string log, err;
    nlohmann::json summary;  // null when none was written
};

// Runs `command` with --log and --summary files in `dir` added; stderr is kept in `dir` too.
inline GameRun RunCommand(const fs::path& dir, std::vector<std::string> command,
                          const std::vector<std::string>& env = {}, std::chrono::milliseconds limit = 120s) {
    command.insert(command.end(), {"--log", (dir / "log.txt").string(), "--summary", (dir / "summary.json").string()});
    fs::remove(dir / "log.txt");
    fs::remove(dir / "summary.json");
    GameRun r;
    r.exit = WaitFor(Spawn(command, dir / "stderr.txt", env), limit);
    r.log = ReadFile(dir / "log.txt");
    r.err = ReadFile(dir / "stderr.txt");
    sbtest::CheckChildLog(r.err);
    r.summary = nlohmann::json::parse(ReadFile(dir / "summary.json"), nullptr, false);
    if (r.summary.is_discarded()) r.summary = nullptr;
    return r;
}

// One headless run on `data`.
inline GameRun RunGame(const fs::path& dir, const fs::path& data, const std::vector<std::string>& extra,
                       const std::vector<std::string>& env = {}, std::chrono::milliseconds limit = 120s) {
    std::vector<std::string> cmd = {SKYBOUNCE_BINARY, "--headless", "--data-dir", data.string()};
    cmd.insert(cmd.end(), extra.begin(), extra.end());
    return RunCommand(dir, cmd, env, limit);
}

// The run went on to its last frame: exit 0 and a summary of `frames` frames.
inline ::testing::AssertionResult RanToTheEnd(const GameRun& r, long frames) {
    auto fail = [&](const std::string& why) {
        return ::testing::AssertionFailure() << why << "\n--- stderr\n" << r.err << "--- log\n" << r.log;
    };
    if (r.exit.timedOut) return fail("the run did not end in time");
    if (r.exit.signaled) return fail("the run died of signal " + std::to_string(r.exit.signal));
    if (r.exit.code != 0) return fail("the run exited with " + std::to_string(r.exit.code));
    if (!r.summary.is_object()) return fail("no summary was written");
    if (r.summary.value("frames", -1L) != frames)
        return fail("the summary has " + r.summary.value("frames", nlohmann::json()).dump() + " frames, not " +
                    std::to_string(frames));
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult LogHas(const std::string& log, const std::string& text) {
    if (log.find(text) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the log lacks \"" << text << "\"\n--- log\n" << log;
}

// A run of the binary with these arguments; stdout and stderr kept in `dir`.
struct Command {
    Exit exit;
    std::string out, err;
};

inline Command RunBinary(const fs::path& dir, std::vector<std::string> args, std::chrono::milliseconds limit = 60s,
                         const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), SKYBOUNCE_BINARY);
    Command c;
    c.exit = WaitFor(Spawn(args, dir / "err.txt", env, dir / "out.txt"), limit);
    c.out = ReadFile(dir / "out.txt");
    c.err = ReadFile(dir / "err.txt");
    sbtest::CheckChildLog(c.err);
    return c;
}

inline ::testing::AssertionResult EndedWith(const Command& c, int code) {
    if (c.exit.timedOut) return ::testing::AssertionFailure() << "did not end in time\n" << c.err;
    if (c.exit.signaled) return ::testing::AssertionFailure() << "died of signal " << c.exit.signal << "\n" << c.err;
    if (c.exit.code != code)
        return ::testing::AssertionFailure() << "exit " << c.exit.code << ", not " << code << "\n" << c.err;
    return ::testing::AssertionSuccess();
}

// Reads a FIFO from before a writer opens it until the writer closes it (or
// `limit` passes, so a writer that never comes fails the test instead of hanging it).
class FifoReader {
public:
    FifoReader(const fs::path& fifo, std::chrono::milliseconds limit = 60s) {
        m_fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        m_thread = std::thread([this, limit] {
            const auto end = std::chrono::steady_clock::now() + limit;
            for (char buf[4096]; m_fd >= 0 && std::chrono::steady_clock::now() < end;) {
                pollfd p{m_fd, POLLIN, 0};
                if (poll(&p, 1, 50) <= 0) continue;
                ssize_t n = ::read(m_fd, buf, sizeof buf);
                if (n > 0) m_read.append(buf, size_t(n));
                if (n == 0 && !m_read.empty()) break;  // the writer closed it
                if (n == 0) std::this_thread::sleep_for(10ms);
            }
        });
    }
    ~FifoReader() { Read(); }
    // Everything read, once the writer is done.
    const std::string& Read() {
        if (m_thread.joinable()) m_thread.join();
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
        return m_read;
    }

private:
    int m_fd = -1;
    std::string m_read;
    std::thread m_thread;
};

// The store as `skybounce prefs dump` prints it: key -> "Type\tvalue".
struct Dump {
    Exit exit;
    std::map<std::string, std::string> entries;
    std::string err;

    bool Has(const std::string& key) const { return entries.count(key) != 0; }
    double Number(const std::string& key) const {
        auto it = entries.find(key);
        return it == entries.end() ? 0.0 : std::stod(it->second.substr(it->second.find('\t') + 1));
    }
};

inline Dump DumpPrefs(const fs::path& data, const fs::path& scratch) {
    const fs::path out = scratch / "dump.txt";
    pid_t pid = Spawn({SKYBOUNCE_BINARY, "prefs", "dump", "--data-dir", data.string()}, scratch / "dump_err.txt",
                      {}, out);
    Dump d;
    d.exit = WaitFor(pid, 30s);
    d.err = ReadFile(scratch / "dump_err.txt");
    std::istringstream lines(ReadFile(out));
    for (std::string line; std::getline(lines, line);) {
        size_t tab = line.find('\t');
        if (tab != std::string::npos) d.entries[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return d;
}

// Files the store was moved aside to ("prefs.sqlite.corrupt-N" and companions).
inline std::vector<std::string> MovedAside(const fs::path& data) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(data, ec))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos)
            found.push_back(e.path().filename().string());
    return found;
}

// Copies a whole folder (data directories, the assets).
inline void CopyTree(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
}

// A data directory with progress in it (best level and distance, attempts, a
// remote-config cache), made once per test program; tests copy it.
inline const fs::path& SeededData() {
    struct Seed {
        fs::path root = fs::temp_directory_path() / ("skybounce_faults_seed_" + std::to_string(getpid()));
        Seed() {
            fs::remove_all(root);
            fs::create_directories(root);
            RunGame(root, root / "data", {"--autoplay", "--frames", "1800", "--seed", "3"});
            const fs::path drag = root / "drag.txt";
            std::ofstream(drag) << testinput::DragOffScript(3.5);
            RunGame(root, root / "data", {"--frames", "450", "--input", drag.string()});  // one fall
        }
        ~Seed() { fs::remove_all(root); }
    };
    static Seed seed;
    static const fs::path data = seed.root / "data";
    return data;
}

// A loopback port with nothing listening: the socket is bound, so no one else
// takes the port, but a connection is refused.
class ClosedPort {
public:
    ClosedPort() {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~ClosedPort() { close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A listening socket on a free loopback port.
inline int ListenOnLoopback(int& port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 16);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

// Answers every connection with the same raw bytes after reading the request
// head: for answers that no HTTP library would send.
class RawServer {
public:
    explicit RawServer(std::string answer) : m_answer(std::move(answer)) {
        m_fd = ListenOnLoopback(m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~RawServer() {
        m_stop = true;
        m_thread.join();
        close(m_fd);
    }
    int port() const { return m_port; }
    int requests() const { return m_requests; }

private:
    void Serve() {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            int c = accept(m_fd, nullptr, nullptr);
            if (c < 0) continue;
            std::string head;
            char buf[4096];
            const auto end = std::chrono::steady_clock::now() + 2s;
            while (head.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < end) {
                pollfd q{c, POLLIN, 0};
                if (poll(&q, 1, 20) <= 0) continue;
                ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                head.append(buf, size_t(n));
            }
            ++m_requests;
            for (size_t sent = 0; sent < m_answer.size();) {
                ssize_t n = send(c, m_answer.data() + sent, m_answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += size_t(n);
            }
            shutdown(c, SHUT_WR);
            close(c);
        }
    }

    std::string m_answer;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

// Sends `answer` on every connection `bytes` at a time with `gap` between, then
// (when `endless`) its last `repeat` bytes again and again until the peer hangs
// up or the server stops: servers that never finish.
class TrickleServer {
public:
    struct Pace {
        size_t bytes = 1;
        std::chrono::milliseconds gap{1000};
        bool endless = false;
        size_t repeat = 0;
    };
    TrickleServer(std::string answer, Pace pace) : m_answer(std::move(answer)), m_pace(pace) {
        m_fd = ListenOnLoopback(m_port);
        m_thread = std::thread([this] { Accept(); });
    }
    ~TrickleServer() {
        m_stop = true;
        m_thread.join();
        for (auto& t : m_peers) t.join();
        close(m_fd);
    }
    int port() const { return m_port; }
    int requests() const { return m_requests; }

private:
    void Accept() {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            int c = accept(m_fd, nullptr, nullptr);
            if (c < 0) continue;
            ++m_requests;
            m_peers.emplace_back([this, c] { Serve(c); });
        }
    }
    void Serve(int c) {
        const std::string_view all(m_answer), tail = all.substr(all.size() - std::min(m_pace.repeat, all.size()));
        std::string_view left = all;
        while (!m_stop) {
            if (left.empty()) {
                if (!m_pace.endless || tail.empty()) break;
                left = tail;
            }
            const size_t n = std::min(m_pace.bytes, left.size());
            if (send(c, left.data(), n, MSG_NOSIGNAL) != ssize_t(n)) break;
            left.remove_prefix(n);
            const auto next = std::chrono::steady_clock::now() + m_pace.gap;
            while (!m_stop && std::chrono::steady_clock::now() < next) std::this_thread::sleep_for(std::min(m_pace.gap, 10ms));
        }
        close(c);
    }

    std::string m_answer;
    Pace m_pace;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
    std::vector<std::thread> m_peers;  // only the accepting thread adds to it
};

// An HTTP server that takes every request and holds it for `hold` before it
// answers (cut short when the server stops).
class HangingServer {
public:
    explicit HangingServer(std::chrono::milliseconds hold) {
        m_server.Get(".*", [this, hold](const httplib::Request&, httplib::Response& res) {
            ++m_requests;
            const auto end = std::chrono::steady_clock::now() + hold;
            while (!m_stop && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
            res.set_content("{}", "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~HangingServer() {
        m_stop = true;
        m_server.stop();
        m_thread.join();
    }
    int port() const { return m_port; }
    int requests() const { return m_requests; }

private:
    httplib::Server m_server;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    int m_port = 0;
    std::thread m_thread;
};

}  // namespace faults
