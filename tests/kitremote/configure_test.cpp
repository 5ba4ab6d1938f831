// Start-up wiring of the remote sources, and the game's own start-up wait.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/desktop/configure_remote.h"
#include "remote_fixture.h"
#include "tests/expect_log.h"

namespace kitremote_test {
namespace {

using engine::sdk::Calendar;
using engine::sdk::RemoteSettingsService;
using engine::sdk::RemoteSource;

// Works on files in the test's own data directory, which starts empty, so a test that skips
// WriteSources runs without a sources file.
class ConfigureTest : public RemoteTest {
protected:
    // A test may have switched the process-wide calendar to the real clock, which would otherwise
    // carry over into later tests.
    void TearDown() override {
        Calendar::Main().UseSimulated();
        RemoteTest::TearDown();
    }
    // remote_sources.json in the data directory, naming both loopback servers.
    void WriteSources() {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // ConfigureRemote reads it. Both timeouts are taken from the settings server and apply to
        // both sources.
        std::ofstream(m_dir / engine::sdk::RemoteSources::kDataFileName)
            << nlohmann::json{{"remoteSettings", settingsServer.Source().ToString()},
                              {"remoteConfig", configServer.Source().ToString()},
                              {"connectTimeoutMs", settingsServer.Source().connectTimeout.count()},
                              {"readTimeoutMs", settingsServer.Source().readTimeout.count()}}
                   .dump();
    }
};

TEST_F(ConfigureTest, SourcesFromTheDataDirectoryAndTheFirstRequest) {
    // Both answers differ from the defaults, banner off and InputType "Simple", so the values
    // checked below can only have come from the servers.
    settingsServer.Answer(R"({"IsBannerEnabled": true})");
    configServer.Answer(R"({"InputType": "Damping"})");
    WriteSources();
    engine::sdk::ConfigureRemote(m_dir.string(), "", "", false);
    EXPECT_TRUE(Calendar::Main().IsSimulated());
    EXPECT_EQ(RemoteSettingsService::Main().Source(), settingsServer.Source());
    // The first settings request is already under way before a scene exists.
    EXPECT_EQ(RemoteSettingsService::Main().Updating(), 1);

    // Passing false keeps Launch from forcing a second request, which would spoil the count of 1
    // below.
    Launch({}, false);
    Subscriber updated(RemoteSettingsManager::OnFirebaseRemotConfigUpdated);
    RunUntil(0.2);
    EXPECT_EQ(settingsServer.Requests(), 1);
    EXPECT_TRUE(Service()->GameRemoteSettings.IsBannerEnabled());

    // The remote config is fetched on this event, separately from the settings request.
    PelmoraSDKSlim::AnalyticsManager::OnFirebaseInitializedEvent.Invoke();
    RunUntil(0.5);
    EXPECT_EQ(configServer.Requests(), 1);
    EXPECT_EQ(updated.calls, 1);
    EXPECT_EQ(Service()->FirebaseRemoteConfig.InputType, "Damping");
    EXPECT_TRUE(fs::exists(m_dir / engine::sdk::RemoteConfig::kCacheFileName));
}

TEST_F(ConfigureTest, ShippedAnswerFilesByDefault) {
    // No sources file was written and both overrides are empty, which leaves the shipped files as
    // the source.
    engine::sdk::ConfigureRemote(m_dir.string(), "", "", false);
    EXPECT_EQ(RemoteSettingsService::Main().Source().kind, RemoteSource::Kind::File);
    Launch({}, false);
    RunUntil(0.2);
    EXPECT_TRUE(RemoteSettingsManager::s_WasLastUpdatedFromServer);
    EXPECT_EQ(CountLogged("Log: onRemoteSettingsUpdate()"), 1u);
    EXPECT_EQ(CountLogged(k_DefaultStateLine), 1u);  // the shipped answer holds the defaults
    PelmoraSDKSlim::AnalyticsManager::OnFirebaseInitializedEvent.Invoke();
    RunUntil(0.5);
    EXPECT_EQ(CountLogged("Log: Firebase-Fetch-Refrect: InputType = Simple"), 1u);
}

TEST_F(ConfigureTest, NoneOverridesMeanNoServerAndRealtimeTheRealClock) {
    // The file names both servers, so the zero request counts below show that "none" outranks it.
    WriteSources();
    engine::sdk::ConfigureRemote(m_dir.string(), "none", "none", true);
    EXPECT_FALSE(Calendar::Main().IsSimulated());
    EXPECT_EQ(RemoteSettingsService::Main().Source().kind, RemoteSource::Kind::None);
    EXPECT_EQ(RemoteSettingsService::Main().Updating(), 0);

    Launch({}, false);
    // Just past the 10 s at which the start-up wait gives up and the defaults are announced.
    RunUntil(10.05);
    EXPECT_EQ(settingsServer.Requests(), 0);
    EXPECT_EQ(CountLogged(k_DefaultStateLine), 1u);
    PelmoraSDKSlim::AnalyticsManager::OnFirebaseInitializedEvent.Invoke();
    RunUntil(10.5);
    EXPECT_EQ(configServer.Requests(), 0);
    EXPECT_EQ(CountLogged("Error: Firebase-Fetch: Fetch failed for unknown reason"), 1u);
}

TEST_F(ConfigureTest, BadOverrideIsAnErrorAndKeepsTheConfiguredSource) {
    sbtest::ExpectLogged logged("Error: RemoteSources: --remote-settings \"ftp://nowhere\": only http:// addresses and file paths are supported; using http://");
    WriteSources();
    engine::sdk::ConfigureRemote(m_dir.string(), "ftp://nowhere", "", false);
    // The rejected override falls back to the address in the file, not to no source at all.
    EXPECT_EQ(RemoteSettingsService::Main().Source(), settingsServer.Source());
    EXPECT_GE(CountContaining("Error: "), 1u);
}

// Each launch on a data directory starts its simulated calendar an hour after
// the one before, so with no cache expiration every launch asks the server and
// none is throttled.
TEST_F(ConfigureTest, LaunchesAdvanceTheSimulatedCalendarSoNoExpirationFetchesEachTime) {
    WriteSources();
    const int launches = 7;  // more than the five requests an hour allows
    for (int launch = 0; launch < launches; ++launch) {
        SCOPED_TRACE(launch);
        // Acts as a new process: engine time returns to 0 and both platforms are unconfigured, but
        // the data directory stays, and with it the next calendar start.
        Fresh();
        engine::sdk::ConfigureRemote(m_dir.string(), "", "", false);
        // Launch 0 starts at the default, launch 3 three gaps later.
        EXPECT_EQ(Calendar::Main().Now(), Calendar::DefaultStart() + launch * Calendar::kLaunchGap);
        Launch({}, false);
        // The service exists only after Launch, and the value must be set before the event that
        // starts the fetch.
        Service()->FirebaseRemoteConfig.FetchTimeSpanHours = 0;
        PelmoraSDKSlim::AnalyticsManager::OnFirebaseInitializedEvent.Invoke();
        RunUntil(0.5);
        // The server outlives Fresh, so its count runs on from 1 to 7.
        EXPECT_EQ(configServer.Requests(), launch + 1);
    }
    EXPECT_EQ(CountContaining("throttled"), 0u);

    // "soon" is no time, so the calendar warns and returns to its default start instead of going
    // on from the seventh launch.
    std::ofstream(m_dir / Calendar::kDataFileName, std::ios::trunc) << "{\"nextLaunchStart\": \"soon\"}";
    Fresh();
    engine::Log::ClearCaptured();
    engine::sdk::ConfigureRemote(m_dir.string(), "", "", false);
    EXPECT_EQ(Calendar::Main().Now(), Calendar::DefaultStart());
    EXPECT_EQ(CountContaining("Warning: Calendar: "), 1u);
}

// The game itself, headless with no remote settings server: the timeout path
// at 10 s of game time, once.
TEST(Game, HeadlessWithoutRemoteSettingsStartsAtTheTimeout) {
    // The process id keeps runs that overlap in separate directories.
    const fs::path dir = fs::temp_directory_path() / ("kitremote-game-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    // At 60 frames a second, 700 frames last about 11.7 s, enough to pass the timeout at 10 s.
    const std::string cmd = std::string(SKYBOUNCE_BINARY) + " --headless --frames 700 --remote-settings none" +
                            " --data-dir " + (dir / "data").string() + " --log " + (dir / "log.txt").string() +
                            " --summary " + (dir / "summary.json").string() + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir / "log.txt");
    std::string line, timeoutLine;
    int timeouts = 0, updates = 0;
    while (std::getline(in, line)) {
        // The child process writes its own log file, which this process's capture does not see, so
        // its lines are checked one by one here.
        sbtest::CheckChildLog(line);
        if (line.find("Log: onRemoteSettingsTimeout()") != std::string::npos) {
            ++timeouts;
            timeoutLine = line;
        }
        if (line.find("Log: OnRemote_SettingsUpdate: ") != std::string::npos) ++updates;
    }
    fs::remove_all(dir);
    EXPECT_EQ(timeouts, 1);
    EXPECT_EQ(updates, 1);
    // Eight characters cover the bracket, three blanks and "10.0", so any time from 10.00 up to
    // 10.09 passes. With no timeout line the string is empty and substr(0, 8) gives an empty
    // string, not an exception.
    EXPECT_EQ(timeoutLine.substr(0, 8), "[   10.0") << timeoutLine;
}

}  // namespace
}  // namespace kitremote_test
