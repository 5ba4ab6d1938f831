// Typed remote values: local defaults until a completion from the server,
// the server's values while the last completion came from it.
#include <fstream>

#include "kit/core/SettingsReader.h"
#include "platform/engine/application.h"
#include "remote_fixture.h"
#include "tests/expect_log.h"

namespace kitremote_test {
namespace {

using PelmoraSDKSlim::GameRemoteSettings;

// The helpers produce one completion on demand: they set what the server does, force a request and
// run the clock until the result has been handed over. Each test must have configured and launched
// the service first, because Values() reads from the running one.
class ValuesTest : public RemoteTest {
protected:
    // One completion of the built-in service, delivered to the service.
    void Answer(const std::string& body) {
        settingsServer.Answer(body);
        engine::sdk::RemoteSettingsService::Main().ForceUpdate();
        // RunUntil() takes an absolute time, so the wait is added to the current one. 0.2 s covers
        // the 0.1 s a request takes.
        RunUntil(engine::Time::time() + 0.2);
    }
    void Fail() {
        // The server stays in this mode after the call, until a test sets it otherwise.
        settingsServer.SetMode(Mode::Status500);
        engine::sdk::RemoteSettingsService::Main().ForceUpdate();
        RunUntil(engine::Time::time() + 0.2);
    }
    // Returns a reference into the running service, so each call sees the values as they are at
    // that moment.
    const GameRemoteSettings& Values() { return Service()->GameRemoteSettings; }
};

// A plain object with no service behind it. Debug on, videos on and a counter of 5 are the values
// that show up as ExpectedState(true, false, false, false, true, false, 5) when no server has
// answered.
TEST_F(ValuesTest, ConstructorDefaults) {
    GameRemoteSettings s;
    EXPECT_TRUE(s.IsDebugEnabled());
    EXPECT_FALSE(s.IsAdsDebugEnabled());
    EXPECT_FALSE(s.IsFPSVisible());
    EXPECT_FALSE(s.IsInterstitialEnabled());
    EXPECT_FALSE(s.IsBannerEnabled());
    EXPECT_TRUE(s.IsVideosEnabled());
    EXPECT_EQ(s.MaxContinueAmount(), 1);
    EXPECT_FALSE(s.IsShowInterstitialOnLaunch());
    EXPECT_EQ(s.InterstitialGameOverCounter(), 5);
    EXPECT_EQ(s.UnityIdAndroid(), 0);
    EXPECT_EQ(s.UnityIdIOS(), 0);
    EXPECT_FALSE(s.IsAmazingEnabled());
}

// Walks through four states: no completion, an answer, a failure, and an answer again. The flag
// s_WasLastUpdatedFromServer tells which source the getters read, so one failure switches all of
// the values back to the local ones.
TEST_F(ValuesTest, ServerValuesApplyOnlyWhileTheLastCompletionCameFromTheServer) {
    settingsServer.Answer(R"({"InterstitialGameOverCounter": 2, "IsVideosEnabled": false, "UnityIdAndroid": 1234,
                              "UnityIdIOS": 99, "IsFPSVisible": true, "MaxContinueAmount": 3})");
    ConfigureLoopback();
    Launch({}, false);
    Frame();
    // The service has not answered yet.
    EXPECT_EQ(Values().InterstitialGameOverCounter(), 5);
    EXPECT_TRUE(Values().IsVideosEnabled());

    Answer(R"({"InterstitialGameOverCounter": 2, "IsVideosEnabled": false, "UnityIdAndroid": 1234,
               "UnityIdIOS": 99, "IsFPSVisible": true, "MaxContinueAmount": 3, "Motto": "hi"})");
    ASSERT_TRUE(RemoteSettingsManager::s_WasLastUpdatedFromServer);
    EXPECT_EQ(Values().InterstitialGameOverCounter(), 2);
    EXPECT_FALSE(Values().IsVideosEnabled());
    EXPECT_EQ(Values().UnityIdAndroid(), 1234);
    EXPECT_EQ(Values().UnityIdIOS(), 99);
    EXPECT_TRUE(Values().IsFPSVisible());
    EXPECT_EQ(Values().MaxContinueAmount(), 3);
    // "Motto" has no getter and no local default of its own, so the caller passes the fallback.
    EXPECT_EQ(Values().GetRemoteStringValue("Motto", "none"), "hi");
    // Keys the server lacks keep their local defaults.
    EXPECT_FALSE(Values().IsBannerEnabled());
    EXPECT_TRUE(Values().IsDebugEnabled());

