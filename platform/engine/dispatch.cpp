/*
 * Runs jobs on worker threads and hands their results back on the main thread. RunAsync queues a
 * job and, where the host has threads, starts its worker; Pump picks the jobs that are ready each
 * frame, and Finish joins the worker and runs the callback. A Gate shared by job and worker
 * carries the start signal and the done and abandoned flags between the two threads. Drain and
 * Abandon empty the queue, the first by finishing the jobs, the second by dropping them.
 */
#include "platform/engine/dispatch.h"
#include "platform/engine/services.h"

#include <exception>
#include <string>

#include "platform/engine/host.h"
#include "platform/engine/log.h"

namespace engine {

Dispatcher& Dispatcher::Main() { return *CurrentServices().dispatcher; }

Dispatcher::~Dispatcher() { Abandon(); }

namespace {
// Set by each worker to its own gate's flag just before the work, so it stays null on the main
// thread and WorkAbandoned is false there.
thread_local const std::atomic<bool>* t_abandoned = nullptr;
}  // namespace

bool Dispatcher::WorkAbandoned() { return t_abandoned && t_abandoned->load(std::memory_order_acquire); }

void Dispatcher::Abandon() {
    // Every job is told to stop before the first join, so the workers wind down side by side and
    // not one after another.
    for (auto& job : m_jobs) {
        job->gate->abandoned.store(true, std::memory_order_release);
        Open(*job->gate, true);
    }
    for (auto& job : m_jobs)
        if (job->thread.joinable()) job->thread.join();
    m_jobs.clear();
}

void Dispatcher::Open(Gate& gate, bool drop) {
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        // The first decision stands: a gate already open can't be dropped, so for running work
        // only the abandoned flag tells it to end.
        if (gate.open || gate.dropped) return;
        (drop ? gate.dropped : gate.open) = true;
    }
    gate.cv.notify_one();
}

namespace {

void RunWork(const std::function<void()>& work) {
    try {
        if (work) work();
    } catch (const std::exception& e) {
        Log::Error(std::string("Worker job failed: ") + e.what());
    } catch (...) {
        Log::Error("Worker job failed");
    }
}

}  // namespace

void Dispatcher::RunAsync(std::function<void()> work, std::function<void()> onMain) {
    auto job = std::make_unique<Job>();
    job->onMain = std::move(onMain);
    job->due = m_now + m_latency;
    job->seq = m_seq++;
    job->gate = std::make_shared<Gate>();
    if (!m_deterministic) job->gate->open = true;
    if (!Host::Get().HasThreads()) {
        // The work runs on the main thread at the hand-over. Waiting belongs to
        // the host's own asynchronous calls (the browser's fetch).
        job->work = std::move(work);
        job->gate->done.store(true, std::memory_order_release);
        m_jobs.push_back(std::move(job));
        return;
    }
    job->thread = std::thread([work = std::move(work), gate = job->gate] {
        {
            std::unique_lock<std::mutex> lock(gate->mutex);
            gate->cv.wait(lock, [&] { return gate->open || gate->dropped; });
            if (gate->dropped) return;
        }
        t_abandoned = &gate->abandoned;
        RunWork(work);
        gate->done.store(true, std::memory_order_release);
    });
    m_jobs.push_back(std::move(job));
}

void Dispatcher::Finish(Job& job) {
    Open(*job.gate);
    if (job.thread.joinable()) job.thread.join();
    if (job.work) RunWork(job.work);
    if (!job.onMain) return;
    try {
        job.onMain();
    } catch (const std::exception& e) {
        Log::Exception(e.what(), Log::StackTrace());
    } catch (...) {
        Log::Exception("unknown exception", Log::StackTrace());
    }
}

void Dispatcher::Pump(double now) {
    m_now = now;
    if (!m_deterministic)
        for (auto& job : m_jobs) Open(*job->gate);  // the mode may have changed since the start
    size_t i = 0;
    while (i < m_jobs.size()) {
        Job& job = *m_jobs[i];
        bool ready = m_deterministic ? now >= job.due : job.gate->done.load(std::memory_order_acquire);
        if (!ready) {
            if (m_deterministic) break;  // later jobs are due later
            ++i;                         // realtime: a later job may already be done
            continue;
        }
        // Taken out before Finish, since onMain may call RunAsync and move the vector's storage. i
        // stays, as the next job slid into its place.
        auto owned = std::move(m_jobs[i]);
        m_jobs.erase(m_jobs.begin() + static_cast<std::ptrdiff_t>(i));
        Finish(*owned);  // may start new jobs; they join the end of the list
    }
}

void Dispatcher::Drain() {
    while (!m_jobs.empty()) {
        auto owned = std::move(m_jobs.front());
        m_jobs.erase(m_jobs.begin());
        Finish(*owned);
    }
}

}  // namespace engine
