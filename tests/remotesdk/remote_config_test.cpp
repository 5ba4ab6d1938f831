/*
 * Exercises the remote configuration client end to end against a real HTTP server on the loopback
 * address. A fetch is queued on the dispatcher, asks the server or the cache when it is handed
 * over, and reports through a continuation; fetched values reach the getters only after Activate.
 * The fixture's simulated clock drives both the calendar and the dispatcher, so hours of cache
 * expiry and throttling pass instantly. Tests build a second client on the same data directory to
 * stand for a relaunch, since active values, cache and request history are kept there.
 */
#include "platform/desktop/remote_config.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "loopback_server.h"
#include "platform/engine/dispatch.h"
#include "tests/expect_log.h"

namespace {

using namespace std::chrono_literals;
using engine::sdk::Calendar;
using engine::sdk::FetchFailureReason;
using engine::sdk::FetchInfo;
using engine::sdk::FetchTask;
using engine::sdk::LastFetchStatus;
using engine::sdk::RemoteConfig;
using engine::sdk::RemoteConfigOptions;
using engine::sdk::RemoteSource;
using engine::sdk::ValueSource;
using remotesdk_test::CountLog;
using remotesdk_test::LogCapture;
using remotesdk_test::LoopbackServer;
using remotesdk_test::Mode;
using remotesdk_test::TempDir;

// What a continuation saw.
struct Seen {
    bool ran = false;
    // True when the continuation ran on a thread other than the one that called Watch.
    bool onWorker = false;
    bool completed = false;
    bool faulted = false;
    bool canceled = false;
    std::string exception;
    // Stays default-constructed after a cancelled fetch, so check canceled before relying on it.
    FetchInfo info;
};

// Shared set-up for the tests below. Clients are locals of each test and therefore die before the
// calendar, dispatcher and data directory they were given.
class RemoteConfigTest : public ::testing::Test {
protected:
    RemoteConfigTest() {
        // The lambda reads gameTime on each call, so changing that one field moves the calendar.
        // The field is already initialised here, because members are built before the constructor
        // body runs.
        calendar.UseSimulated(Calendar::DefaultStart(), [this] { return gameTime; });
        server.Answer(R"({"InputType": "Damping", "MaxContinueAmount": 4294967297})");
    }
    RemoteConfigOptions Options() { return Options(server.Source()); }
    RemoteConfigOptions Options(RemoteSource source) { return {source, data.Path(), &calendar, &dispatcher}; }

    void Defaults(RemoteConfig& config) {
        config.SetDefaults({{"ConfigVersion", "0.1"}, {"MaxContinueAmount", std::int64_t{1}}, {"InputType", "Simple"}});
    }
    // Records the task's state from inside its continuation. The result is shared between the
    // caller and the continuation, so it stays valid whichever lets go first. The client is
    // captured by reference and must outlive the continuation unless the fetch is cancelled. Call
    // this from the main thread, whose id is taken here for comparison.
    std::shared_ptr<Seen> Watch(RemoteConfig& config, const FetchTask& task) {
        auto seen = std::make_shared<Seen>();
        task.ContinueWith([seen, &config, main = std::this_thread::get_id()](const FetchTask& t) {
            seen->ran = true;
            seen->onWorker = std::this_thread::get_id() != main;
            seen->completed = t.IsCompleted();
            seen->faulted = t.IsFaulted();
            seen->canceled = t.IsCanceled();
            seen->exception = t.Exception();
            if (!t.IsCanceled()) seen->info = config.Info();  // a cancelled fetch may outlive its SDK
        });
        return seen;
    }
    // A fetch at the current game time, handed over one latency later.
    Seen Fetch(RemoteConfig& config, std::chrono::seconds expiration) {
        auto seen = Watch(config, config.FetchAsync(expiration));
        // Moves time on by exactly one latency, which makes the fetch due. The hand-over waits for
        // the continuation, so the record is complete when it is copied out.
        Advance(dispatcher.Latency());
        return *seen;
    }
    void Advance(double seconds) {
        // Time changes before the pump, so a continuation that reads the calendar sees the same
        // moment the dispatcher was given.
        gameTime += seconds;
        dispatcher.Pump(gameTime);
    }
    engine::sdk::CalendarTime Now() const { return calendar.Now(); }

