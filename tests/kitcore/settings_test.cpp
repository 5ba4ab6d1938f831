/*
 * Checks how the kit loads its JSON settings, what it reports about bad ones, and which actions
 * the settings sections pass on. Tests that need their own JSON write it to an assets folder under
 * m_dir, point the engine's resource lookup there, and then call Instance() or SDKVersionsList().
 * GameSettings is read once and cached, so a test that swaps its file after a load must call
 * Unload first, whereas the versions list is read again on each call. Results are judged by field
 * values, the captured log and the record of opened URLs.
 */
#include <fstream>
#include <regex>
#include <sstream>

#include "kit/core/GameSettings.h"
#include "kit_fixture.h"
#include "tests/expect_log.h"

namespace kittest {
namespace {

using namespace PelmoraSDKSlim;
using nlohmann::json;

class SettingsTest : public KitTest {
protected:
    // An assets folder holding `name`.json with `text` (null: no such file).
    fs::path Assets(const char* name, const char* text) {
        const fs::path assets = m_dir / "assets";
        fs::create_directories(assets);
        // A null text writes nothing but also deletes nothing, so a file left by an earlier call
        // stays in place. The unnamed stream closes at the end of the statement, which puts the
        // text on disk before anything loads it.
        if (text) std::ofstream(assets / (std::string(name) + ".json")) << text;
        engine::Resources::SetAssetsDir(assets.string());
        return assets;
    }
    static std::string ReadFile(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_F(SettingsTest, TheShippedAssetLoadsAllSectionsWithTheirDefaults) {
    sbtest::ExpectLogged logged("Error: Utils-OpenUrlStore GooglePlayId is Empty");
    GameSettings& s = GameSettings::Instance();
    // Loading the shipped file must be silent. The one error announced above comes only later,
    // from the store call.
    EXPECT_TRUE(engine::Log::Captured().empty()) << testing::PrintToString(engine::Log::Captured());
    EXPECT_FALSE(s.General.IsDebugEnabled);
    EXPECT_TRUE(s.General.IsMediatorSDKEnabled);
    EXPECT_TRUE(s.General.UpdateSplash);
    EXPECT_FALSE(s.General.BundleIdentifier);
    EXPECT_FALSE(s.General.GameName);
    EXPECT_EQ(s.General.BuildNumber, 0);
    EXPECT_EQ(s.General.GooglePlayId, "");
    EXPECT_EQ(s.General.AppStoreId, "");
    EXPECT_TRUE(s.General.IsUseGradleBuild);
    EXPECT_TRUE(s.General.BuildSavePath && !s.General.BuildSavePath->empty());
    ASSERT_TRUE(s.AdsMediation.HeyZapID);
    // regex_match must cover the whole string, so this accepts exactly 32 lowercase hex digits.
    EXPECT_TRUE(std::regex_match(*s.AdsMediation.HeyZapID, std::regex("[0-9a-f]{32}")));
    EXPECT_EQ(s.AdsMediation.UnityIDAndroid, "1234567");  // a test id
    EXPECT_FALSE(s.AdsMediation.AppLovinSDKKey);
    EXPECT_FALSE(s.AdsMediation.AdMobAppId);
    // An id that is absent does not count as empty; only one present as "" would.
    EXPECT_FALSE(s.AdsMediation.m_IsAdMobAppIdEmpty());
    EXPECT_EQ(&GameSettings::Instance(), &s);  // loaded once

    // The store page with the default empty id opens nothing.
    const size_t opened = engine::Application::OpenedURLs().size();
    s.General.OpenAppStoreURL();
    EXPECT_EQ(engine::Application::OpenedURLs().size(), opened);
    EXPECT_TRUE(Logged("Error: Utils-OpenUrlStore GooglePlayId is Empty"));
}

TEST_F(SettingsTest, AnEmptyAdMobIdIsNotAnAbsentOne) {
    // Each row pairs an AdsMediation section with the expected emptiness. A missing key and a null
    // both leave the id without a value and so not empty, "" is a value that is empty, and a
    // filled id is a value that is not.
    const std::pair<json, bool> cases[] = {
        {json::object(), false},
        {json{{"AdMobAppId", nullptr}}, false},
        {json{{"AdMobAppId", ""}}, true},
        {json{{"AdMobAppId", "ca-app-pub-0000000000000000~0000000000"}}, false},
    };
    for (const auto& [ads, empty] : cases) {
        SCOPED_TRACE(ads.dump());
        std::vector<std::string> errors;
        // All five sections are present because a missing one adds its own error, and the error
        // list has to stay empty here.
        const json asset = {{"General", json::object()},  {"Screenshots", json::object()},
                            {"AdsMediation", ads},        {"RemoteSettings", json::object()},
                            {"Analytics", json::object()}};
        GameSettings s = GameSettings::FromJson(asset, "GameSettings.json", &errors);
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(s.AdsMediation.m_IsAdMobAppIdEmpty(), empty);
        // The contains test must come first: ads is const, and indexing a const json object with a
        // key it lacks is undefined. For {} the expectation is false, for "" it is true.
        EXPECT_EQ(s.AdsMediation.AdMobAppId.has_value(), ads.contains("AdMobAppId") && !ads["AdMobAppId"].is_null());
    }
}

TEST_F(SettingsTest, BadAssetsNameTheFileAndWhatIsWrongAndKeepDefaults) {
    sbtest::ExpectLogged logged("Error: GameSettings.Instance():");
    struct Case {
        const char* text;
        std::string error;
    };
    // One expected message is checked per row, though a row may hold several mistakes. The fifth
    // has a string BuildNumber, a numeric GooglePlayId and an array for AdsMediation, and looks
    // for the first; the sixth drops BuildNumber and looks for the AdsMediation message.
    const Case cases[] = {
        {nullptr, "GameSettings.json: file not found"},
        {"{\"General\": {", "GameSettings.json: malformed JSON"},
        {"[]", "GameSettings.json: the top level is not a JSON object"},
        {R"({"Screenshots": {}, "AdsMediation": {}, "RemoteSettings": {}, "Analytics": {}})",
         "GameSettings.json: the section \"General\" is missing; using its defaults"},
        {R"({"General": {"BuildNumber": "7", "GooglePlayId": 5}, "Screenshots": {}, "AdsMediation": [],
             "RemoteSettings": {}, "Analytics": {}})",
         "GameSettings.json: \"General\".\"BuildNumber\" is not an integer; keeping the default"},
        {R"({"General": {"GooglePlayId": 5}, "Screenshots": {}, "AdsMediation": [], "RemoteSettings": {},
             "Analytics": {}})",
         "GameSettings.json: the section \"AdsMediation\" is not an object; using its defaults"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const fs::path assets = Assets("GameSettings", c.text);
        // Assets leaves an existing file alone when the text is null, so the removal keeps this
        // row valid wherever it stands in the table. Removing a file that is not there is no
        // error.
        if (!c.text) fs::remove(assets / "GameSettings.json");
        // Without the unload, Instance() would hand back the settings of the previous row and not
        // read the new file.
        GameSettings::Unload();
        engine::Log::ClearCaptured();
        GameSettings& s = GameSettings::Instance();
        // The prefix with the folder path and the message must occur in the same log line; matches
        // spread over two lines do not count.
        bool found = false;
        for (const std::string& l : engine::Log::Captured())
            found = found || (l.starts_with("Error: GameSettings.Instance(): " + assets.string() + "/") &&
                              l.find(c.error) != std::string::npos);
        EXPECT_TRUE(found) << testing::PrintToString(engine::Log::Captured());
        EXPECT_EQ(s.General.BuildNumber, 0);
        EXPECT_EQ(s.General.GooglePlayId, "");
        EXPECT_TRUE(s.General.IsMediatorSDKEnabled);
        EXPECT_EQ(s.General.BuildSavePath, "Builds/Android");  // the shipped value, as the README says
    }
}

TEST_F(SettingsTest, SecretsAndIdsNeverReachTheLog) {
    sbtest::ExpectLogged logged("Error: GameSettings.Instance():");
    // Two values have the wrong type, the number 12 and the array around admob-secret-0004, while
    // the other ids are valid strings. Each planted string contains the word secret, so one search
    // at the end covers them all, including the one inside the refused array.
    Assets("GameSettings", R"({"General": {"GooglePlayId": 12, "FacebookAppId": "fb-secret-0001"},
        "Screenshots": {}, "AdsMediation": {"HeyZapID": "hz-secret-0002", "AppLovinSDKKey": "al-secret-0003",
        "AdMobAppId": ["admob-secret-0004"]}, "RemoteSettings": {}, "Analytics": {"AppsFlyerKey": "af-secret-0005"}})");
    GameSettings& s = GameSettings::Instance();
    EXPECT_EQ(s.AdsMediation.AppLovinSDKKey, "al-secret-0003");
    EXPECT_EQ(s.Analytics.AppsFlyerKey, "af-secret-0005");
    EXPECT_FALSE(s.AdsMediation.AdMobAppId);
    EXPECT_EQ(engine::Log::Captured().size(), 2u);  // the two wrong types
    EXPECT_FALSE(LoggedContaining("secret"));
}

