/*
 * Checks how single values are read from and written to an AndroidManifest.xml. Tables of cases
 * install a sample in a project folder, run a fetch or an edit on it, and compare the whole file,
 * the log and the folder's entries with what is expected. Edits are kept as functions of the data
 * folder, so one loop can run SDK key, app id and package changes alike. The last tests cover the
 * file helpers beneath: directory creation, and a write that replaces a file whole or refuses to.
 */
#include "kit/core/AndroidManifest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>

#include <chrono>
#include <functional>

#include "tests/manifest/manifest_fixture.h"
#include "tests/expect_log.h"

namespace manifest_test {
namespace {

using PelmoraSDKSlim::AndroidManifest;
using PelmoraSDKSlim::FileExtensions;
using PelmoraSDKSlim::ManifestEdit;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Ends in "k3Zt", the only part of it that the log may show.
const std::string kKey =
    "Qx7bN2vLm9pR4tY8wE1sD6fG3hJ5kZ0cV7bN2mQ9pL4tR8yE1wS6dF3gH5jK0zX7cV2bN9mQ4pL8tR1yE6wk3Zt";
const std::string kAppLovin(AndroidManifest::k_AppLovinSDKKeyNode);
const std::string kAdMob(AndroidManifest::k_AdMobAppIdNode);
const std::string kAttr(AndroidManifest::k_ValueAttribute);

using Edit = std::function<ManifestEdit(const std::string& dataFolder)>;

// Binds node and value by copy and leaves the data folder open until a test runs the edit. The
// order differs from the call inside, which takes the value before the node.
Edit SaveValue(const std::string& node, const std::string& value) {
    return [=](const std::string& d) { return AndroidManifest::SaveAndroidManifestData(d, value, node, kAttr); };
}
// The same for the package name, which belongs to the root element and so needs no node or
// attribute.
Edit SetPackage(const std::string& name) {
    return [=](const std::string& d) { return AndroidManifest::UpdateAndroidManifestPackageName(d, name); };
}

// The data folder already ends in "Assets", so only "/Plugins/Android/AndroidManifest.xml" is
// added.
TEST(AndroidManifestPath, IsTheDataFolderPlusThePathWithoutAssets) {
    EXPECT_EQ(AndroidManifest::ManifestPath("/p/Assets"), "/p/Assets/Plugins/Android/AndroidManifest.xml");
}

// Masking depends on the node: the SDK key is cut to its last four characters, the app id is shown
// whole. A key of exactly four characters gives stars alone, since its last four would be all of
// it, and an empty value stays empty so that the log shows it was empty.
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
        // The sample that is installed before the fetch and compared with the file afterwards.
        const char* sample;
        std::string node;
        std::string value;
        // The value as the log shows it: masked for the SDK key, equal to value for the app id.
        std::string logged;
    };
    // The last sample binds the Android namespace to another prefix, so the attributes have to be
    // matched by namespace and not by the text "android:".
    const Case cases[] = {
        {"full.xml", kAppLovin, kKey, "****k3Zt"},
        {"full.xml", kAdMob, "ca-app-pub-3940256099942544~3347511713", "ca-app-pub-3940256099942544~3347511713"},
        {"other_prefix.xml", kAppLovin, "prefixKey0000abcd", "****abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sample) + " " + c.node);
        Install(c.sample);
        engine::Log::ClearCaptured();
        EXPECT_EQ(AndroidManifest::FetchAndroidManifestData(DataFolder(), c.node, kAttr), c.value);
        EXPECT_EQ(Manifest(), Sample(c.sample));
        // ElementsAre also demands that nothing else was logged. The line has the "Error: " prefix
        // although the fetch worked.
        EXPECT_THAT(Logged(), ElementsAre("Error: AndroidManifest fetched succesfully. Node: " + c.node +
                                          " Value: " + c.logged));
    }
}

using AndroidManifestEdit = ManifestProject;

// Each result is compared with a complete expected file, so a change anywhere outside the target
// attribute fails the test as well.
TEST_F(AndroidManifestEdit, ChangesOnlyTheTargetAttributeAndSavesAtomically) {
    struct Case {
        const char* name;
        const char* sample;
        Edit edit;
        const char* expected;
        std::string log;
    };
    const std::string saved = "Error: AndroidManifest saved succesfully, ";
    // In the last case the log ends in the last four characters of the value as it was passed in,
    // '='1, and not in those of its escaped form in the file.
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
        // The save puts a new file in place of the old one; this mode has to be carried over to
        // it, which the last check of the loop confirms.
        fs::permissions(ManifestFile(), fs::perms(0640));
        engine::Log::ClearCaptured();
        EXPECT_EQ(c.edit(DataFolder()), ManifestEdit::Saved);
        EXPECT_EQ(Manifest(), Sample(c.expected));
        EXPECT_THAT(Logged(), ElementsAre(c.log));
        // The manifest being the only entry shows that the save left no temporary file behind.
        EXPECT_THAT(AndroidFolderEntries(), ElementsAre("AndroidManifest.xml"));
        EXPECT_EQ(fs::status(ManifestFile()).permissions(), fs::perms(0640));
    }
}

