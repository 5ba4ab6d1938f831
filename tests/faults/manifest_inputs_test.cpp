// The manifest tool on inputs it cannot use (devices, FIFOs, huge files) and
// on a manifest that another program saves or deletes while it works: one
// clear line and exit 1, in bounded time and memory, and no one's save lost.
#include <sys/stat.h>

#include "tests/faults/faults_fixture.h"
#include "tests/expect_log.h"

namespace faults {
namespace {

constexpr const char* kManifestHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\" package=\"com.example\">\n"
    "  <application>\n"
    "    <meta-data android:name=\"applovin.sdk.key\" android:value=\"OLD-KEY-1234\"/>\n";

// A project whose manifest holds `extraElements` more meta-data elements (a
// bigger manifest takes the tool longer between its read and its save).
struct Project {
    fs::path root, manifest, settings;
    std::string text;

    Project(const fs::path& dir, int extraElements = 0) : root(dir / "project") {
        manifest = root / "Assets" / "Plugins" / "Android" / "AndroidManifest.xml";
        settings = dir / "GameSettings.json";
        fs::create_directories(manifest.parent_path());
        text = kManifestHead;
        for (int i = 0; i < extraElements; ++i)
            text += "    <meta-data android:name=\"extra." + std::to_string(i) + "\" android:value=\"" +
                    std::to_string(i * 7) + "\"/>\n";
        text += "  </application>\n</manifest>\n";
        WriteFile(manifest, text);
        WriteFile(settings, R"({"AdsMediation": {"AppLovinSDKKey": "NEW-KEY-5678"}})");
    }
    Command Set(const fs::path& dir) const {
        return RunBinary(dir, {"manifest", "set", "applovin", "--project", root.string(), "--settings",
                               settings.string()});
    }
};

// ---- inputs that are no ordinary files

void Sparse300MB(const fs::path& p) {
    WriteFile(p, "");
    fs::resize_file(p, 300u << 20);
}

struct UnusableCase {
    const char* name;
    bool settings;  // the settings file, else the manifest
    std::function<void(const fs::path&)> make;
    std::string said;  // after the path
};

const UnusableCase kUnusable[] = {
    {"manifest linked to a zero device", false, [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
     ": cannot be read (a device, not a regular file)"},
    {"manifest that is a FIFO", false, [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
     ": cannot be read (a FIFO, not a regular file)"},
    {"manifest of 300 MB", false, Sparse300MB,
     ": larger than 4194304 bytes"},
    {"settings linked to a zero device", true, [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
     ": cannot be read (a device, not a regular file)"},
    {"settings that is a FIFO", true, [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
     ": cannot be read (a FIFO, not a regular file)"},
    {"settings of 300 MB", true, Sparse300MB,
     ": larger than 4194304 bytes"},
};

TEST(ManifestTool, RefusesWhatIsNoRegularFileOrTooBigAtOnceInLittleMemory) {
    sbtest::ExpectLogged logged({"Error: AndroidManifest.SaveAndroidManifestData() cannot read the manifest",
                                 "Error: manifest: cannot read the settings file"});
    const fs::path dir = ScratchDir();
    // Memory is measured against a save of an ordinary project (a sanitizer build needs more of its own).
    const long reference = Project(dir).Set(dir).exit.maxRssKb;
    constexpr long kSlackKb = 50 * 1024;
    for (const UnusableCase& c : kUnusable) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "project");
        Project project(dir);
        const fs::path target = c.settings ? project.settings : project.manifest;
        fs::remove(target);
        c.make(target);
        Command run = RunBinary(dir, {"manifest", "set", "applovin", "--project", project.root.string(), "--settings",
                                      project.settings.string()},
                                10s);
        EXPECT_TRUE(EndedWith(run, 1));
        EXPECT_LT(run.exit.wall, 2s) << "a second, with room for a loaded machine";
        EXPECT_LE(run.exit.maxRssKb, reference + kSlackKb);
        EXPECT_NE(run.err.find(target.string() + c.said), std::string::npos) << run.err;
        EXPECT_EQ(Count(run.err, "Error:"), 1u) << run.err;
        fs::remove(target);
    }
    fs::remove_all(dir);
}

// ---- another program at work on the manifest meanwhile

// One trial: another program saves (or deletes) the manifest `delay` after the tool starts.
struct Trial {
    Command run;
    std::string after;  // the manifest when both are done; "missing" when there is none
};

Trial RaceWith(const fs::path& dir, const Project& project, std::chrono::microseconds delay, bool remove) {
    fs::remove(project.manifest);
    WriteFile(project.manifest, project.text);
    const std::string saved = project.text + "<!-- saved by the editor -->\n";
    std::thread other([&] {
        std::this_thread::sleep_for(delay);
        if (remove) {
            fs::remove(project.manifest);
            return;
        }
        const fs::path temp = project.manifest.string() + ".editor";
        WriteFile(temp, saved);
        fs::rename(temp, project.manifest);
    });
    Trial t;
    t.run = project.Set(dir);
    other.join();
    t.after = fs::exists(project.manifest) ? ReadFile(project.manifest) : "missing";
    return t;
}

TEST(ManifestTool, ASaveOrDeletionByAnotherProgramMeanwhileIsNeverUndoneSilently) {
    sbtest::ExpectLogged logged("Error: AndroidManifest.SaveAndroidManifestData() cannot");
    constexpr int kTrials = 12;
    const fs::path dir = ScratchDir();
    const Project project(dir, 20000);
    // How long a save takes here: the other program acts at moments spread over it.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(EndedWith(project.Set(dir), 0));
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);

    int refused = 0;
    for (bool remove : {false, true}) {
        for (int i = 0; i < kTrials; ++i) {
            SCOPED_TRACE(std::string(remove ? "deleted" : "saved") + " at trial " + std::to_string(i));
            const Trial t = RaceWith(dir, project, span * (2 * i + 1) / (2 * kTrials), remove);
            ASSERT_FALSE(t.run.exit.timedOut || t.run.exit.signaled) << t.run.err;
            if (remove) {
                EXPECT_EQ(t.after, "missing") << "a deleted manifest is not made again";
            } else {
                EXPECT_NE(t.after.find("<!-- saved by the editor -->"), std::string::npos) << "the other save is kept";
            }
            if (t.run.exit.code == 0) continue;
            ++refused;
            EXPECT_EQ(t.run.exit.code, 1);
            EXPECT_EQ(Count(t.run.err, "Error:"), 1u) << t.run.err;
            const bool saidWhy = t.run.err.find(remove ? "it was deleted since it was read"
                                                       : "it was changed by another program since it was read") !=
                                     std::string::npos ||
                                 t.run.err.find("cannot read the manifest") != std::string::npos;
            EXPECT_TRUE(saidWhy) << t.run.err;
        }
    }
    RecordProperty("refused", refused);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace faults
