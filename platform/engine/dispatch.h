#pragma once
// Worker threads whose results reach the main thread at a known game time.
// Deterministic mode (headless): a job is handed over exactly `latency` seconds
// of game time after it started, and the main thread waits for it then if it is
// not finished. Realtime mode (windowed): a job is handed over on the first
// frame after it finished.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class Dispatcher {
public:
    static Dispatcher& Main();

    void SetDeterministic(bool deterministic) { m_deterministic = deterministic; }
    bool Deterministic() const { return m_deterministic; }
    void SetLatency(double seconds) { m_latency = seconds; }
    double Latency() const { return m_latency; }

    // Main thread. `work` runs on a new worker thread; `onMain` (may be empty)
    // runs on the main thread inside Pump once the job is handed over.
    void RunAsync(std::function<void()> work, std::function<void()> onMain = {});

    // Main thread, once per frame, with the current game time.
    void Pump(double now);
    // Waits for every job and hands all of them over (end of a run, tests).
    void Drain();
    size_t Pending() const { return m_jobs.size(); }

    ~Dispatcher();

private:
    struct Job {
        std::thread thread;
        std::function<void()> onMain;
        double due = 0;
        uint64_t seq = 0;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void Finish(Job& job);

    std::vector<std::unique_ptr<Job>> m_jobs;
    double m_now = 0;
    double m_latency = 0.1;
    bool m_deterministic = true;
    uint64_t m_seq = 0;
};

}  // namespace engine
