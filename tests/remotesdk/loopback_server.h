#pragma once
// A loopback HTTP server for the tests: one address whose behaviour the test
// switches between a good answer and the ways a server goes wrong.
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "platform/engine/log.h"
#include "platform/desktop/remote_source.h"

namespace remotesdk_test {

enum class Mode { Answer, Status500, Hang, CutOff };

class LoopbackServer {
public:
    LoopbackServer() {
        signal(SIGPIPE, SIG_IGN);  // a client that gave up must not end the test
        m_server.Get(".*", [this](const httplib::Request&, httplib::Response& res) { Handle(res); });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_cv.notify_all();
        m_server.stop();
        m_thread.join();
    }

    void Answer(std::string body) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mode = Mode::Answer;
        m_body = std::move(body);
    }
    void SetMode(Mode mode) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mode = mode;
    }
    int Requests() const { return m_requests.load(); }
    int Port() const { return m_port; }

    // The server's address with the shipped timeouts: a loaded machine
    // (sanitizers, parallel tests) can take far longer than a phone to answer.
    engine::sdk::RemoteSource Source(const std::string& path = "/remote") const {
        return *engine::sdk::RemoteSource::Parse("http://127.0.0.1:" + std::to_string(m_port) + path);
    }
    // For a server that is only ever asked while it hangs.
    engine::sdk::RemoteSource HangingSource(std::chrono::milliseconds readTimeout = std::chrono::milliseconds(300)) const {
        auto source = Source();
        source.readTimeout = readTimeout;
        return source;
    }

private:
    void Handle(httplib::Response& res) {
        ++m_requests;
        std::unique_lock<std::mutex> lock(m_mutex);
        switch (m_mode) {
            case Mode::Answer: res.set_content(m_body, "application/json"); break;
            case Mode::Status500:
                res.status = 500;
                res.set_content("{\"error\":\"down\"}", "application/json");
                break;
            case Mode::Hang:
                m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_released; });
                res.set_content("{}", "application/json");
                break;
            case Mode::CutOff:
                // Promises 1000 bytes, sends a few, then hangs up.
                res.set_content_provider(1000, "application/json",
                                         [](size_t offset, size_t, httplib::DataSink& sink) {
                                             if (offset > 0) return false;
                                             sink.write("{\"InputType\": \"Dam", 18);
                                             return true;
                                         });
                break;
        }
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<int> m_requests{0};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    Mode m_mode = Mode::Answer;
    std::string m_body = "{}";
    bool m_released = false;
};

// A fresh directory, removed at the end.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        m_path = std::filesystem::temp_directory_path() / ("remotesdk-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::string error;
    engine::sdk::WriteTextFileAtomic(file, text, error);
}

// Captured log lines that contain `fragment`.
inline int CountLog(const std::string& fragment) {
    int n = 0;
    for (auto& line : engine::Log::Captured())
        if (line.find(fragment) != std::string::npos) ++n;
    return n;
}

// Captures the log for one test, quietly.
struct LogCapture {
    LogCapture() {
        engine::Log::SetConsole(false);
        engine::Log::Capture(true);
        engine::Log::ClearCaptured();
    }
    ~LogCapture() {
        engine::Log::Capture(false);
        engine::Log::ClearCaptured();
        engine::Log::SetConsole(true);
    }
};

}  // namespace remotesdk_test