    // Built first and destroyed last, so the log is captured for the whole life of the members
    // below.
    LogCapture capture;
    LoopbackServer server;
    TempDir data;
    engine::Dispatcher dispatcher;
    Calendar calendar;
    double gameTime = 0;
};

TEST_F(RemoteConfigTest, ValuesFallBackToTheRegisteredDefaults) {
    RemoteConfig config(Options());
    Defaults(config);
    EXPECT_EQ(config.GetString("ConfigVersion"), "0.1");
    EXPECT_EQ(config.GetLong("MaxContinueAmount"), 1);
    EXPECT_EQ(config.GetString("InputType"), "Simple");
    EXPECT_EQ(config.GetSource("InputType"), ValueSource::Default);
    // A key with neither a remote value nor a default reads as an empty string or 0, and its
    // source is Static.
    EXPECT_EQ(config.GetString("Unknown"), "");
    EXPECT_EQ(config.GetLong("Unknown"), 0);
    EXPECT_EQ(config.GetSource("Unknown"), ValueSource::Static);
    EXPECT_EQ(config.Info().lastFetchStatus, LastFetchStatus::Pending);
    EXPECT_EQ(config.Settings().isDeveloperMode, false);
}

TEST_F(RemoteConfigTest, AFetchHandsOverWithItsContinuationAndActivationMakesItsValuesActive) {
    RemoteConfig config(Options());
    Defaults(config);
    Advance(2.0);
    const auto requested = Now();
    auto seen = Watch(config, config.FetchAsync(12h));
    // Pumps at 2.05 without moving gameTime, so the fetch made at 2.0 is not yet due and the
    // status still reads Pending.
    dispatcher.Pump(gameTime + 0.05);
    EXPECT_FALSE(seen->ran);
    EXPECT_EQ(config.Info().lastFetchStatus, LastFetchStatus::Pending);
    Advance(0.1);
    ASSERT_TRUE(seen->ran);  // the hand-over waited for the continuation
    EXPECT_TRUE(seen->onWorker);
    EXPECT_TRUE(seen->completed);
    EXPECT_FALSE(seen->faulted);
    EXPECT_FALSE(seen->canceled);
    EXPECT_EQ(seen->info.lastFetchStatus, LastFetchStatus::Success);
    // The fetch time is when the fetch was requested, two seconds after the calendar's start, not
    // when it was handed over.
    EXPECT_EQ(seen->info.fetchTime, requested);
    EXPECT_EQ(Calendar::Format(seen->info.fetchTime), "2026-01-01T00:00:02Z");

    EXPECT_EQ(config.GetString("InputType"), "Simple");  // fetched, not active yet
    EXPECT_TRUE(config.Activate());
    // The first call used up the fetched values, so with no new fetch there is nothing left to
    // activate.
    EXPECT_FALSE(config.Activate());
    EXPECT_EQ(config.GetString("InputType"), "Damping");
    EXPECT_EQ(config.GetSource("InputType"), ValueSource::Remote);
    // 4294967297 is 2^32 + 1. It must come back whole as a 64-bit value; narrowed to 32 bits it
    // becomes 1, which could be mistaken for the registered default.
    EXPECT_EQ(config.GetLong("MaxContinueAmount"), 4294967297);
    EXPECT_EQ(static_cast<std::int32_t>(config.GetLong("MaxContinueAmount")), 1);
    EXPECT_EQ(config.GetString("ConfigVersion"), "0.1");
    EXPECT_EQ(config.GetSource("ConfigVersion"), ValueSource::Default);
}

TEST_F(RemoteConfigTest, ValuesThatAreNoIntegerFallBackToTheDefault) {
    server.Answer(R"({"MaxContinueAmount": "lots", "ConfigVersion": 2.5, "Flag": true, "Big": 99999999999999999999})");
    RemoteConfig config(Options());
    Defaults(config);
    ASSERT_FALSE(Fetch(config, 0s).faulted);
    config.Activate();
    EXPECT_EQ(config.GetLong("MaxContinueAmount"), 1);
    EXPECT_EQ(CountLog("Warning: RemoteConfig: \"MaxContinueAmount\" = \"lots\" is not an integer"), 1);
    EXPECT_EQ(config.GetString("ConfigVersion"), "2.5");
    // The text "2.5" is no integer and neither is the default "0.1", so the result is 0. For
    // MaxContinueAmount the default 1 is usable and is returned.
    EXPECT_EQ(config.GetLong("ConfigVersion"), 0);
    EXPECT_EQ(config.GetString("Flag"), "true");
    // Twenty nines exceed the largest signed 64-bit integer, about 9.2e18, and this key has no
    // default, so it reads 0.
    EXPECT_EQ(config.GetLong("Big"), 0);
}

TEST_F(RemoteConfigTest, AFetchWithinTheCacheExpirationAnswersFromTheCache) {
    RemoteConfig config(Options());
    ASSERT_FALSE(Fetch(config, 12h).faulted);
    const auto firstFetch = config.Info().fetchTime;
    config.Activate();
    EXPECT_EQ(server.Requests(), 1);

    // The server's answer changes now, so a request that wrongly bypassed the cache would show up
    // in the values as well as in the count.
    server.Answer(R"({"InputType": "Velocity"})");
    Advance(3600);
    Seen cached = Fetch(config, 12h);
    EXPECT_FALSE(cached.faulted);
    EXPECT_EQ(cached.info.lastFetchStatus, LastFetchStatus::Success);
    EXPECT_EQ(cached.info.fetchTime, firstFetch);
    EXPECT_EQ(server.Requests(), 1);

    // Another launch with the same data directory: active values and cache survive.
    RemoteConfig relaunched(Options());
    EXPECT_EQ(relaunched.GetString("InputType"), "Damping");
    EXPECT_FALSE(Fetch(relaunched, 12h).faulted);
    EXPECT_EQ(server.Requests(), 1);

    // More than 13 hours have now passed since the first fetch, beyond the 12-hour expiration, so
    // the server is asked again.
    Advance(12 * 3600);
    EXPECT_FALSE(Fetch(relaunched, 12h).faulted);
    EXPECT_EQ(server.Requests(), 2);
    EXPECT_TRUE(relaunched.Activate());
    EXPECT_EQ(relaunched.GetString("InputType"), "Velocity");

    // A cache from another server answers nothing.
    LoopbackServer other;
    other.Answer(R"({"InputType": "DampingV2"})");
    // Same data directory and a cache only moments old, but a different address, so the new server
    // must be asked.
    RemoteConfig moved(Options(other.Source()));
    EXPECT_FALSE(Fetch(moved, 12h).faulted);
    EXPECT_EQ(other.Requests(), 1);
}

TEST_F(RemoteConfigTest, TheSixthRequestInAnHourIsThrottledOutsideDeveloperMode) {
    RemoteConfig config(Options());
    const auto start = Now();
    // An expiration of 0 rules out a cached answer, so each pass costs one request. The five fall
    // roughly a minute apart, all inside one hour.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(Fetch(config, 0s).faulted);
        Advance(60);
    }
    Seen throttled = Fetch(config, 0s);
    EXPECT_TRUE(throttled.faulted);
    EXPECT_EQ(throttled.info.lastFetchStatus, LastFetchStatus::Failure);
    EXPECT_EQ(throttled.info.lastFetchFailureReason, FetchFailureReason::Throttled);
    // The throttle ends when the oldest request, made at the start, turns one hour old.
    EXPECT_EQ(throttled.info.throttledEndTime, start + 1h);
    EXPECT_EQ(throttled.exception, "fetch throttled until 2026-01-01T01:00:00Z");
    EXPECT_EQ(server.Requests(), 5);

