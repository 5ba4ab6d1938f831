#include "kit/core/AndroidManifest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "tests/manifest/manifest_fixture.h"

namespace manifest_test {
namespace {

using PelmoraSDKSlim::AndroidManifest;
using PelmoraSDKSlim::FileExtensions;
using PelmoraSDKSlim::ManifestEdit;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string kKey =
    "Qx7bN2vLm9pR4tY8wE1sD6fG3hJ5kZ0cV7bN2mQ9pL4tR8yE1wS6dF3gH5jK0zX7cV2bN9mQ4pL8tR1yE6wk3Zt";
const std::string kAppLovin(AndroidManifest::k_AppLovinSDKKeyNode);
const std::string kAdMob(AndroidManifest::k_AdMobAppIdNode);
const std::string kAttr(AndroidManifest::k_ValueAttribute);

using Edit = std::function<ManifestEdit(const std::string& dataFolder)>;

Edit SaveValue(const std::string& node, const std::string& value) {
    return [=](const std::string& d) { return AndroidManifest::SaveAndroidManifestData(d, value, node, kAttr); };
}
Edit SetPackage(const std::string& name) {
    return [=](const std::string& d) { return AndroidManifest::UpdateAndroidManifestPackageName(d, name); };
}

TEST(AndroidManifestPath, IsTheDataFolderPlusThePathWithoutAssets) {
    EXPECT_EQ(AndroidManifest::ManifestPath("/p/Assets"), "/p/Assets/Plugins/Android/AndroidManifest.xml");
}

TEST(AndroidManifestLoggedValue, ShowsOnlyTheLastFourCharactersOfTheSdkKey) {
    EXPECT_EQ(AndroidManifest::LoggedValue(kAppLovin, kKey), "****k3Zt");
    EXPECT_EQ(AndroidManifest::LoggedValue(kAppLovin, "abcde"), "****bcde");
    EXPECT_EQ(AndroidManifest::LoggedValue(kAppLovin, "abcd"), "****");
    EXPECT_EQ(AndroidManifest::LoggedValue(kAppLovin, ""), "");
    EXPECT_EQ(AndroidManifest::LoggedValue(kAdMob, "ca-app-pub-1~2"), "ca-app-pub-1~2");
}

using AndroidManifestFetch = ManifestProject;

TEST_F(AndroidManifestFetch, ReadsTheFirstMetaDataInTheAndroidNamespaceAndLeavesTheFileAlone) {
    struct Case {
        const char* sample;
        std::string node;
        std::string value;
        std::string logged;
    };
    const Case cases[] = {
        {"full.xml", kAppLovin, kKey, "****k3Zt"},
        {"full.xml", kAdMob, "ca-app-pub-3940256099942544~3347511713", "ca-app-pub-3940256099942544~3347511713"},
        {"other_prefix.xml", kAppLovin, "prefixKey0000abcd", "****abcd"},
        {"no_value.xml", kAdMob, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sample) + " " + c.node);
        Install(c.sample);
        engine::Log::ClearCaptured();
        EXPECT_EQ(AndroidManifest::FetchAndroidManifestData(DataFolder(), c.node, kAttr), c.value);
        EXPECT_EQ(Manifest(), Sample(c.sample));
        EXPECT_THAT(Logged(), ElementsAre("Error: AndroidManifest fetched succesfully. Node: " + c.node +
                                          " Value: " + c.logged));
    }
}

using AndroidManifestEdit = ManifestProject;

TEST_F(AndroidManifestEdit, ChangesOnlyTheTargetAttributeAndSavesAtomically) {
    struct Case {
        const char* name;
        const char* sample;
        Edit edit;
        const char* expected;
        std::string log;
    };
    const std::string saved = "Error: AndroidManifest saved succesfully, ";
    const Case cases[] = {
        {"sdk key", "full.xml", SaveValue(kAppLovin, "NEWkey-0123456789-wxyz"), "expected/full_applovin_set.xml",
         saved + "Node: " + kAppLovin + " Value: ****wxyz"},
        {"app id", "full.xml", SaveValue(kAdMob, "ca-app-pub-5555555555555555~6666666666"),
         "expected/full_admob_set.xml", saved + "Node: " + kAdMob + " Value: ca-app-pub-5555555555555555~6666666666"},
        {"package", "full.xml", SetPackage("com.pelmora.newname"), "expected/full_package_set.xml",
         saved + "New PackageName: com.pelmora.newname"},
        {"other prefix, no declaration", "other_prefix.xml", SaveValue(kAppLovin, "NEWkey-0123456789-wxyz"),
         "expected/other_prefix_applovin_set.xml", saved + "Node: " + kAppLovin + " Value: ****wxyz"},
        {"markup in the value", "full.xml", SaveValue(kAppLovin, "a&b \"c\" <d> ' or '1'='1"),
         "expected/full_applovin_escaped.xml", saved + "Node: " + kAppLovin + " Value: ****'='1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install(c.sample);
        fs::permissions(ManifestFile(), fs::perms(0640));
        engine::Log::ClearCaptured();
        EXPECT_EQ(c.edit(DataFolder()), ManifestEdit::Saved);
        EXPECT_EQ(Manifest(), Sample(c.expected));
        EXPECT_THAT(Logged(), ElementsAre(c.log));
        EXPECT_THAT(AndroidFolderEntries(), ElementsAre("AndroidManifest.xml"));
        EXPECT_EQ(fs::status(ManifestFile()).permissions(), fs::perms(0640));
    }
}

TEST_F(AndroidManifestEdit, FetchThenSaveOfTheSameValueLogsBothAndDoesNotRewrite) {
    for (const std::string& node : {kAppLovin, kAdMob}) {
        SCOPED_TRACE(node);
        Install("full.xml");
        const ino_t before = Inode(ManifestFile());
        engine::Log::ClearCaptured();
        const auto value = AndroidManifest::FetchAndroidManifestData(DataFolder(), node, kAttr);
        ASSERT_TRUE(value);
        EXPECT_EQ(AndroidManifest::SaveAndroidManifestData(DataFolder(), *value, node, kAttr), ManifestEdit::Saved);
        const std::string shown = AndroidManifest::LoggedValue(node, *value);
        EXPECT_THAT(Logged(),
                    ElementsAre("Error: AndroidManifest fetched succesfully. Node: " + node + " Value: " + shown,
                                "Error: AndroidManifest saved succesfully, Node: " + node + " Value: " + shown));
        EXPECT_EQ(Manifest(), Sample("full.xml"));
        EXPECT_EQ(Inode(ManifestFile()), before);
    }
}

TEST_F(AndroidManifestEdit, NothingToChangeLeavesTheFileAndTheLogAlone) {
    struct Case {
        const char* name;
        const char* sample;
        Edit edit;
    };
    const Case cases[] = {
        {"sdk key node without android:value", "no_value.xml", SaveValue(kAppLovin, "NEWkey")},
        {"app id node with android:resource only", "no_value.xml", SaveValue(kAdMob, "ca-app-pub-1~2")},
        {"root without package", "no_package.xml", SetPackage("com.pelmora.newname")},
        {"root with an empty package", "empty_package.xml", SetPackage("com.pelmora.newname")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install(c.sample);
        const ino_t before = Inode(ManifestFile());
        engine::Log::ClearCaptured();
        EXPECT_EQ(c.edit(DataFolder()), ManifestEdit::NoChange);
        EXPECT_EQ(Manifest(), Sample(c.sample));
        EXPECT_EQ(Inode(ManifestFile()), before);
        EXPECT_THAT(Logged(), IsEmpty());
    }
}

TEST_F(AndroidManifestEdit, SamePackageNameLogsWithoutRewriting) {
    Install("full.xml");
    const ino_t before = Inode(ManifestFile());
    EXPECT_EQ(AndroidManifest::UpdateAndroidManifestPackageName(DataFolder(), "com.pelmora.skybounce"),
              ManifestEdit::Saved);
    EXPECT_THAT(Logged(), ElementsAre("Error: AndroidManifest saved succesfully, New PackageName: com.pelmora.skybounce"));
    EXPECT_EQ(Manifest(), Sample("full.xml"));
    EXPECT_EQ(Inode(ManifestFile()), before);
}

using AndroidManifestErrors = ManifestProject;

// Every failure is one error line naming the file and the node, and the file stays as it was.
TEST_F(AndroidManifestErrors, FailuresLogTheFileAndNodeAndChangeNothing) {
    using Run = std::function<bool(const std::string&)>;
    const Run fetchKey = [](const std::string& d) {
        return !AndroidManifest::FetchAndroidManifestData(d, kAppLovin, kAttr).has_value();
    };
    const Run fetchAppId = [](const std::string& d) {
        return !AndroidManifest::FetchAndroidManifestData(d, kAdMob, kAttr).has_value();
    };
    auto failed = [](Edit e) { return [e](const std::string& d) { return e(d) == ManifestEdit::Failed; }; };
    struct Case {
        const char* name;
        const char* sample;  // nullptr: no manifest at all
        Run run;
        std::vector<std::string> mentions;
    };
    const std::string packageNode = "package";
    const std::string injected = "android:name='x'] | //*[@android:value";
    const Case cases[] = {
        {"fetch, no file", nullptr, fetchKey, {kAppLovin, "cannot read"}},
        {"save, no file", nullptr, failed(SaveValue(kAdMob, "v")), {kAdMob, "cannot read"}},
        {"package, no file", nullptr, failed(SetPackage("com.a.b")), {packageNode, "cannot read"}},
        {"fetch, malformed", "malformed.xml", fetchKey, {kAppLovin, "not well-formed", "line "}},
        {"save, malformed", "malformed.xml", failed(SaveValue(kAppLovin, "v")), {kAppLovin, "not well-formed"}},
        {"package, malformed", "malformed.xml", failed(SetPackage("com.a.b")), {packageNode, "not well-formed"}},
        {"fetch, node missing", "missing_node.xml", fetchAppId, {kAdMob, "no meta-data node"}},
        {"save, node missing", "missing_node.xml", failed(SaveValue(kAdMob, "v")), {kAdMob, "no meta-data node"}},
        {"android prefix bound elsewhere", "android_prefix_elsewhere.xml", fetchKey, {kAppLovin, "no meta-data node"}},
        {"empty package name", "full.xml", failed(SetPackage("")), {packageNode, "empty package"}},
        {"node test not a fixed text", "full.xml",
         [&](const std::string& d) { return !AndroidManifest::FetchAndroidManifestData(d, injected, kAttr); },
         {injected, "refused"}},
        {"save with a node test not a fixed text", "full.xml", failed(SaveValue(injected, "v")), {injected, "refused"}},
        // Saved in its own encoding, this file would no longer parse.
        {"save, encoding that rewrites markup", "utf7.xml", failed(SaveValue(kAdMob, "v")), {kAdMob, "read back"}},
        {"package, encoding that rewrites markup", "utf7.xml", failed(SetPackage("com.a.b")), {packageNode, "UTF-7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(ManifestFile());
        if (c.sample) Install(c.sample);
        engine::Log::ClearCaptured();
        EXPECT_TRUE(c.run(DataFolder()));
        ASSERT_EQ(Logged().size(), 1u);
        EXPECT_THAT(Logged()[0], HasSubstr("Error: AndroidManifest."));
        EXPECT_THAT(Logged()[0], HasSubstr(ManifestFile().string()));
        for (const std::string& m : c.mentions) EXPECT_THAT(Logged()[0], HasSubstr(m));
        if (c.sample) {
            EXPECT_EQ(Manifest(), Sample(c.sample));
            EXPECT_THAT(AndroidFolderEntries(), ElementsAre("AndroidManifest.xml"));
        } else {
            EXPECT_THAT(AndroidFolderEntries(), IsEmpty());
        }
    }
}

TEST_F(AndroidManifestErrors, SecretNeverReachesTheLog) {
    Install("full.xml");
    AndroidManifest::FetchAndroidManifestData(DataFolder(), kAppLovin, kAttr);
    AndroidManifest::SaveAndroidManifestData(DataFolder(), "SECRETsecretSECRET9876", kAppLovin, kAttr);
    fs::remove(ManifestFile());
    AndroidManifest::SaveAndroidManifestData(DataFolder(), "SECRETsecretSECRET9876", kAppLovin, kAttr);
    ASSERT_EQ(Logged().size(), 3u);
    for (const std::string& line : Logged()) {
        EXPECT_THAT(line, ::testing::Not(HasSubstr(kKey.substr(0, kKey.size() - 4))));
        EXPECT_THAT(line, ::testing::Not(HasSubstr("SECRET")));
    }
}

using FileExtensionsTest = ManifestProject;

TEST_F(FileExtensionsTest, CreatesTheDirectoryPartOnly) {
    FileExtensions::CreateDirectoryIfNotExists((root / "a" / "b" / "file.txt").string());
    EXPECT_TRUE(fs::is_directory(root / "a" / "b"));
    EXPECT_FALSE(fs::exists(root / "a" / "b" / "file.txt"));
    FileExtensions::CreateDirectoryIfNotExists((root / "a" / "b" / "file.txt").string());
    FileExtensions::CreateDirectoryIfNotExists("");
    EXPECT_THAT(Logged(), IsEmpty());
}

TEST_F(FileExtensionsTest, AtomicWriteReplacesWholeOrReportsWhy) {
    const fs::path file = root / "settings.json";
    std::string error;
    ASSERT_TRUE(FileExtensions::WriteFileAtomically(file.string(), "first", error));
    ASSERT_TRUE(FileExtensions::WriteFileAtomically(file.string(), "second", error));
    EXPECT_EQ(ReadBytes(file), "second");
    EXPECT_FALSE(FileExtensions::WriteFileAtomically((root / "missing" / "x.json").string(), "x", error));
    EXPECT_THAT(error, HasSubstr("temporary file"));
    EXPECT_FALSE(fs::exists(root / "missing"));
}

}  // namespace
}  // namespace manifest_test
