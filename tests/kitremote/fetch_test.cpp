// The remote-config path: the analytics service's initialised event, the
// fetch's continuation on its worker, the hand-over to the main thread.
#include <atomic>
#include <chrono>
#include <climits>
#include <fstream>
#include <mutex>
#include <thread>

#include "remote_fixture.h"
#include "tests/expect_log.h"

namespace kitremote_test {
namespace {

using PelmoraSDKSlim::AnalyticsManager;
using PelmoraSDKSlim::FirebaseRemoteConfig;
using engine::sdk::RemoteConfig;

class FetchTest : public RemoteTest {
protected:
    void SetUp() override {
        RemoteTest::SetUp();
        configServer.Answer(R"({"InputType": "Damping", "MaxContinueAmount": 4294967297, "ConfigVersion": "2.0"})");
    }
    FirebaseRemoteConfig& Config() { return Service()->FirebaseRemoteConfig; }

    // One fetch of the service's record with a handler that records what it
    // was told, handed over and its queued work run.
    std::vector<bool> Fetch() {
        auto results = std::make_shared<std::vector<bool>>();
        Config().SetDefaults();
        Config().Fetch([results](bool ok) {
            results->push_back(ok);
            RemoteSettingsManager::OnFirebaseRemoteFetchedCompleted(ok);
        });
        RunUntil(engine::Time::time() + 0.2);
        return *results;
    }
    static std::vector<std::string> FetchLines() {
        std::vector<std::string> out;
        for (const std::string& l : engine::Log::Captured())
            if (l.find("Firebase-") != std::string::npos) out.push_back(l);
        return out;
    }
};

TEST_F(FetchTest, InitialisedEventFetchesAndAnnouncesInputTypeDampingOnTheMainThread) {
    ConfigureLoopback();
    Launch();
    const auto main = std::this_thread::get_id();
    std::string seenInput;
    bool onMain = false;
    Subscriber updated(RemoteSettingsManager::OnFirebaseRemotConfigUpdated, [&] {
        onMain = std::this_thread::get_id() == main;
        seenInput = Service()->FirebaseRemoteConfig.InputType;
    });
    engine::Log::ClearCaptured();

    AnalyticsManager::OnFirebaseInitializedEvent.Invoke();
    // The local defaults are registered before the fetch.
    EXPECT_EQ(RemoteConfig::Main().GetString("ConfigVersion"), "0.1");
    EXPECT_EQ(RemoteConfig::Main().GetLong("MaxContinueAmount"), 1);
    EXPECT_EQ(RemoteConfig::Main().GetString("InputType"), "Simple");
    EXPECT_EQ(updated.calls, 0);

    RunUntil(0.2);
    EXPECT_EQ(updated.calls, 1);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(seenInput, "Damping");
    EXPECT_EQ(Config().InputType, "Damping");
    EXPECT_EQ(Config().ConfigVersion, "2.0");
    EXPECT_EQ(Config().MaxContinueAmount, 1);  // the low 32 bits of 2^32 + 1
    EXPECT_EQ(FetchLines(), (std::vector<std::string>{
                                "Log: Firebase-Init: OnFirebaseInitialized",
                                "Log: Firebase-Fetch: Fetching data...",
                                "Log: Firebase-Fetch: Completed.",
                                "Log: Firebase-Fetch: Remote data loaded and ready (last fetch time 2026-01-01T00:00:00Z).",
                                "Log: Firebase-Fetch-Refrect: ConfigVersion = 2.0",
                                "Log: Firebase-Fetch-Refrect: MaxContinueAmount = 1",
                                "Log: Firebase-Fetch-Refrect: InputType = Damping",
                            }));

    // Disabled, the service no longer hears the event.
    RemoteSettingsManager* service = Service();
    service->SetEnabled(false);
    AnalyticsManager::OnFirebaseInitializedEvent.Invoke();
    RunUntil(0.5);
    EXPECT_EQ(CountLogged("Log: Firebase-Init: OnFirebaseInitialized"), 1u);
    service->SetEnabled(true);
    EXPECT_EQ(CountLogged("Log: Firebase-Init: OnEnable"), 1u);
}

TEST_F(FetchTest, ServerWithoutTheKeysLeavesTheRegisteredDefaults) {
    configServer.Answer(R"({"Other": 1})");
    ConfigureLoopback();
    Launch();
    Config().InputType = "Damping";  // what SetDefaults registers
    Subscriber updated(RemoteSettingsManager::OnFirebaseRemotConfigUpdated);
    EXPECT_EQ(Fetch(), std::vector<bool>{true});
    EXPECT_EQ(updated.calls, 1);
    EXPECT_EQ(Config().InputType, "Damping");
    EXPECT_EQ(Config().ConfigVersion, "0.1");
    EXPECT_EQ(Config().MaxContinueAmount, 1);
}

// Every failure is reported false (twice: once for the faulted task, once for
// the failure status), logged as listed, announces nothing and keeps the values.
TEST_F(FetchTest, FailedFetchesReportFalseAndKeepTheValues) {
    struct Case {
        const char* name;
        Mode mode;
        const char* body;
        bool noServer;
    };
    const Case cases[] = {
        {"no server", Mode::Answer, "{}", true},
        {"HTTP error", Mode::Status500, "", false},
        {"cut off", Mode::CutOff, "", false},
        {"malformed", Mode::Answer, R"({"InputType": "Damp)", false},
        {"not an object", Mode::Answer, R"("Damping")", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        if (c.mode == Mode::Answer) configServer.Answer(c.body);
        else configServer.SetMode(c.mode);
        if (c.noServer) Configure({}, {});
        else ConfigureLoopback();
        Launch();
        Config().InputType = "Simple";
        Subscriber updated(RemoteSettingsManager::OnFirebaseRemotConfigUpdated);
        engine::Log::ClearCaptured();

        EXPECT_EQ(Fetch(), (std::vector<bool>{false, false}));
        EXPECT_EQ(CountLogged("Error: Firebase-Fetch: Faild."), 1u);
        EXPECT_EQ(CountLogged("Error: Firebase-Fetch: Fetch failed for unknown reason"), 1u);
        EXPECT_EQ(CountContaining("Firebase-Fetch-Refrect"), 0u);
        EXPECT_EQ(updated.calls, 0);
        EXPECT_EQ(Config().InputType, "Simple");
    }
}

TEST_F(FetchTest, ThrottlingAndTheCache) {
    sbtest::ExpectLogged logged("Error: Firebase-Fetch: Fetch throttled until");
    ConfigureLoopback();
    Launch();
    RemoteSettingsManager* service = Service();
    service->SetProductionMode();
    EXPECT_FALSE(Config().IsDeveloperMode);
    EXPECT_EQ(Config().FetchTimeSpanHours, 12);

    EXPECT_EQ(Fetch(), std::vector<bool>{true});
    EXPECT_EQ(configServer.Requests(), 1);
    // Within the cache expiration: answered from the cache, no request.
    RunUntil(60);
    EXPECT_EQ(Fetch(), std::vector<bool>{true});
    EXPECT_EQ(configServer.Requests(), 1);
    EXPECT_EQ(Config().InputType, "Damping");

    // No cache, production: the sixth request of the hour is throttled.
    Config().FetchTimeSpanHours = 0;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Fetch(), std::vector<bool>{true});
    EXPECT_EQ(configServer.Requests(), 5);
    engine::Log::ClearCaptured();
    EXPECT_EQ(Fetch(), (std::vector<bool>{false, false}));
    EXPECT_EQ(configServer.Requests(), 5);
    EXPECT_EQ(CountLogged("Error: Firebase-Fetch: Fetch throttled until 2026-01-01T01:00:00Z"), 1u);
    EXPECT_EQ(Config().InputType, "Damping");

    // Test mode (developer mode, no cache) is never throttled.
    service->SetTestMode();
    EXPECT_TRUE(Config().IsDeveloperMode);
    EXPECT_EQ(Config().FetchTimeSpanHours, 0);
    EXPECT_EQ(Fetch(), std::vector<bool>{true});
    EXPECT_EQ(configServer.Requests(), 6);

    // The cache outlives the launch: the next one answers from it.
    service->SetProductionMode();
    RemoteConfig::Main().Configure({configServer.Source(), m_dir});
    Config().InputType = "Simple";
    EXPECT_EQ(Fetch(), std::vector<bool>{true});
    EXPECT_EQ(configServer.Requests(), 6);
    EXPECT_EQ(Config().InputType, "Damping");
}

TEST_F(FetchTest, CorruptCacheIsIgnoredWithAnErrorAndRefetched) {
    sbtest::ExpectLogged logged("Error: RemoteConfig: ignoring the corrupt cache");
    std::ofstream(m_dir / RemoteConfig::kCacheFileName) << "{\"version\": 1, \"active\": [trunc";
    ConfigureLoopback();
    EXPECT_EQ(CountContaining("Error: RemoteConfig: ignoring the corrupt cache"), 1u);
    Launch();
    EXPECT_EQ(Fetch(), std::vector<bool>{true});
    EXPECT_EQ(configServer.Requests(), 1);
    EXPECT_EQ(Config().InputType, "Damping");
    std::ifstream in(m_dir / RemoteConfig::kCacheFileName);
    EXPECT_FALSE(nlohmann::json::parse(in, nullptr, false).is_discarded());
}

// The status read after the task is the SDK's record of its last fetch.
TEST_F(FetchTest, HandlerCanBeCalledTwice) {
    sbtest::ExpectLogged logged("Error: Firebase-Fetch: Latest Fetch call still pending.");
    ConfigureLoopback();
    Launch();
    ASSERT_EQ(Fetch(), std::vector<bool>{true});  // leaves a successful cache

    // Cancelled (the SDK started over) while the new SDK's record reads
    // success: false, then true.
    Config().InputType = "Simple";
    std::vector<bool> results;
    Config().Fetch([&](bool ok) { results.push_back(ok); });
    RemoteConfig::Main().Configure({configServer.Source(), m_dir});
    engine::Dispatcher::Main().Drain();
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    EXPECT_EQ(Config().InputType, "Damping");

    // Two fetches on their way: the first one's status still reads pending.
    std::vector<bool> first, second;
    Config().FetchTimeSpanHours = 0;
    Config().Fetch([&](bool ok) { first.push_back(ok); });
    Config().Fetch([&](bool ok) { second.push_back(ok); });
    engine::Log::ClearCaptured();
    engine::Dispatcher::Main().Drain();
    EXPECT_EQ(first, std::vector<bool>{false});
    EXPECT_EQ(second, std::vector<bool>{true});
    EXPECT_EQ(CountLogged("Error: Firebase-Fetch: Latest Fetch call still pending."), 1u);
    EXPECT_EQ(CountLogged("Log: Firebase-Fetch: Completed."), 2u);
}

TEST_F(FetchTest, MaxContinueAmountIsNarrowedToItsLow32Bits) {
    struct Case {
        std::int64_t remote;
        int expected;
    };
    for (const Case c : {Case{4294967297LL, 1}, Case{4294967295LL, -1}, Case{2147483648LL, INT_MIN},
                         Case{-1, -1}, Case{7, 7}}) {
        SCOPED_TRACE(c.remote);
        RemoteConfig::Main().SetDefaults({{"MaxContinueAmount", c.remote}});
        FirebaseRemoteConfig config;
        config.RefrectProperties();
        EXPECT_EQ(config.MaxContinueAmount, c.expected);
    }
}

// The worker queues the list as it is when the fetch completes.
TEST_F(FetchTest, ThreadQueuesTheListAsItIsWhenTheFetchCompletes) {
    Configure({}, {});
    Launch();
    Subscriber early(RemoteSettingsManager::OnFirebaseRemotConfigUpdated);
    std::thread([] {
        RemoteSettingsManager::OnFirebaseRemoteFetchedCompleted(false);
        RemoteSettingsManager::OnFirebaseRemoteFetchedCompleted(true);
    }).join();
    Subscriber late(RemoteSettingsManager::OnFirebaseRemotConfigUpdated);
    EXPECT_EQ(early.calls, 0);  // not before the next frame
    Frame();
    EXPECT_EQ(early.calls, 1);
    EXPECT_EQ(late.calls, 0);
    Frame();
    EXPECT_EQ(early.calls, 1);
}

// Windowed play: the fetch runs at once on its worker while the main thread
// keeps stepping and subscribing.
TEST_F(FetchTest, ThreadRealtimeFetchHandsOverToTheMainThread) {
    engine::Dispatcher::Main().SetDeterministic(false);
    ConfigureLoopback();
    Launch();
    const auto main = std::this_thread::get_id();
    std::atomic<bool> onMain{false};
    std::string seenInput;
    Subscriber updated(RemoteSettingsManager::OnFirebaseRemotConfigUpdated, [&] {
        onMain = std::this_thread::get_id() == main;
        seenInput = Service()->FirebaseRemoteConfig.InputType;
    });
    AnalyticsManager::OnFirebaseInitializedEvent.Invoke();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (updated.calls == 0 && std::chrono::steady_clock::now() < deadline) {
        Subscriber churn(RemoteSettingsManager::OnFirebaseRemotConfigUpdated);
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(updated.calls, 1);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(seenInput, "Damping");
    EXPECT_EQ(CountLogged("Log: Firebase-Fetch-Refrect: InputType = Damping"), 1u);
}

// Windowed play against a hanging server: frames go on, the start-up wait
// ends at its timeout, and the late failure changes nothing.
TEST_F(FetchTest, ThreadRealtimeHangingServerNeverBlocksTheMainThread) {
    engine::Dispatcher::Main().SetDeterministic(false);
    // A main thread that waited for the request would take at least this long.
    const auto hang = std::chrono::milliseconds(4000);
    settingsServer.SetMode(Mode::Hang);
    Configure(settingsServer.HangingSource(hang), {});
    Launch();
    Subscriber ready(RemoteSettingsManager::OnUnityRemotConfigUpdated);
    const auto start = std::chrono::steady_clock::now();
    RunUntil(10.05);
    EXPECT_LT(std::chrono::steady_clock::now() - start, hang);
    EXPECT_EQ(ready.calls, 1);
    EXPECT_EQ(CountLogged(k_DefaultStateLine), 1u);
    EXPECT_FALSE(RemoteSettingsManager::s_WasLastUpdatedFromServer);
}

}  // namespace
}  // namespace kitremote_test