    // The throttle window survives a relaunch.
    RemoteConfig relaunched(Options());
    EXPECT_TRUE(Fetch(relaunched, 0s).faulted);
    EXPECT_EQ(server.Requests(), 5);

    relaunched.SetSettings({.isDeveloperMode = true});
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Fetch(relaunched, 0s).faulted);
    // Developer mode lifts the limit: three more requests reach the server, 5 + 3 = 8.
    EXPECT_EQ(server.Requests(), 8);

    relaunched.SetSettings({.isDeveloperMode = false});
    gameTime = 3600 + 0.1;  // the first request has left the window; the developer-mode ones still count
    // One of the eight requests has expired and seven remain in the window, still above the limit
    // of five.
    EXPECT_TRUE(Fetch(relaunched, 0s).faulted);
    gameTime = 3 * 3600;
    Seen later = Fetch(relaunched, 0s);
    EXPECT_FALSE(later.faulted);
    EXPECT_EQ(later.info.lastFetchStatus, LastFetchStatus::Success);
}

TEST_F(RemoteConfigTest, AFailedFetchFaultsTheTaskAndKeepsTheActiveValues) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string reason;
    };
    const Case cases[] = {
        {"HTTP 500", [&] { server.SetMode(Mode::Status500); }, "HTTP 500"},
        {"malformed", [&] { server.Answer("{\"InputType\": "); }, "malformed JSON"},
        {"hangs", [&] { server.SetMode(Mode::Hang); }, "no answer from"},
        {"cut off", [&] { server.SetMode(Mode::CutOff); }, "no answer from"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Answer(R"({"InputType": "Damping"})");
        RemoteConfig config(Options());
        // The cases share one data directory and make two requests each, eight in all, so without
        // developer mode the later ones would be throttled and fail for the wrong reason.
        config.SetSettings({.isDeveloperMode = true});
        ASSERT_FALSE(Fetch(config, 0s).faulted);
        config.Activate();
        // Drops lines from the successful fetch, so the count below covers the failing one alone.
        engine::Log::ClearCaptured();
        c.arrange();
        Seen failed = Fetch(config, 0s);
        EXPECT_TRUE(failed.faulted);
        EXPECT_FALSE(failed.canceled);
        // Position 0 means the message must begin with the reason; the rest of the text is left
        // open.
        EXPECT_EQ(failed.exception.find(c.reason), 0u) << failed.exception;
        EXPECT_EQ(failed.info.lastFetchStatus, LastFetchStatus::Failure);
        EXPECT_EQ(failed.info.lastFetchFailureReason, FetchFailureReason::Error);
        EXPECT_EQ(CountLog("Warning: RemoteConfig: fetch failed"), 1);
        // A failed fetch leaves nothing to activate, and the value from the earlier success stays
        // in force.
        EXPECT_FALSE(config.Activate());
        EXPECT_EQ(config.GetString("InputType"), "Damping");
    }

    RemoteConfig none(Options(*RemoteSource::Parse("none")));
    Seen noServer = Fetch(none, 0s);
    EXPECT_TRUE(noServer.faulted);
    EXPECT_EQ(noServer.exception, "no server");
}