// A manifest as studios write them: one attribute per line, comments that
// quote the very elements edited, a space before "/>", CRLF or UTF-16 on disk.
// @K@, @A@ and @P@ mark the SDK key, the app id and the package.
const std::string kStudio =
    "<?xml version=\"1.0\" encoding=\"@ENC@\"?>\n"
    "<!-- Caf\u00e9 build. Old entry: <meta-data android:name=\"applovin.sdk.key\" android:value=\"@K@\"/> -->\n"
    "<manifest\n"
    "    xmlns:android=\"http://schemas.android.com/apk/res/android\"\n"
    "    xmlns:tools=\"http://schemas.android.com/tools\"\n"
    "    package=\"@P@\"\n"
    "    android:versionCode=\"7\">\n"
    "\t<application android:label=\"a > b\"\n"
    "        android:icon=\"@mipmap/app_icon\" >\n"
    "        <activity android:name=\".GameActivity\">\n"
    "            <intent-filter>\n"
    "                <action android:name=\"android.intent.action.MAIN\" />\n"
    "            </intent-filter>\n"
    "        </activity>\n"
    "        <![CDATA[ <meta-data android:name=\"applovin.sdk.key\" android:value=\"@K@\"/> ]]>\n"
    "        <meta-data\n"
    "            android:name=\"applovin.sdk.key\"\n"
    "            android:value = '@K@' />\n"
    "        <meta-data android:name=\"com.google.android.gms.ads.APPLICATION_ID\"\n"
    "                   android:value=\"@A@\"/>\n"
    "    </application>\n"
    "</manifest>\n";

// The search goes on behind the inserted text, not at it. When "\n" becomes "\r\n", a break at 5
// moves to 6 and the next search starts at 7; starting at 5 again would find the same break for
// ever. The text searched for must not be empty.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

// The UTF-8 text in another encoding on disk.
std::string Encoded(const std::string& utf8, const std::string& form) {
    if (form == "utf-8") return utf8;
    // Only the two "bom" forms start with a byte order mark. The form without one has to be
    // recognised from the bytes that follow.
    std::string out = form == "UTF-16LE bom" ? "\xFF\xFE" : form == "UTF-16BE bom" ? "\xFE\xFF" : "";
    for (size_t i = 0; i < utf8.size();) {
        unsigned cp = static_cast<unsigned char>(utf8[i]);
        // The first byte gives the length of the sequence. Sequences of four bytes are not
        // handled, so the text must stay within U+FFFF, which also means that UTF-16 needs no
        // surrogate pairs.
        size_t n = cp < 0x80 ? 1 : cp < 0xE0 ? 2 : 3;
        if (n > 1) cp &= n == 2 ? 0x1F : 0x0F;
        for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        if (form == "ISO-8859-1") {
            // One byte per character, so the text may hold nothing above U+00FF.
            out += char(cp);
        } else if (form.starts_with("UTF-16LE")) {
            // Low byte first: E9 becomes E9 00.
            out += {char(cp & 0xFF), char(cp >> 8)};
        } else {
            // Every form not named above ends here, high byte first: E9 becomes 00 E9.
            out += {char(cp >> 8), char(cp & 0xFF)};
        }
    }
    return out;
}

