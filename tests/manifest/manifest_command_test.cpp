/*
 * Runs the manifest command in-process with argument lists and checks its exit code, its log or
 * output, and the exact bytes of the two files it works between: the Android manifest and the JSON
 * settings. The set and package actions carry a value from the settings into the manifest, and
 * fetch carries one back. A typical test installs a sample manifest, writes settings text, runs
 * the command, then compares both files, so a stray write to the wrong side fails as surely as a
 * wrong value. The table tests share one project directory between their cases, so each case puts
 * its own files in place before it runs.
 */
#include "app/manifest_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/manifest/manifest_fixture.h"
#include "tests/expect_log.h"

namespace manifest_test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class ManifestCommand : public ManifestProject {
protected:
    // Lies directly in the root, not under Assets where the command looks when --settings is
    // absent, so a run that ignored the option would miss this file.
    fs::path SettingsFile() const { return root / "GameSettings.json"; }
    // The text goes to disk as given, valid JSON or not, which lets the tests compare it byte for
    // byte afterwards.
    void Settings(const std::string& json) const { WriteBytes(SettingsFile(), json); }
    // The project options go after the caller's arguments, and that order matters: arguments
    // ending in a bare "--settings" are then followed by "--project", which the command must not
    // take as the value. The vector is taken by value, so the case tables stay unmodified.
    int Run(std::vector<std::string> args) const {
        args.insert(args.end(), {"--project", root.string(), "--settings", SettingsFile().string()});
        return skybounce::RunManifestCommand(args);
    }
    // Joins the captured lines into one string, so that a single substring check covers the whole
    // log and a failed run can print it.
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
    // The second case starts with the word "manifest", so the command has to accept its arguments
    // with or without that word.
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
        // The previous case has changed the manifest, so each one starts from a fresh copy;
        // otherwise the expected files would have to add up earlier edits.
        Install("full.xml");
        Settings(c.settings);
        EXPECT_EQ(Run(c.args), 0) << AllLogged();
        EXPECT_EQ(Manifest(), Sample(c.expected));
        // These two actions only read the settings, so even a harmless reformatting of them counts
        // as a failure.
        EXPECT_EQ(ReadBytes(SettingsFile()), c.settings);
    }
}

TEST_F(ManifestCommand, FetchStoresTheManifestValueInTheSettingsFile) {
    Install("full.xml");
    // There is no AdsMediation section yet: the first fetch has to create it, and the second has
    // to add its field to the section the first one made.
    Settings("{\n    \"General\": {\n        \"BundleIdentifier\": \"com.pelmora.skybounce\"\n    }\n}\n");
    ASSERT_EQ(Run({"fetch", "admob"}), 0) << AllLogged();
    ASSERT_EQ(Run({"fetch", "applovin"}), 0) << AllLogged();
    EXPECT_EQ(ReadBytes(SettingsFile()),
              "{\n    \"General\": {\n        \"BundleIdentifier\": \"com.pelmora.skybounce\"\n    },\n"
              "    \"AdsMediation\": {\n        \"AdMobAppId\": \"ca-app-pub-3940256099942544~3347511713\",\n"
              "        \"AppLovinSDKKey\": \"Qx7bN2vLm9pR4tY8wE1sD6fG3hJ5kZ0cV7bN2mQ9pL4tR8yE1wS6dF3gH5jK0zX7cV2bN9mQ4pL8tR1yE6wk3Zt\"\n"
              "    }\n}\n");
    EXPECT_EQ(Manifest(), Sample("full.xml"));
    // The key must stay out of the log. Searching for its first six characters also catches a
    // message that prints only the beginning of it.
    EXPECT_THAT(AllLogged(), Not(HasSubstr("Qx7bN2")));

    // Fetching the same value again leaves the settings file as it is.
    const ino_t before = Inode(SettingsFile());
    ASSERT_EQ(Run({"fetch", "applovin"}), 0);
    // Equal bytes would not show a needless rewrite. Replacing the file by renaming a new one over
    // it gives a different inode, and that is what this catches.
    EXPECT_EQ(Inode(SettingsFile()), before);
}