TEST_F(RemoteConfigTest, ACorruptCacheIsIgnoredWithAnErrorAndRefetched) {
    sbtest::ExpectLogged logged("Error: RemoteConfig: ignoring the corrupt cache");
    // Times no calendar shows: a fetch long before 1970 from this very server
    // must not pass for a fresh one, nor overflow the expiry sum.
    const std::string farPast = R"({"version": 1, "source": ")" + server.Source().ToString() +
                                R"(", "hasFetched": true, "fetchedPending": false, "fetched": {"InputType": "Old"},
            "active": {}, "fetchTime": -9223372036854775807, "throttledEndTime": 0, "requests": [],
            "lastFetchStatus": "success", "lastFetchFailureReason": "invalid"})";
    const std::string cases[] = {
        "garbage",
        "{}",
        R"({"version": 1, "source": "x", "hasFetched": true, "fetchedPending": false, "fetched": {"a": 1},
            "active": {}, "fetchTime": 0, "throttledEndTime": 0, "requests": [],
            "lastFetchStatus": "success", "lastFetchFailureReason": "invalid"})",
        R"({"version": 1, "source": "x", "hasFetched": true, "fetchedPending": false, "fetched": {},
            "active": {}, "fetchTime": 0, "throttledEndTime": 0, "requests": ["soon"],)",
        farPast,
        R"({"version": 1, "source": "x", "hasFetched": false, "fetchedPending": false, "fetched": {},
            "active": {}, "fetchTime": 0, "throttledEndTime": 1e30, "requests": [],
            "lastFetchStatus": "failure", "lastFetchFailureReason": "throttled"})",
        R"({"version": 1.0e30, "source": "x"})",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        const auto file = data.Path() / RemoteConfig::kCacheFileName;
        remotesdk_test::WriteFile(file, text);
        engine::Log::ClearCaptured();
        // Requests add up over the loop, so each case compares with its own starting count. A
        // 12-hour expiration then shows that the bad file was not taken for a fresh cache.
        int before = server.Requests();
        RemoteConfig config(Options());
        EXPECT_EQ(CountLog("Error: RemoteConfig: ignoring the corrupt cache"), 1);
        Defaults(config);
        EXPECT_EQ(config.GetString("InputType"), "Simple");
        EXPECT_FALSE(Fetch(config, 12h).faulted);
        EXPECT_EQ(server.Requests(), before + 1);
        EXPECT_TRUE(config.Activate());

        engine::Log::ClearCaptured();
        // The first client has replaced the corrupt file with a good one, so this one must load it
        // without an error and find the activated value.
        RemoteConfig relaunched(Options());
        EXPECT_EQ(CountLog("Error:"), 0);
        EXPECT_EQ(relaunched.GetString("InputType"), "Damping");
        std::filesystem::remove(file);
        gameTime += 3600;  // out of the throttle window
    }
}