    // A completion that did not reach the server: local defaults again.
    Fail();
    EXPECT_FALSE(RemoteSettingsManager::s_WasLastUpdatedFromServer);
    EXPECT_EQ(Values().InterstitialGameOverCounter(), 5);
    EXPECT_TRUE(Values().IsVideosEnabled());
    EXPECT_EQ(Values().UnityIdAndroid(), 0);
    // "hi" arrived earlier, yet after the failure the caller's fallback is returned.
    EXPECT_EQ(Values().GetRemoteStringValue("Motto", "none"), "none");

    // The next good answer brings the kept server values back.
    settingsServer.SetMode(Mode::Answer);
    Answer(R"({"InterstitialGameOverCounter": 2})");
    EXPECT_EQ(Values().InterstitialGameOverCounter(), 2);
}

// Each wrong value falls back by itself: the answer as a whole still counts as coming from the
// server, and the correctly typed IsInterstitialEnabled applies. 99999999999 is a whole number but
// exceeds 2147483647, the largest 32-bit int.
TEST_F(ValuesTest, WrongTypedValuesFallBackToTheLocalDefault) {
    ConfigureLoopback();
    Launch({}, false);
    Answer(R"({"IsBannerEnabled": "yes", "InterstitialGameOverCounter": 2.5, "UnityIdAndroid": 99999999999,
               "IsVideosEnabled": 0, "IsInterstitialEnabled": true})");
    ASSERT_TRUE(RemoteSettingsManager::s_WasLastUpdatedFromServer);
    // Reads each value three times, so that a warning given per read would be counted three times
    // below.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Values().IsBannerEnabled());
        EXPECT_EQ(Values().InterstitialGameOverCounter(), 5);
        EXPECT_EQ(Values().UnityIdAndroid(), 0);
        // The default is true, so this would fail if the 0 were taken as false.
        EXPECT_TRUE(Values().IsVideosEnabled());
    }
    EXPECT_TRUE(Values().IsInterstitialEnabled());
    // One warning per wrong key and answer.
    EXPECT_EQ(CountContaining("\"IsBannerEnabled\" is not a bool"), 1u);
    EXPECT_EQ(CountContaining("\"InterstitialGameOverCounter\" is not an int"), 1u);
    EXPECT_EQ(CountContaining("\"UnityIdAndroid\" is not an int"), 1u);
}

// Defaults can be changed one by one or read from JSON. Both ways check the type: SetLocalDefault
// returns false for a key it does not know or a value of the wrong type, and the reader collects
// an error and goes on with the other keys.
TEST_F(ValuesTest, LocalDefaultsFromTheTemplateSettings) {
    GameRemoteSettings s;
    EXPECT_TRUE(s.SetLocalDefault("IsBannerEnabled", true));
    EXPECT_TRUE(s.SetLocalDefault("InterstitialGameOverCounter", 7));
    EXPECT_FALSE(s.SetLocalDefault("IsBannerEnabled", 1));       // an int for a bool key
    EXPECT_FALSE(s.SetLocalDefault("Unknown", true));
    EXPECT_TRUE(s.IsBannerEnabled());
    EXPECT_EQ(s.InterstitialGameOverCounter(), 7);

    // "12" is a string and is not converted, although it looks like a number.
    auto json = nlohmann::json::parse(R"({"IsVideosEnabled": false, "UnityIdIOS": "12", "UnityIdAndroid": 42})");
    PelmoraSDKSlim::SettingsReader reader(&json, "RemoteSettingsManager.json", "GameRemoteSettings");
    s.ReadLocalDefaults(reader);
    EXPECT_FALSE(s.IsVideosEnabled());
    EXPECT_EQ(s.UnityIdAndroid(), 42);
    EXPECT_EQ(s.UnityIdIOS(), 0);  // wrong type: kept
    ASSERT_EQ(reader.Errors().size(), 1u);
    EXPECT_NE(reader.Errors()[0].find("UnityIdIOS"), std::string::npos);
}