// A fetch changes the bytes of the one value (or adds the member, laid out
// like its neighbours); numbers, escapes, one-line objects and CRLF stay.
TEST_F(ManifestCommand, FetchChangesOnlyTheValueInTheSettingsText) {
    // The quotes belong to the string, so it can be spliced into the expected JSON as a complete
    // value.
    const std::string id = "\"ca-app-pub-3940256099942544~3347511713\"";
    struct Case {
        const char* name;
        std::string before, after;
    };
    const Case cases[] = {
        {"value replaced, the rest kept",
         "{\r\n  \"General\": {\"BuildNumber\": 1e3, \"GameName\": \"Sky\\u0062ounce \\/ \\\"x\\\"\"},\r\n"
         "  \"AdsMediation\": { \"AdMobAppId\" : \"old\", \"HeyZapID\": \"0123456789abcdef0123456789abcdef\" }\r\n}",
         "{\r\n  \"General\": {\"BuildNumber\": 1e3, \"GameName\": \"Sky\\u0062ounce \\/ \\\"x\\\"\"},\r\n"
         "  \"AdsMediation\": { \"AdMobAppId\" : " + id + ", \"HeyZapID\": \"0123456789abcdef0123456789abcdef\" }\r\n}"},
        {"field added to a one-line section", "{\"AdsMediation\": {\"HeyZapID\": \"h\"}, \"Rate\": 1.50}",
         "{\"AdsMediation\": {\"HeyZapID\": \"h\", \"AdMobAppId\": " + id + "}, \"Rate\": 1.50}"},
        {"field added to an empty section, tabs and CRLF",
         "{\r\n\t\"General\": {\r\n\t\t\"BuildNumber\": 2E2\r\n\t},\r\n\t\"AdsMediation\": {}\r\n}\r\n",
         "{\r\n\t\"General\": {\r\n\t\t\"BuildNumber\": 2E2\r\n\t},\r\n\t\"AdsMediation\": {\r\n\t\t\"AdMobAppId\": " + id +
             "\r\n\t}\r\n}\r\n"},
        {"section added to a one-line file", "{\"General\":{\"BuildNumber\":1e3}}",
         "{\"General\":{\"BuildNumber\":1e3},\"AdsMediation\":{\"AdMobAppId\":" + id + "}}"},
        {"the last of repeated keys is the one read and changed",
         "{\"AdsMediation\": {\"AdMobAppId\": \"a\", \"AdMobAppId\": \"b\"}}",
         "{\"AdsMediation\": {\"AdMobAppId\": \"a\", \"AdMobAppId\": " + id + "}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install("full.xml");
        Settings(c.before);
        EXPECT_EQ(Run({"fetch", "admob"}), 0) << AllLogged();
        EXPECT_EQ(ReadBytes(SettingsFile()), c.after);
    }
}

TEST_F(ManifestCommand, WithoutSettingsTheFileInsideTheProjectIsUsed) {
    sbtest::ExpectLogged logged("Error: manifest: cannot read the settings file");
    Install("full.xml");
    const fs::path inProject = root / "Assets" / "GameSettings.json";
    // Leaves out --settings, unlike the fixture's Run, so the command has to find the file by
    // itself.
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.end(), {"--project", root.string()});
        return skybounce::RunManifestCommand(args);
    };
    EXPECT_EQ(run({"fetch", "admob"}), 1);
    EXPECT_THAT(AllLogged(), HasSubstr("cannot read the settings file " + inProject.string()));
    // A failed fetch must not leave a new settings file behind.
    EXPECT_FALSE(fs::exists(inProject));

    // A linked settings file is written through to its target.
    const fs::path shared = root / "shared.json";
    WriteBytes(shared, "{\"AdsMediation\": {}}\n");
    fs::create_symlink(shared, inProject);
    EXPECT_EQ(run({"fetch", "admob"}), 0) << AllLogged();
    // Saving by renaming a new file over the path would replace the link with a regular file and
    // leave the target stale, so both the link and the target's text are checked.
    EXPECT_TRUE(fs::is_symlink(inProject));
    EXPECT_EQ(ReadBytes(shared), "{\"AdsMediation\": {\"AdMobAppId\": \"ca-app-pub-3940256099942544~3347511713\"}}\n");
}