TEST_F(RemoteConfigTest, AFetchOnItsWayEndsCancelledWhenTheSdkStartsOver) {
    RemoteConfig config(Options());
    auto seen = Watch(config, config.FetchAsync(0s));
    // Reconfiguring before the pump catches the fetch while its work is still queued, which is why
    // the server sees no request at all.
    config.Configure(Options());
    Advance(0.1);
    ASSERT_TRUE(seen->ran);
    EXPECT_TRUE(seen->canceled);
    // A cancelled task counts as completed too, so callers have to test for cancellation before
    // treating completion as success.
    EXPECT_TRUE(seen->completed);
    EXPECT_FALSE(seen->faulted);
    EXPECT_EQ(server.Requests(), 0);

    std::shared_ptr<Seen> orphan;
    {
        RemoteConfig gone(Options());
        orphan = Watch(gone, gone.FetchAsync(0s));
    }
    // The client is already destroyed, yet its continuation must still run, as cancelled, so
    // nobody waits on it forever.
    dispatcher.Drain();
    EXPECT_TRUE(orphan->ran);
    EXPECT_TRUE(orphan->canceled);
}

TEST_F(RemoteConfigTest, LaterContinuationsRunOnAWorkerAndASecondFetchReadsPending) {
    RemoteConfig config(Options());
    auto task = config.FetchAsync(0s);
    auto first = Watch(config, task);
    auto second = Watch(config, config.FetchAsync(0s));
    Advance(0.1);
    ASSERT_TRUE(first->ran && second->ran);
    // Both fetches are due in the same pump and go in start order, so the status the first
    // continuation reads is that of the client, not of its own task.
    EXPECT_EQ(first->info.lastFetchStatus, LastFetchStatus::Pending);  // the second was still on its way
    EXPECT_EQ(second->info.lastFetchStatus, LastFetchStatus::Success);

    auto late = Watch(config, task);
    // Attaching to a finished task does not run the continuation on the spot; it is queued for a
    // worker, and Drain waits for it.
    EXPECT_FALSE(late->ran);
    dispatcher.Drain();
    EXPECT_TRUE(late->ran);
    EXPECT_TRUE(late->onWorker);
    EXPECT_TRUE(late->completed);
}

}  // namespace