TEST_F(SettingsTest, SDKVersionsAreLoadedByNameOnEveryRead) {
    sbtest::ExpectLogged logged("Error: SDKVersions.Load():");
    AdsMediationEditor& ads = GameSettings::Instance().AdsMediation;
    std::shared_ptr<SDKVersions> list = ads.SDKVersionsList();
    ASSERT_TRUE(list);
    EXPECT_EQ(ads._SDKVersionsList, list);
    ASSERT_FALSE(list->SDKVersionsInfo.empty());
    for (const SDKVersionInfo& info : list->SDKVersionsInfo) {
        EXPECT_FALSE(info.Name.empty());
        EXPECT_FALSE(info.Version.empty());
        EXPECT_TRUE(info.URL.starts_with("https://")) << info.URL;
    }
    list->SDKVersionsInfo.front().Open();
    EXPECT_EQ(engine::Application::OpenedURLs().back(), list->SDKVersionsInfo.front().URL);

    // The first entry has a bad Version but is kept with its Name; the 7 is no object and is
    // dropped. That leaves one entry out of two, and the log names them by their index in the
    // file, 0 and 1.
    Assets("SDKVersions", R"({"SDKVersionsInfo": [{"Name": "A", "Version": 2}, 7]})");
    list = ads.SDKVersionsList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->SDKVersionsInfo.size(), 1u);
    EXPECT_EQ(list->SDKVersionsInfo[0].Name, "A");
    EXPECT_TRUE(LoggedContaining("SDKVersions.json: \"SDKVersionsInfo[0]\".\"Version\" is not a string"));
    EXPECT_TRUE(LoggedContaining("SDKVersions.json: \"SDKVersionsInfo\"[1] is not an object; skipped"));
    // Deleting the file between reads proves that the earlier list is not served from memory.
    fs::remove(m_dir / "assets" / "SDKVersions.json");
    EXPECT_EQ(ads.SDKVersionsList(), nullptr);
    EXPECT_EQ(ads._SDKVersionsList, nullptr);
    EXPECT_TRUE(LoggedContaining("SDKVersions.json: file not found"));
}

