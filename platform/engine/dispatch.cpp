#include "platform/engine/dispatch.h"

#include <algorithm>

#include "platform/engine/log.h"

namespace engine {

Dispatcher& Dispatcher::Main() {
    static Dispatcher dispatcher;
    return dispatcher;
}

Dispatcher::~Dispatcher() {
    for (auto& job : m_jobs)
        if (job->thread.joinable()) job->thread.join();
}

void Dispatcher::RunAsync(std::function<void()> work, std::function<void()> onMain) {
    auto job = std::make_unique<Job>();
    job->onMain = std::move(onMain);
    job->due = m_now + m_latency;
    job->seq = m_seq++;
    job->done = std::make_shared<std::atomic<bool>>(false);
    auto done = job->done;
    job->thread = std::thread([work = std::move(work), done] {
        try {
            if (work) work();
        } catch (const std::exception& e) {
            Log::Error(std::string("Worker job failed: ") + e.what());
        } catch (...) {
            Log::Error("Worker job failed");
        }
        done->store(true, std::memory_order_release);
    });
    m_jobs.push_back(std::move(job));
}

void Dispatcher::Finish(Job& job) {
    if (job.thread.joinable()) job.thread.join();
    if (!job.onMain) return;
    try {
        job.onMain();
    } catch (const std::exception& e) {
        Log::Exception(e.what(), Log::StackTrace());
    }
}

void Dispatcher::Pump(double now) {
    m_now = now;
    if (m_jobs.empty()) return;
    // Jobs are handed over in the order they were started.
    while (!m_jobs.empty()) {
        auto it = std::min_element(m_jobs.begin(), m_jobs.end(),
                                   [](const auto& a, const auto& b) { return a->seq < b->seq; });
        Job& job = **it;
        bool ready = m_deterministic ? now >= job.due : job.done->load(std::memory_order_acquire);
        if (!ready) {
            if (m_deterministic) break;
            // In realtime mode a later job may already be done; hand over every finished one.
            bool any = false;
            for (auto j = m_jobs.begin(); j != m_jobs.end(); ++j) {
                if ((*j)->done->load(std::memory_order_acquire)) {
                    auto owned = std::move(*j);
                    m_jobs.erase(j);
                    Finish(*owned);
                    any = true;
                    break;
                }
            }
            if (!any) break;
            continue;
        }
        auto owned = std::move(*it);
        m_jobs.erase(it);
        Finish(*owned);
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