// Runs each of the three edits on each of the six forms. The sample has a ">" inside an attribute
// and copies of the key's element in a comment and a CDATA section, so an edit that looked for
// plain text would hit the wrong place. Input and expected output come from the same template and
// differ only in the value edited.
TEST_F(AndroidManifestEdit, ChangesOnlyTheBytesOfTheValueAndKeepsEveryOtherByte) {
    const std::string key = "OLDkeyOLDkeyOLDkey0000", appId = "ca-app-pub-1111111111111111~2222222222";
    const std::string package = "com.pelmora.skybounce";
    struct Form {
        const char* name;
        // Put into the XML declaration. It can say less than the bytes do: the form without a byte
        // order mark declares plain "UTF-16".
        const char* declared;
        bool crlf;
    };
    const Form forms[] = {
        {"utf-8", "utf-8", false},           {"utf-8", "UTF-8", true},
        {"UTF-16LE bom", "UTF-16", false},   {"UTF-16BE bom", "utf-16", true},
        {"UTF-16LE", "UTF-16", false},       {"ISO-8859-1", "ISO-8859-1", true},
    };
    struct Case {
        const char* name;
        Edit edit;
        // The placeholder in kStudio that stands for the value this edit changes.
        const char* mark;
        std::string written;  // the new value as it must appear between the quotes
        std::string writtenLatin1;
    };
    const Case cases[] = {
        {"sdk key", SaveValue(kAppLovin, "NEWkey-\"q\"-'a'&<b>"), "@K@", "NEWkey-\"q\"-&apos;a&apos;&amp;&lt;b&gt;",
         "NEWkey-\"q\"-&apos;a&apos;&amp;&lt;b&gt;"},
        {"app id", SaveValue(kAdMob, "ca-app-pub-5~6 \u00e9\t"), "@A@", "ca-app-pub-5~6 \u00e9&#9;",
         "ca-app-pub-5~6 &#xE9;&#9;"},
        {"package", SetPackage("com.pelmora.newname"), "@P@", "com.pelmora.newname", "com.pelmora.newname"},
    };
    for (const Form& f : forms) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(f.name) + (f.crlf ? " CRLF, " : ", ") + c.name);
            std::string text = Replace(kStudio, "@ENC@", f.declared);
            // Done on the template before any value is filled in, so that input and expected
            // output get the same line breaks.
            if (f.crlf) text = Replace(text, "\n", "\r\n");
            // Builds the file with one value replaced and the old ones elsewhere. Called with an
            // empty mark, which matches none of the three, it gives the original file.
            const auto with = [&](const std::string& mark, const std::string& value) {
                std::string t = text;
                std::string k = key, a = appId, p = package;
                if (mark == "@K@") k = value;
                if (mark == "@A@") a = value;
                if (mark == "@P@") p = value;
                // The comment and the CDATA keep the old key; only the element's attribute changes.
                const size_t last = t.rfind("@K@");
                // The element's key is the last of the three "@K@" marks and has to be filled in
                // first; the Replace() below gives the old key to all that remain, which are those
                // in the comment and the CDATA section.
                t.replace(last, 3, k);
                t = Replace(Replace(Replace(t, "@K@", key), "@A@", a), "@P@", p);
                return Encoded(t, f.name);
            };
            WriteBytes(ManifestFile(), with("", ""));
            engine::Log::ClearCaptured();
            // Prints the captured log on failure, as the reason for a refused save is found there.
            EXPECT_EQ(c.edit(DataFolder()), ManifestEdit::Saved) << ::testing::PrintToString(Logged());
            const std::string& written = std::string(f.name) == "ISO-8859-1" ? c.writtenLatin1 : c.written;
            EXPECT_EQ(Manifest(), with(c.mark, written));
            EXPECT_THAT(AndroidFolderEntries(), ElementsAre("AndroidManifest.xml"));
        }
    }
}