TEST_F(SettingsTest, SectionPropertiesReachTheRegistrysServicesAndEditorActionsDoNothing) {
    Launch();
    GameSettings& s = GameSettings::Instance();
    EXPECT_EQ(s.RemoteSettings.RemoteSettingsManager(), Managers::Instance()->RemoteSettings.get());
    EXPECT_EQ(s.Analytics.AnalyticsManager(), Managers::Instance()->Analytics.get());
    EXPECT_NE(s.Analytics.AnalyticsManager(), nullptr);
    // The setter writes through to the registry: clearing the manager here empties the Analytics
    // slot of Managers itself.
    s.Analytics.SetAnalyticsManager(nullptr);
    EXPECT_FALSE(Managers::Instance()->Analytics);

    engine::Log::ClearCaptured();
    const size_t opened = engine::Application::OpenedURLs().size();
    s.General.BrowseSavePath();
    s.General.SetSignAPK();
    s.General.SetFacebookAppId();
    s.General.Save();
    s.Analytics.setGAv4Params();
    s.Analytics.SelectionChanged();
    Managers::Instance()->SelectGameSettings();
    EXPECT_TRUE(engine::Log::Captured().empty());
    EXPECT_EQ(engine::Application::OpenedURLs().size(), opened);
    EXPECT_FALSE(s.General.SignAPK);
}