// A manifest without a place for the value is not an error: the command exits with 0, gives the
// reason on standard output and leaves the manifest alone.
TEST_F(ManifestCommand, NothingToChangeSaysWhy) {
    struct Case {
        const char* sample;
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {"no_value.xml", {"set", "applovin"}, "the meta-data node has no android:value"},
        {"no_package.xml", {"package"}, "the root element has no package attribute"},
        {"empty_package.xml", {"package"}, "the root element's package attribute is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        Install(c.sample);
        // Holds a usable value for each of the cases, so the sample manifest is the only reason
        // for nothing to change.
        Settings(R"({"General": {"BundleIdentifier": "com.a.b"}, "AdsMediation": {"AppLovinSDKKey": "NEWkey"}})");
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(Run(c.args), 0);
        // Reading the output also ends the capture, which must happen before the next case starts
        // another. The comparison is exact, so extra output fails too.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "manifest unchanged: " + std::string(c.says) + "\n");
        EXPECT_EQ(Manifest(), Sample(c.sample));
    }
}

TEST_F(ManifestCommand, ErrorsExitNonZeroAndTouchNeitherFile) {
    sbtest::ExpectLogged logged({"Error: AndroidManifest.FetchAndroidManifestData()",
                                 "Error: AndroidManifest.SaveAndroidManifestData() cannot read the manifest",
                                 "Error: AndroidManifest.UpdateAndroidManifestPackageName() the manifest",
                                 "Error: manifest: --settings needs a value",
                                 "Error: manifest: cannot read the settings file",
                                 "Error: manifest: missing action",
                                 "Error: manifest: package takes no network",
                                 "Error: manifest: set needs one network, applovin or admob",
                                 "Error: manifest: the settings file",
                                 "Error: manifest: unknown action push",
                                 "Error: manifest: unknown network unity",
                                 "Error: manifest: unknown option --force"});
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* settings;  // nullptr: no settings file
        const char* sample;    // nullptr: no manifest
        const char* mention;
    };
    // Enough for "set applovin" to work on the full sample, so the argument cases fail because of
    // their arguments. It has no General section, which the bundle id case depends on.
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
        // The stored key must not be blanked by a node that carries none.
        {"fetch, node without android:value", {"fetch", "admob"}, R"({"AdsMediation": {"AdMobAppId": "kept"}})",
         "no_value.xml", "has no android:value"},
        {"malformed manifest", {"package"}, R"({"General": {"BundleIdentifier": "a.b"}})", "malformed.xml",
         "not well-formed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Either file may be left from the case before, and a case with nullptr needs it gone.
        // Removing a file that does not exist is no error here.
        fs::remove(ManifestFile());
        fs::remove(SettingsFile());
        if (c.sample) Install(c.sample);
        if (c.settings) Settings(c.settings);
        // Without this, a message from an earlier case could satisfy the check on this one.
        engine::Log::ClearCaptured();
        EXPECT_NE(Run(c.args), 0);
        EXPECT_THAT(AllLogged(), HasSubstr(c.mention));
        // With no sample the whole folder must be empty, so a leftover temporary file is caught as
        // well as a newly made manifest.
        if (c.sample) EXPECT_EQ(Manifest(), Sample(c.sample));
        else EXPECT_THAT(AndroidFolderEntries(), IsEmpty());
        if (c.settings) EXPECT_EQ(ReadBytes(SettingsFile()), c.settings);
        else EXPECT_FALSE(fs::exists(SettingsFile()));
    }
}

TEST_F(ManifestCommand, ProjectIsRequired) {
    sbtest::ExpectLogged logged("Error: manifest: missing --project");
    Install("full.xml");
    Settings(R"({"AdsMediation": {"AppLovinSDKKey": "NEWkey"}})");
    // Calls the command directly because the fixture's Run would add the missing option.
    EXPECT_NE(skybounce::RunManifestCommand({"set", "applovin", "--settings", SettingsFile().string()}), 0);
    EXPECT_THAT(AllLogged(), HasSubstr("missing --project"));
    EXPECT_EQ(Manifest(), Sample("full.xml"));
}

}  // namespace
}  // namespace manifest_test