// The manifest is a link to a file in another folder. Replacing the link itself would cut the
// project off from the shared file, so the save has to write to the target, and it clears
// leftovers in that folder only.
TEST_F(AndroidManifestEdit, WritesThroughALinkAndRemovesTemporariesThatKilledSavesLeft) {
    const fs::path shared = root / "shared" / "AndroidManifest.xml";
    fs::create_directories(shared.parent_path());
    WriteBytes(shared, Sample("full.xml"));
    fs::create_symlink(shared, ManifestFile());
    // Left by saves killed before their rename, an hour ago; one is still being written (locked).
    const fs::path stale = AndroidFolder() / "AndroidManifest.xml.skybounce-Ab12Z9";
    const fs::path staleShared = shared.parent_path() / "AndroidManifest.xml.skybounce-Qw3rty";
    const fs::path live = shared.parent_path() / "AndroidManifest.xml.skybounce-L0cked";
    const fs::path notOurs = shared.parent_path() / "AndroidManifest.xml.backup";
    for (const fs::path& p : {stale, staleShared, live, notOurs}) {
        WriteBytes(p, "<partial");
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    // flock() locks belong to the open file, so this one also blocks a second open of the same
    // file within this process. It stands for another save still at work.
    const int lockFd = ::open(live.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);

    EXPECT_EQ(SaveValue(kAdMob, "ca-app-pub-5555555555555555~6666666666")(DataFolder()), ManifestEdit::Saved);
    ::close(lockFd);
    // Still a link, while the new text is found in the file it points to.
    EXPECT_TRUE(fs::is_symlink(ManifestFile()));
    EXPECT_EQ(ReadBytes(shared), Sample("expected/full_admob_set.xml"));
    EXPECT_FALSE(fs::exists(staleShared));
    // Older than the save and named like a leftover, but locked, so it stays.
    EXPECT_TRUE(fs::exists(live));
    // The name lacks the ".skybounce-" part, so the file is not taken for a temporary.
    EXPECT_TRUE(fs::exists(notOurs));
    // Temporaries sit next to the file that is replaced, the link's target.
    EXPECT_TRUE(fs::exists(stale));
}

// Saving a value that is already there counts as Saved and is logged as such, but the file is not
// touched.
TEST_F(AndroidManifestEdit, FetchThenSaveOfTheSameValueLogsBothAndDoesNotRewrite) {
    for (const std::string& node : {kAppLovin, kAdMob}) {
        SCOPED_TRACE(node);
        Install("full.xml");
        // A save renames a new file into place, which would change the inode number. Comparing it
        // reveals a rewrite even when the bytes come out the same.
        const ino_t before = Inode(ManifestFile());
        engine::Log::ClearCaptured();
        const auto value = AndroidManifest::FetchAndroidManifestData(DataFolder(), node, kAttr);
        ASSERT_TRUE(value);
        EXPECT_EQ(AndroidManifest::SaveAndroidManifestData(DataFolder(), *value, node, kAttr), ManifestEdit::Saved);
        // Gives the masked form for the SDK key and the full text for the app id, so one
        // expectation serves both rounds.
        const std::string shown = AndroidManifest::LoggedValue(node, *value);
        EXPECT_THAT(Logged(),
                    ElementsAre("Error: AndroidManifest fetched succesfully. Node: " + node + " Value: " + shown,
                                "Error: AndroidManifest saved succesfully, Node: " + node + " Value: " + shown));
        EXPECT_EQ(Manifest(), Sample("full.xml"));
        EXPECT_EQ(Inode(ManifestFile()), before);
    }
}

// An edit changes an attribute that exists and does not add one. When it is absent, or the package
// is empty, the result is NoChange without a log line, unlike a save of an equal value, which is
// Saved. A fetch from the same no_value.xml is an error.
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
        // The same inode number shows that the file was not even replaced by an equal copy.
        EXPECT_EQ(Inode(ManifestFile()), before);
        EXPECT_THAT(Logged(), IsEmpty());
    }
}

