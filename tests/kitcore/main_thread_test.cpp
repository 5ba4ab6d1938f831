/*
 * Checks on which thread, in which frame and in what order tasks given to DoOnMainThread run. The
 * tests launch the kit and step a frame first, then queue tasks that write to local variables, and
 * read those after further frames. Nothing runs at the moment of queueing; a call to Frame()
 * drains the queue.
 */
#include <atomic>
#include <numeric>
#include <stdexcept>
#include <thread>

#include "kit/core/DoOnMainThread.h"
#include "kit_fixture.h"
#include "tests/expect_log.h"

namespace kittest {
namespace {

using PelmoraSDKSlim::DoOnMainThread;

class MainThreadQueueTest : public KitTest {};

TEST_F(MainThreadQueueTest, TasksFromWorkerThreadsRunOnTheMainThreadInTheNextFrameInOrder) {
    Launch();
    Frame();
    const std::thread::id mainThread = std::this_thread::get_id();
    constexpr int kThreads = 4;
    constexpr int kTasks = 200;
    // Written by the tasks, which all run on the main thread.
    std::vector<std::vector<int>> seen(kThreads);
    // Gets one entry per finished task, so its size tells the loop below when all 4 * 200 = 800
    // have run.
    std::vector<uint64_t> frames;
    bool allOnMain = true;
    std::atomic<int> queued{0};

    std::vector<std::thread> workers;
    for (int w = 0; w < kThreads; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < kTasks; ++i) {
                // w and i are copied because the task may run after the loop has moved on or the
                // worker has ended.
                DoOnMainThread::QueueOnMainThread([&, w, i] {
                    allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
                    seen[size_t(w)].push_back(i);
                    frames.push_back(engine::Time::frameCount());
                });
                // Counted after the call returns, so a count of 800 means the last task is already
                // in the queue.
                ++queued;
            }
        });
    // Frames go on while the workers queue (however slowly a loaded machine runs them),
    // and a few more once all is queued.
    for (int after = 0; frames.size() < size_t(kThreads * kTasks) && after < 3;) {
        // Read before the frame is stepped: a frame counts towards the limit of three only if
        // everything was queued before it began.
        const bool allQueued = queued.load() == kThreads * kTasks;
        Frame();
        after += allQueued;
    }
    // Joined before the assertion below, which may leave the test: destroying a thread that is
    // still joinable ends the process.
    for (std::thread& t : workers) t.join();
    EXPECT_TRUE(allOnMain);
    ASSERT_EQ(frames.size(), size_t(kThreads * kTasks));
    std::vector<int> inOrder(kTasks);
    std::iota(inOrder.begin(), inOrder.end(), 0);
    // Order is checked per worker; how the four workers' tasks interleave is left open.
    for (int w = 0; w < kThreads; ++w) EXPECT_EQ(seen[size_t(w)], inOrder);

    // A task queued between frames runs in the next one.
    bool ran = false;
    uint64_t ranIn = 0;
    std::thread worker([&] {
        DoOnMainThread::QueueOnMainThread([&] {
            ran = true;
            ranIn = engine::Time::frameCount();
        });
    });
    worker.join();
    EXPECT_FALSE(ran);
    // The frame counter has already moved on when tasks run, so with a count of 5 here the task
    // sees 6.
    const uint64_t next = engine::Time::frameCount() + 1;
    Frame();
    EXPECT_TRUE(ran);
    EXPECT_EQ(ranIn, next);
}

TEST_F(MainThreadQueueTest, ATaskQueuedByATaskRunsInTheSameFrame) {
    Launch();
    Frame();
    std::vector<std::string> order;
    DoOnMainThread::QueueOnMainThread([&] {
        order.push_back("first");
        DoOnMainThread::QueueOnMainThread([&] { order.push_back("queued by first"); });
    });
    DoOnMainThread::QueueOnMainThread(nullptr);  // skipped
    DoOnMainThread::QueueOnMainThread([&] { order.push_back("second"); });
    Frame();
    // "second" was already waiting when the first task queued another, so the new one goes behind
    // it, yet still runs in this frame.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "queued by first"}));
}

TEST_F(MainThreadQueueTest, AThrowingTaskEndsThisFramesDrainingAndTheRestRunNextFrame) {
    sbtest::ExpectLogged logged("Exception: std.runtime_error: task failed");
    Launch();
    Frame();
    std::vector<std::string> order;
    DoOnMainThread::QueueOnMainThread([&] { order.push_back("before"); });
    DoOnMainThread::QueueOnMainThread([] { throw std::runtime_error("task failed"); });
    DoOnMainThread::QueueOnMainThread([&] { order.push_back("after"); });
    Frame();
    // The exception is logged and doesn't leave Frame(). The task that threw is gone from the
    // queue: if it ran again next frame, "after" would be held up once more.
    EXPECT_EQ(order, std::vector<std::string>{"before"});
    EXPECT_TRUE(Logged("Exception: std.runtime_error: task failed"));
    Frame();
    EXPECT_EQ(order, (std::vector<std::string>{"before", "after"}));
}

}  // namespace
}  // namespace kittest