TEST_F(ValuesTest, TemplateReadsTheShippedSettingsAsset) {
    Configure({}, {});
    Launch();
    RemoteSettingsManager* service = Service();
    EXPECT_EQ(service->RemoteSettingsTimeoutSeconds, 10);
    EXPECT_FALSE(service->RemoteURL.empty());
    EXPECT_EQ(service->FirebaseRemoteConfig.InputType, "Simple");
    EXPECT_EQ(service->FirebaseRemoteConfig.FetchTimeSpanHours, 12);
    // Needed besides the values above: a timeout of 10 is also what the service has when its
    // settings cannot be read, so only the lack of an error line shows that the asset was taken.
    EXPECT_EQ(CountContaining("RemoteSettingsManager.BuildTemplate()"), 0u);

    service->OpenUnityRemoteSettingsURL();
    // Must stop the test when it fails, because back() on an empty list is undefined.
    ASSERT_FALSE(engine::Application::OpenedURLs().empty());
    EXPECT_EQ(engine::Application::OpenedURLs().back(), service->RemoteURL);
}

// Three sections are wrong in three ways: a string for a number, a number for a bool and an array
// for an object. Each gives its own error and keeps its own default, while a file that does not
// parse gives a single line.
TEST_F(ValuesTest, BadTemplateSettingsAreErrorsAndKeepTheDefaults) {
    sbtest::ExpectLogged logged("Error: RemoteSettingsManager.BuildTemplate():");
    fs::create_directories(m_dir / "assets");
    // The stream is a temporary, so it is closed and its text is on disk before BuildTemplate()
    // reads the file.
    std::ofstream(m_dir / "assets" / "RemoteSettingsManager.json")
        << R"({"RemoteSettingsTimeoutSeconds": "ten", "GameRemoteSettings": {"IsBannerEnabled": 1},
              "FirebaseRemoteConfig": []})";
    engine::Resources::SetAssetsDir((m_dir / "assets").string());
    engine::GameObject* go = PelmoraSDKSlim::RemoteSettingsManager::BuildTemplate();
    // The assets directory is a setting of the whole process, so it is put back before the checks;
    // otherwise later tests would read the broken file.
    engine::Resources::SetAssetsDir(SKYBOUNCE_ASSETS_DIR);
    auto* service = go->GetComponent<RemoteSettingsManager>();
    EXPECT_EQ(service->RemoteSettingsTimeoutSeconds, 10);
    EXPECT_FALSE(service->GameRemoteSettings.IsBannerEnabled());
    EXPECT_EQ(service->FirebaseRemoteConfig.InputType, "Simple");
    EXPECT_EQ(CountContaining("Error: RemoteSettingsManager.BuildTemplate(): "), 3u);

    std::ofstream(m_dir / "assets" / "RemoteSettingsManager.json") << "{ not json";
    engine::Resources::SetAssetsDir((m_dir / "assets").string());
    engine::Log::ClearCaptured();
    PelmoraSDKSlim::RemoteSettingsManager::BuildTemplate();
    engine::Resources::SetAssetsDir(SKYBOUNCE_ASSETS_DIR);
    EXPECT_EQ(CountContaining("the service keeps its defaults"), 1u);
}

TEST_F(ValuesTest, RemoteStateHasItsExactLayout) {
    GameRemoteSettings s;
    Configure({}, {});
    Launch();
    const std::string state = Service()->RemoteState();
    EXPECT_EQ(state, ExpectedState(true, false, false, false, true, false, 5));
    // The text opens with a line break and 22 spaces of indent.
    EXPECT_EQ(state.substr(0, 23), "\n" + std::string(22, ' '));
    // 23 spaces of padding follow the value before its line break; they are part of the layout.
    EXPECT_NE(state.find("IsVideosEnabled: True" + std::string(23, ' ') + "\n"), std::string::npos);
    // Ends with the counter itself, without a line break.
    EXPECT_EQ(state.back(), '5');
}

}  // namespace
}  // namespace kitremote_test