// The name is the one already in the sample, so the call reports Saved and logs it while the file
// keeps its inode.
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
    // One expected line start for each of the three calls, since the table below makes all of them
    // fail.
    sbtest::ExpectLogged logged({"Error: AndroidManifest.FetchAndroidManifestData(",
                                 "Error: AndroidManifest.SaveAndroidManifestData(",
                                 "Error: AndroidManifest.UpdateAndroidManifestPackageName("});
    using Run = std::function<bool(const std::string&)>;
    // Fetching and editing report failure differently, so both are turned into a function that
    // returns true when the call failed. For a fetch that is an empty optional.
    const Run fetchKey = [](const std::string& d) {
        return !AndroidManifest::FetchAndroidManifestData(d, kAppLovin, kAttr).has_value();
    };
    const Run fetchAppId = [](const std::string& d) {
        return !AndroidManifest::FetchAndroidManifestData(d, kAdMob, kAttr).has_value();
    };
    // Only ManifestEdit::Failed counts; an edit that ends in NoChange or Saved makes the row fail.
    auto failed = [](Edit e) { return [e](const std::string& d) { return e(d) == ManifestEdit::Failed; }; };
    struct Case {
        const char* name;
        const char* sample;  // nullptr: no manifest at all
        Run run;
        // Pieces of text that must all appear in the single error line: the node first, then the
        // reason.
        std::vector<std::string> mentions;
    };
    // The package edit has no meta-data node, so its errors name "package" instead.
    const std::string packageNode = "package";
    // Its quote and bracket would end a quoted name in a query and add a second condition. Node
    // texts like this are expected to be refused, for fetch and save alike, rather than looked up.
    const std::string injected = "android:name='x'] | //*[@android:value";
    const Case cases[] = {
        {"fetch, no file", nullptr, fetchKey, {kAppLovin, "cannot read"}},
        {"save, no file", nullptr, failed(SaveValue(kAdMob, "v")), {kAdMob, "cannot read"}},
        {"package, no file", nullptr, failed(SetPackage("com.a.b")), {packageNode, "cannot read"}},
        {"fetch, malformed", "malformed.xml", fetchKey, {kAppLovin, "not well-formed", "line "}},
        {"save, malformed", "malformed.xml", failed(SaveValue(kAppLovin, "v")), {kAppLovin, "not well-formed"}},
        {"package, malformed", "malformed.xml", failed(SetPackage("com.a.b")), {packageNode, "not well-formed"}},
        {"fetch, node missing", "missing_node.xml", fetchAppId, {kAdMob, "no meta-data node"}},
        // Read as "", it would blank the id kept in the settings.
        {"fetch, node without android:value", "no_value.xml", fetchAppId, {kAdMob, "has no android:value"}},
        {"fetch, entity standing for too much text", "entity_growth.xml", fetchKey, {kAppLovin, "entity c", "4096"}},
        {"save, entity standing for too much text", "entity_growth.xml", failed(SaveValue(kAppLovin, "v")),
         {kAppLovin, "entity c"}},
        {"package, entity standing for too much text", "entity_growth.xml", failed(SetPackage("com.a.b")),
         {packageNode, "entity c"}},
        {"fetch, attribute too long", "long_attribute.xml", fetchKey, {kAppLovin, "attribute value", "65536"}},
        {"package, attribute too long", "long_attribute.xml", failed(SetPackage("com.a.b")), {packageNode, "65536"}},
        {"save, node missing", "missing_node.xml", failed(SaveValue(kAdMob, "v")), {kAdMob, "no meta-data node"}},
        {"android prefix bound elsewhere", "android_prefix_elsewhere.xml", fetchKey, {kAppLovin, "no meta-data node"}},
        {"empty package name", "full.xml", failed(SetPackage("")), {packageNode, "empty package"}},
        {"node test not a fixed text", "full.xml",
         [&](const std::string& d) { return !AndroidManifest::FetchAndroidManifestData(d, injected, kAttr); },
         {injected, "refused"}},
        {"save with a node test not a fixed text", "full.xml", failed(SaveValue(injected, "v")), {injected, "refused"}},
        // Saved in its own encoding, this file would no longer parse.
        {"save, encoding that rewrites markup", "utf7.xml", failed(SaveValue(kAdMob, "v")), {kAdMob, "UTF-7"}},
        {"package, encoding that rewrites markup", "utf7.xml", failed(SetPackage("com.a.b")), {packageNode, "UTF-7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the file of the row before, so that rows without a sample start with no manifest.
        // Removing a file that is not there is no error.
        fs::remove(ManifestFile());
        if (c.sample) Install(c.sample);
        engine::Log::ClearCaptured();
        EXPECT_TRUE(c.run(DataFolder()));
        // Has to stop the test when it fails, as the checks below read the first entry.
        ASSERT_EQ(Logged().size(), 1u);
        EXPECT_THAT(Logged()[0], HasSubstr("Error: AndroidManifest."));
        EXPECT_THAT(Logged()[0], HasSubstr(ManifestFile().string()));
        for (const std::string& m : c.mentions) EXPECT_THAT(Logged()[0], HasSubstr(m));
        if (c.sample) {
            EXPECT_EQ(Manifest(), Sample(c.sample));
            EXPECT_THAT(AndroidFolderEntries(), ElementsAre("AndroidManifest.xml"));
        } else {
            // A failed save must not create a manifest or leave a temporary where there was none.
            EXPECT_THAT(AndroidFolderEntries(), IsEmpty());
        }
    }
}

// Covers the three ways a key could get into the log: the line for a fetch, the line for a save,
// and the error when the file is gone. Each call writes one line, hence three.
TEST_F(AndroidManifestErrors, SecretNeverReachesTheLog) {
    sbtest::ExpectLogged logged("Error: AndroidManifest.SaveAndroidManifestData() cannot read the manifest");
    Install("full.xml");
    AndroidManifest::FetchAndroidManifestData(DataFolder(), kAppLovin, kAttr);
    AndroidManifest::SaveAndroidManifestData(DataFolder(), "SECRETsecretSECRET9876", kAppLovin, kAttr);
    fs::remove(ManifestFile());
    AndroidManifest::SaveAndroidManifestData(DataFolder(), "SECRETsecretSECRET9876", kAppLovin, kAttr);
    ASSERT_EQ(Logged().size(), 3u);
    for (const std::string& line : Logged()) {
        // Looks for everything but the last four characters, which the log is allowed to show.
        EXPECT_THAT(line, ::testing::Not(HasSubstr(kKey.substr(0, kKey.size() - 4))));
        // The new key ends in "9876", so the masked form holds no part of this word.
        EXPECT_THAT(line, ::testing::Not(HasSubstr("SECRET")));
    }
}

using FileExtensionsTest = ManifestProject;

// The last part of the path is taken as a file name and is not created. A second call on an
// existing directory and a call with an empty path do nothing and log nothing.
TEST_F(FileExtensionsTest, CreatesTheDirectoryPartOnly) {
    FileExtensions::CreateDirectoryIfNotExists((root / "a" / "b" / "file.txt").string());
    EXPECT_TRUE(fs::is_directory(root / "a" / "b"));
    EXPECT_FALSE(fs::exists(root / "a" / "b" / "file.txt"));
    FileExtensions::CreateDirectoryIfNotExists((root / "a" / "b" / "file.txt").string());
    FileExtensions::CreateDirectoryIfNotExists("");
    EXPECT_THAT(Logged(), IsEmpty());
}

// The second write goes over an existing file, and the text read back is the new one alone. On
// failure the function returns false and puts the reason in error.
TEST_F(FileExtensionsTest, AtomicWriteReplacesWholeOrReportsWhy) {
    const fs::path file = root / "settings.json";
    std::string error;
    ASSERT_TRUE(FileExtensions::WriteFileAtomically(file.string(), "first", error));
    ASSERT_TRUE(FileExtensions::WriteFileAtomically(file.string(), "second", error));
    EXPECT_EQ(ReadBytes(file), "second");
    // The writer does not create a missing directory; the temporary file, which belongs next to
    // the target, cannot be opened there.
    EXPECT_FALSE(FileExtensions::WriteFileAtomically((root / "missing" / "x.json").string(), "x", error));
    EXPECT_THAT(error, HasSubstr("temporary file"));
    EXPECT_FALSE(fs::exists(root / "missing"));
}

// What another program does to the file between the read and the replace.
TEST_F(FileExtensionsTest, AReplaceOfAFileChangedSinceItWasReadIsRefused) {
    struct Case {
        const char* name;
        // Runs between the read that takes the stamp and the write that checks it.
        std::function<void(const fs::path&)> meanwhile;
        std::string error;  // empty: replaced
        std::string after;  // the file's bytes afterwards; "missing" when gone
    };
    // "ORIGINAL" has the same eight bytes of length as "original" and is written into the same
    // file, so neither size nor inode number can tell the two apart. The rename is the opposite
    // case: a different file under the old name.
    const Case cases[] = {
        {"nothing", [](const fs::path&) {}, "", "mine"},
        {"saved through a rename",
         [](const fs::path& f) {
             WriteBytes(f.string() + ".other", "theirs");
             fs::rename(f.string() + ".other", f);
         },
         "it was changed by another program since it was read", "theirs"},
        {"edited in place to the same size at once", [](const fs::path& f) { WriteBytes(f, "ORIGINAL"); },
         "it was changed by another program since it was read", "ORIGINAL"},
        {"deleted", [](const fs::path& f) { fs::remove(f); }, "it was deleted since it was read", "missing"},
    };
    const fs::path file = root / "settings.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(file, "original");
        std::string text, error;
        engine::FileStamp stamp;
        // The stamp is filled in by the read itself, so it describes the file as it was when this
        // text was taken from it.
        ASSERT_TRUE(engine::ReadFileLimited(file.string(), 1024, text, error, &stamp)) << error;
        c.meanwhile(file);
        // Passing the stamp turns the check on. The write must succeed exactly in the row whose
        // error is empty.
        EXPECT_EQ(FileExtensions::WriteFileAtomically(file.string(), "mine", error, &stamp), c.error.empty());
        if (!c.error.empty()) {
            EXPECT_EQ(error, c.error);
        }
        // After a refusal the other program's text, or the deletion, has to remain.
        EXPECT_EQ(fs::exists(file) ? ReadBytes(file) : "missing", c.after);
        // A refused replace has to remove its own temporary file too.
        for (const auto& e : fs::directory_iterator(root))
            EXPECT_EQ(e.path().filename().string().find(".skybounce-"), std::string::npos) << "a temporary was left";
    }
}

}  // namespace
}  // namespace manifest_test
