/*
 * Checks when queued jobs run and when their handlers are handed over, in the deterministic mode a
 * new dispatcher starts in and in realtime mode. RunAsync takes the work and an optional handler,
 * and a later Pump, given the current time, hands over what is due. Deterministic tests step that
 * time by hand, while realtime ones synchronise with atomics.
 */
#include "platform/engine/dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.h"
#include "tests/expect_log.h"

namespace {

using remotesdk_test::LogCapture;

TEST(Dispatcher, DeterministicWorkRunsAtTheHandOverWhileTheMainThreadWaits) {
    LogCapture capture;
    engine::Dispatcher dispatcher;
    dispatcher.SetLatency(0.1);
    std::vector<std::string> order;
    dispatcher.RunAsync([] { engine::Log::Info("worker"); }, [&] { order.push_back("main"); });
    engine::Log::Info("frame 1");
    dispatcher.Pump(0.05);
    engine::Log::Info("frame 2");
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(dispatcher.Pending(), 1u);
    // Queued at time 0 with latency 0.1, the job was not due at 0.05 but is at exactly 0.1. Its
    // log line lands after frame 2, so the work itself ran inside this call.
    dispatcher.Pump(0.1);
    EXPECT_EQ(order, std::vector<std::string>{"main"});
    EXPECT_EQ(engine::Log::Captured(), (std::vector<std::string>{"Log: frame 1", "Log: frame 2", "Log: worker"}));
}

TEST(Dispatcher, JobsAreHandedOverInStartOrderAndFailuresStopNothing) {
    sbtest::ExpectLogged logged({"Error: Worker job failed: work broke",
                                 "Exception: handler broke"});
    LogCapture capture;
    engine::Dispatcher dispatcher;
    std::vector<int> order;
    // Work that throws still gets its handler called, hence the 1 in the expected order.
    dispatcher.RunAsync([] { throw std::runtime_error("work broke"); }, [&] { order.push_back(1); });
    dispatcher.RunAsync({}, [&] {
        order.push_back(2);
        throw std::runtime_error("handler broke");
    });
    dispatcher.RunAsync({}, [&] { order.push_back(3); });
    dispatcher.Pump(1.0);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(remotesdk_test::CountLog("work broke"), 1);
    EXPECT_EQ(remotesdk_test::CountLog("handler broke"), 1);
}

TEST(Dispatcher, AJobStartedByAHandOverIsDueOneLatencyLater) {
    engine::Dispatcher dispatcher;
    dispatcher.SetLatency(0.1);
    std::vector<int> order;
    dispatcher.RunAsync({}, [&] {
        order.push_back(1);
        dispatcher.RunAsync({}, [&] { order.push_back(2); });
    });
    dispatcher.Pump(0.1);
    EXPECT_EQ(order, std::vector<int>{1});
    // The inner job was queued during the pump at 0.1, so it is due at 0.1 + 0.1 = 0.2 and must
    // stay put at 0.15.
    dispatcher.Pump(0.15);
    EXPECT_EQ(order, std::vector<int>{1});
    dispatcher.Pump(0.2);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(Dispatcher, DestroyingDropsWorkThatHasNotBegun) {
    std::atomic<bool> ran{false};
    {
        engine::Dispatcher dispatcher;
        dispatcher.RunAsync([&] { ran = true; });
    }
    EXPECT_FALSE(ran);
}

TEST(Dispatcher, AbandonRunsNothingMoreAndTellsWorkUnderWayThatItWasAbandoned) {
    engine::Dispatcher dispatcher;
    std::atomic<bool> notBegun{false}, started{false}, sawAbandoned{false};
    bool handedOver = false;
    dispatcher.RunAsync([&] { notBegun = true; }, [&] { handedOver = true; });  // deterministic: held
    dispatcher.SetDeterministic(false);
    dispatcher.RunAsync(
        [&] {
            // The main thread spins on this flag, so Abandon is called only once the work is under
            // way.
            started = true;
            while (!engine::Dispatcher::WorkAbandoned()) std::this_thread::yield();
            sawAbandoned = true;
        },
        [&] { handedOver = true; });
    while (!started) std::this_thread::yield();
    dispatcher.Abandon();
    EXPECT_EQ(dispatcher.Pending(), 0u);
    EXPECT_FALSE(notBegun) << "work that had not begun never runs";
    EXPECT_TRUE(sawAbandoned) << "work under way was told and waited for";
    EXPECT_FALSE(handedOver) << "nothing is handed over";
    EXPECT_FALSE(engine::Dispatcher::WorkAbandoned()) << "only inside a job's work";
}

TEST(Dispatcher, RealtimeHandsOverOnTheFirstPumpAfterTheWorkFinished) {
    engine::Dispatcher dispatcher;
    dispatcher.SetDeterministic(false);
    std::atomic<bool> release{false};
    bool slowDone = false, fastDone = false;
    dispatcher.RunAsync([&] { while (!release) std::this_thread::yield(); }, [&] { slowDone = true; });
    dispatcher.RunAsync({}, [&] { fastDone = true; });
    // Pump gets 0 each time, so the hand-over depends on finished work, not on elapsed time. The
    // bound keeps a missing hand-over from looping forever.
    for (int i = 0; i < 2000 && !fastDone; ++i) {
        dispatcher.Pump(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(fastDone);
    EXPECT_FALSE(slowDone);
    // Must come before Drain, which waits for the slow job and could not return while it still
    // spins.
    release = true;
    dispatcher.Drain();
    EXPECT_TRUE(slowDone);
}

}  // namespace
