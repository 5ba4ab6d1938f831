#include "kit/core/DoOnMainThread.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace PelmoraSDKSlim {
namespace {

// Shared by the whole process. `count` mirrors items.size() so the drain loop
// can test for work without taking the lock.
struct TaskQueue {
    std::mutex lock;
    std::deque<DoOnMainThread::Task> items;
    std::atomic<size_t> count{0};
};

TaskQueue& tasks() {
    static TaskQueue queue;
    return queue;
}

}  // namespace

void DoOnMainThread::QueueOnMainThread(Task task) {
    TaskQueue& q = tasks();
    std::lock_guard<std::mutex> guard(q.lock);
    q.items.push_back(std::move(task));
    q.count.store(q.items.size(), std::memory_order_release);
}

void DoOnMainThread::HandleTasks() {
    TaskQueue& q = tasks();
    while (q.count.load(std::memory_order_acquire) > 0) {
        Task task;
        {
            std::lock_guard<std::mutex> guard(q.lock);
            if (!q.items.empty()) {
                task = std::move(q.items.front());
                q.items.pop_front();
                q.count.store(q.items.size(), std::memory_order_release);
            }
        }
        // Outside the lock, so a task may queue more work.
        if (task) task();
    }
}

}  // namespace PelmoraSDKSlim
