/*
 * Carries closures from any thread to the main thread through a locked deque whose size is
 * mirrored in an atomic, so a frame with nothing queued costs one load and no lock.
 */
#include "kit/core/DoOnMainThread.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace PelmoraSDKSlim {
void DoOnMainThread::QueueOnMainThread(Task task) {
    MainThreadQueue& q = Kit().mainThread;
    std::lock_guard<std::mutex> guard(q.lock);
    q.items.push_back(std::move(task));
    q.count.store(q.items.size(), std::memory_order_release);
}

void DoOnMainThread::HandleTasks() {
    MainThreadQueue& q = Kit().mainThread;
    while (q.count.load(std::memory_order_acquire) > 0) {
        Task task;
        {
            std::lock_guard<std::mutex> guard(q.lock);
            if (!q.items.empty()) {
                task = std::move(q.items.front());
                // Removed before it runs, so a task that throws is not run again next frame.
                q.items.pop_front();
                q.count.store(q.items.size(), std::memory_order_release);
            }
        }
        // Outside the lock, so a task may queue more work.
        if (task) task();
    }
}

}  // namespace PelmoraSDKSlim
