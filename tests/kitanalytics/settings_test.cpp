// The back-ends' settings from the settings asset, and the attribution start-up.
#include "analytics_fixture.h"
#include "kit/analytics/AppsFlyerLogger.h"
#include "kit/core/GameSettings.h"
#include "tests/expect_log.h"

namespace analyticstest {
namespace {

using engine::sdk::AnalyticsBackends;

// Tests call UseSettings() before LaunchApp(), because the back-ends take their settings while the
// app starts.
class SettingsTest : public AnalyticsTest {
protected:
    // The shipped assets with the settings asset's sections patched.
    void UseSettings(const json& general, const json& analytics) {
        const fs::path assets = m_dir / "assets";
        fs::create_directories(assets);
        // The patch goes into a copy under m_dir, so the shipped assets stay as they are.
        // Overwriting lets a second call within one test start again from the shipped files.
        fs::copy(SKYBOUNCE_ASSETS_DIR, assets, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        std::ifstream in(assets / "GameSettings.json");
        json settings = json::parse(in);
        // The same path is opened for writing below, so the reading stream is closed first.
        in.close();
        // General is merged key by key and keeps the shipped values a test doesn't name. Analytics
        // is replaced whole, so a key the test leaves out is absent from the asset.
        settings["General"].update(general);
        settings["Analytics"] = analytics;
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // anyone reads the file.
        std::ofstream(assets / "GameSettings.json") << settings.dump(2);
        engine::Resources::SetAssetsDir(assets.string());
        // Without this, settings loaded earlier could be used in place of the patched file.
        PelmoraSDKSlim::GameSettings::Unload();
    }
};

TEST_F(SettingsTest, BackEndsTakeTheirSettingsFromTheAsset) {
    sbtest::ExpectLogged logged("Error: Firebase-Init: Could not resolve all Firebase dependencies: UnavailablePermission");
    UseSettings({{"FacebookAppId", "111, 222"}, {"GooglePlayId", "com.pelmora.skybounce"}},
                {{"DependencyStatus", "UnavailablePermission"},
                 {"TrackerPresent", false},
                 {"AppsFlyerKey", "K3yOfTheStudio42"}});
    LaunchApp();
    PastLatency();
    EXPECT_TRUE(Logged("Error: Firebase-Init: Could not resolve all Firebase dependencies: UnavailablePermission"));
    EXPECT_EQ(AnalyticsBackends::Shared().Tracker(), nullptr);
    // The comma-separated "111, 222" from the asset comes out here as two ids, "111 222".
    EXPECT_EQ(Analytics().m_GameLaunchDetails(),
              "GameLaunch: 1 CurrentLevel: 0 TotalAttempts: 0 TotalVideosWatched: 0 FbIds: 111 222");

    // The attribution SDK: key, app id, then the start with the callback object.
    std::vector<json> calls;
    // Other back-ends write to the same journal. Filtering keeps the line order, so the indices
    // below stand for the order of the calls.
    for (const json& line : Journal())
        if (line["backend"] == "AppsFlyer") calls.push_back(line);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0]["call"], "SetDeveloperKey");
    EXPECT_EQ(calls[1]["call"], "SetAppId");
    EXPECT_EQ(calls[1]["appId"], "com.pelmora.skybounce");
    EXPECT_EQ(calls[2]["call"], "Init");
    EXPECT_EQ(calls[2]["callbackObject"], "AppsFlyerTrackerCallbacks");
    EXPECT_TRUE(AnalyticsBackends::Shared().Attribution().IsStarted());
    EXPECT_EQ(engine::Engine::Get().Find("AppsFlyerTrackerCallbacks")->transform()->parent()->gameObject(),
              Analytics().gameObject());

    // The key reaches the SDK and nothing else.
    EXPECT_FALSE(LoggedContaining("K3yOfTheStudio42"));
    // The raw text is searched rather than parsed fields, so the key would be found under whatever
    // name it was written.
    std::ifstream journal(engine::sdk::EventJournal::PathIn(m_dir.string()));
    const std::string text((std::istreambuf_iterator<char>(journal)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("K3yOfTheStudio42"), std::string::npos);
}

TEST_F(SettingsTest, UnknownDependencyStatusIsAnErrorAndAvailableIsUsed) {
    sbtest::ExpectLogged logged("Error: AnalyticsManager.BackendSettings():");
    UseSettings(json::object(), {{"DependencyStatus", "Sometimes"}});
    LaunchApp();
    PastLatency();
    EXPECT_TRUE(LoggedContaining("Analytics.DependencyStatus \"Sometimes\" is not a dependency status"));
    // The unknown word is reported, but start-up goes on as if the status were available.
    EXPECT_TRUE(Analytics().IsFirebaseInitialized());
    EXPECT_NE(AnalyticsBackends::Shared().Tracker(), nullptr);
}

TEST_F(SettingsTest, MissingDeveloperKeyLeavesAttributionUnstarted) {
    // The empty Analytics section replaces the shipped one, so there is no AppsFlyerKey to start
    // with.
    UseSettings(json::object(), json::object());
    LaunchApp();
    Frame();
    EXPECT_TRUE(LoggedContaining("Warning: AppsFlyerLogger.Start(): no developer key is set"));
    EXPECT_FALSE(AnalyticsBackends::Shared().Attribution().IsStarted());
    EXPECT_EQ(CountCalls("AppsFlyer", "Init"), 0u);
}

TEST_F(SettingsTest, WithoutADataDirectoryNothingIsWrittenAndEventsStillFlow) {
    engine::Application::persistentDataPath().clear();
    // With no file to read back, capturing in memory is how the test sees the events. It has to be
    // on before the launch event is sent.
    AnalyticsBackends::Shared().Journal().Capture(true);
    LaunchApp();
    Frame();
    EXPECT_TRUE(LoggedContaining("no data directory; analytics events are not journaled"));
    EXPECT_FALSE(fs::exists(engine::sdk::EventJournal::PathIn(m_dir.string())));
    bool launch = false;
    for (const std::string& line : AnalyticsBackends::Shared().Journal().Captured())
        launch |= line.find("\"event\":\"OnAppLaunch\"") != std::string::npos;
    EXPECT_TRUE(launch);
    // The journal belongs to the shared back-ends, not to this test, so capturing is switched off
    // and emptied for whoever uses it next.
    AnalyticsBackends::Shared().Journal().Capture(false);
    AnalyticsBackends::Shared().Journal().ClearCaptured();
}

}  // namespace
}  // namespace analyticstest
