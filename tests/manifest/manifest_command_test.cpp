#include "app/manifest_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/manifest/manifest_fixture.h"

namespace manifest_test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class ManifestCommand : public ManifestProject {
protected:
    fs::path SettingsFile() const { return root / "GameSettings.json"; }
    void Settings(const std::string& json) const { WriteBytes(SettingsFile(), json); }
    int Run(std::vector<std::string> args) const {
        args.insert(args.end(), {"--project", root.string(), "--settings", SettingsFile().string()});
        return skybounce::RunManifestCommand(args);
    }
    std::string AllLogged() const {
        std::string all;
        for (const auto& l : Logged()) all += l + "\n";
        return all;
    }
};

TEST_F(ManifestCommand, SetAndPackageWriteTheSettingsValuesIntoTheManifest) {
    struct Case {
        std::vector<std::string> args;
        const char* settings;
        const char* expected;
    };
    const Case cases[] = {
        {{"set", "applovin"}, R"({"AdsMediation": {"AppLovinSDKKey": "NEWkey-0123456789-wxyz"}})",
         "expected/full_applovin_set.xml"},
        {{"manifest", "set", "admob"}, R"({"AdsMediation": {"AdMobAppId": "ca-app-pub-5555555555555555~6666666666"}})",
         "expected/full_admob_set.xml"},
        {{"package"}, R"({"General": {"BundleIdentifier": "com.pelmora.newname"}, "AdsMediation": {}})",
         "expected/full_package_set.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        Install("full.xml");
        Settings(c.settings);
        EXPECT_EQ(Run(c.args), 0) << AllLogged();
        EXPECT_EQ(Manifest(), Sample(c.expected));
        EXPECT_EQ(ReadBytes(SettingsFile()), c.settings);
    }
}

TEST_F(ManifestCommand, FetchStoresTheManifestValueInTheSettingsFile) {
    Install("full.xml");
    Settings("{\n    \"General\": {\n        \"BundleIdentifier\": \"com.pelmora.skybounce\"\n    }\n}\n");
    ASSERT_EQ(Run({"fetch", "admob"}), 0) << AllLogged();
    ASSERT_EQ(Run({"fetch", "applovin"}), 0) << AllLogged();
    EXPECT_EQ(ReadBytes(SettingsFile()),
              "{\n    \"General\": {\n        \"BundleIdentifier\": \"com.pelmora.skybounce\"\n    },\n"
              "    \"AdsMediation\": {\n        \"AdMobAppId\": \"ca-app-pub-3940256099942544~3347511713\",\n"
              "        \"AppLovinSDKKey\": \"Qx7bN2vLm9pR4tY8wE1sD6fG3hJ5kZ0cV7bN2mQ9pL4tR8yE1wS6dF3gH5jK0zX7cV2bN9mQ4pL8tR1yE6wk3Zt\"\n"
              "    }\n}\n");
    EXPECT_EQ(Manifest(), Sample("full.xml"));
    EXPECT_THAT(AllLogged(), Not(HasSubstr("Qx7bN2")));

    // Fetching the same value again leaves the settings file as it is.
    const ino_t before = Inode(SettingsFile());
    ASSERT_EQ(Run({"fetch", "applovin"}), 0);
    EXPECT_EQ(Inode(SettingsFile()), before);
}

TEST_F(ManifestCommand, NodeWithoutValueIsANoOp) {
    Install("no_value.xml");
    Settings(R"({"AdsMediation": {"AppLovinSDKKey": "NEWkey"}})");
    EXPECT_EQ(Run({"set", "applovin"}), 0);
    EXPECT_EQ(Manifest(), Sample("no_value.xml"));
}

TEST_F(ManifestCommand, ErrorsExitNonZeroAndTouchNeitherFile) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* settings;  // nullptr: no settings file
        const char* sample;    // nullptr: no manifest
        const char* mention;
    };
    const char* key = R"({"AdsMediation": {"AppLovinSDKKey": "NEWkey"}})";
    const Case cases[] = {
        {"no action", {}, key, "full.xml", "missing action"},
        {"unknown action", {"push", "applovin"}, key, "full.xml", "unknown action"},
        {"unknown network", {"set", "unity"}, key, "full.xml", "unknown network"},
        {"network missing", {"set"}, key, "full.xml", "one network"},
        {"package with a network", {"package", "admob"}, key, "full.xml", "no network"},
        {"unknown option", {"set", "applovin", "--force"}, key, "full.xml", "unknown option"},
        {"option without value", {"set", "applovin", "--settings"}, key, "full.xml", "needs a value"},
        {"no settings file", {"set", "applovin"}, nullptr, "full.xml", "cannot read the settings file"},
        {"settings not JSON", {"set", "applovin"}, "{\"AdsMediation\": ", "full.xml", "not a JSON object"},
        {"settings an array", {"fetch", "admob"}, "[]", "full.xml", "not a JSON object"},
        {"key missing", {"set", "applovin"}, "{}", "full.xml", "\"AdsMediation\".\"AppLovinSDKKey\""},
        {"key null", {"set", "admob"}, R"({"AdsMediation": {"AdMobAppId": null}})", "full.xml", "AdMobAppId"},
        {"key not a string", {"set", "admob"}, R"({"AdsMediation": {"AdMobAppId": 5}})", "full.xml", "AdMobAppId"},
        {"bundle id missing", {"package"}, key, "full.xml", "\"General\".\"BundleIdentifier\""},
        {"section not an object", {"fetch", "admob"}, R"({"AdsMediation": "x"})", "full.xml", "not an object"},
        {"no manifest", {"set", "applovin"}, key, nullptr, "cannot read the manifest"},
        {"fetch, node missing", {"fetch", "admob"}, key, "missing_node.xml", "no meta-data node"},
        {"malformed manifest", {"package"}, R"({"General": {"BundleIdentifier": "a.b"}})", "malformed.xml",
         "not well-formed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(ManifestFile());
        fs::remove(SettingsFile());
        if (c.sample) Install(c.sample);
        if (c.settings) Settings(c.settings);
        engine::Log::ClearCaptured();
        EXPECT_NE(Run(c.args), 0);
        EXPECT_THAT(AllLogged(), HasSubstr(c.mention));
        if (c.sample) EXPECT_EQ(Manifest(), Sample(c.sample));
        else EXPECT_THAT(AndroidFolderEntries(), IsEmpty());
        if (c.settings) EXPECT_EQ(ReadBytes(SettingsFile()), c.settings);
        else EXPECT_FALSE(fs::exists(SettingsFile()));
    }
}

TEST_F(ManifestCommand, ProjectIsRequired) {
    Install("full.xml");
    Settings(R"({"AdsMediation": {"AppLovinSDKKey": "NEWkey"}})");
    EXPECT_NE(skybounce::RunManifestCommand({"set", "applovin", "--settings", SettingsFile().string()}), 0);
    EXPECT_THAT(AllLogged(), HasSubstr("missing --project"));
    EXPECT_EQ(Manifest(), Sample("full.xml"));
}

}  // namespace
}  // namespace manifest_test
