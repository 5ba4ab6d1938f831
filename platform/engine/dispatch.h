#pragma once
// Worker threads whose results reach the main thread at a known game time.
//
// Deterministic mode (headless): a job is handed over exactly `latency` seconds
// of game time after it started. Its worker thread is created at once but runs
// its work only at the hand-over, while the main thread waits for it; so the
// work's log lines, its reads of game time and everything it hands to other
// threads land at the same point of the run every time.
// Realtime mode (windowed): the work runs at once and the job is handed over on
// the first frame after it finished.
//
// All members are for the main thread only. In deterministic mode jobs are
// handed over in the order they were started. An exception from `work` or
// `onMain` is logged and stops nothing else.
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

    // `work` runs on a new worker thread; `onMain` (may be empty) runs on the
    // main thread inside Pump once the job is handed over.
    void RunAsync(std::function<void()> work, std::function<void()> onMain = {});

    // Once per frame, with the current game time.
    void Pump(double now);
    // Runs and hands over every job now, in order (end of a run, tests).
    void Drain();
    // Ends every job without handing it over (the end of a run): work that has
    // not begun never runs, work under way is waited for, and no `onMain` runs.
    void Abandon();
    // Inside a job's `work`: true once the job was abandoned, so that the work
    // hands nothing on (it is ending with the process).
    static bool WorkAbandoned();
    // Blocking calls under way in any thread (requests waiting for a server)
    // give up once the count moved on from what they read at their start.
    void AbandonBlockingCalls() { m_blockingEpoch.fetch_add(1); }
    unsigned BlockingEpoch() const { return m_blockingEpoch.load(); }
    size_t Pending() const { return m_jobs.size(); }
    // Hands over what is pending and restarts the clock (the engine's game time went back to 0).
    void ResetClock() {
        Drain();
        m_now = 0;
    }

    // Jobs not handed over yet are dropped: work that has not begun never runs.
    ~Dispatcher();

private:
    std::atomic<unsigned> m_blockingEpoch{0};
    // Lets the worker begin (deterministic mode holds it until the hand-over).
    struct Gate {
        std::mutex mutex;
        std::condition_variable cv;
        bool open = false;
        bool dropped = false;
        std::atomic<bool> done{false};
        std::atomic<bool> abandoned{false};
    };
    struct Job {
        std::thread thread;
        std::function<void()> work;  // only where there are no threads
        std::function<void()> onMain;
        double due = 0;
        uint64_t seq = 0;
        std::shared_ptr<Gate> gate;
    };
    static void Open(Gate& gate, bool drop = false);
    void Finish(Job& job);

    std::vector<std::unique_ptr<Job>> m_jobs;  // in start order
    double m_now = 0;
    double m_latency = 0.1;
    bool m_deterministic = true;
    uint64_t m_seq = 0;
};

}  // namespace engine