TEST_F(SettingsTest, ManifestActionsForwardTheSettingsToTheManifest) {
    sbtest::ExpectLogged logged({"Error: AndroidManifest.FetchAndroidManifestData() found no meta-data node android:name='applovin.sdk.key' in the manifest",
                                 "Error: GeneralEditor.UpdatePackageInManifest(): BundleIdentifier is not set in the settings; the manifest is untouched"});
    const fs::path data = m_dir / "project" / "Assets";
    fs::create_directories(data / "Plugins" / "Android");
    const fs::path manifest = data / "Plugins" / "Android" / "AndroidManifest.xml";
    // Contains an old package name and an AdMob id node but no applovin.sdk.key node, which sets
    // up the successful edits and the failing fetch below.
    std::ofstream(manifest) << R"(<?xml version="1.0" encoding="utf-8"?>
<manifest xmlns:android="http://schemas.android.com/apk/res/android" package="com.old.name">
  <application>
    <meta-data android:name="com.google.android.gms.ads.APPLICATION_ID" android:value="ca-app-pub-1~2"/>
  </application>
</manifest>
)";
    GameSettings& s = GameSettings::Instance();
    // Fails because there is no package name to write. Once BundleIdentifier is set, the same call
    // saves.
    EXPECT_EQ(s.General.UpdatePackageInManifest(data.string()), ManifestEdit::Failed);  // no BundleIdentifier
    EXPECT_TRUE(Logged("Error: GeneralEditor.UpdatePackageInManifest(): BundleIdentifier is not set in the "
                       "settings; the manifest is untouched"));
    s.General.BundleIdentifier = "com.pelmora.skybounce";
    EXPECT_EQ(s.General.UpdatePackageInManifest(data.string()), ManifestEdit::Saved);
    EXPECT_NE(ReadFile(manifest).find("package=\"com.pelmora.skybounce\""), std::string::npos);

    // The id travels both ways: the fetch copies it from the manifest into the setting, then the
    // changed setting is written back and looked for in the file.
    ASSERT_TRUE(s.AdsMediation.FetchAdMobAppIdOnManifest(data.string()));
    EXPECT_EQ(s.AdsMediation.AdMobAppId, "ca-app-pub-1~2");
    s.AdsMediation.AdMobAppId = "ca-app-pub-3~4";
    EXPECT_EQ(s.AdsMediation.SetAdMobAppIdOnManifest(data.string()), ManifestEdit::Saved);
    EXPECT_NE(ReadFile(manifest).find("ca-app-pub-3~4"), std::string::npos);
    // No such node: the fetch fails and the setting stays.
    s.AdsMediation.AppLovinSDKKey = "kept";
    EXPECT_FALSE(s.AdsMediation.FetchAppLovinSDKKeyFromManifest(data.string()));
    EXPECT_EQ(s.AdsMediation.AppLovinSDKKey, "kept");
}

}  // namespace
}  // namespace kittest
