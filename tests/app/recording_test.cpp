// A recording holds every pointer event, however produced, and what the run
// read: the replay needs no other flag, and refuses when what it would read differs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/app/read_file.h"
#include "tests/expect_log.h"

namespace fs = std::filesystem;

namespace {

class Recording : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("skybounce_recording_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The run's own assets, ad settings and remote config, so the test can change them afterwards.
        fs::copy(SKYBOUNCE_ASSETS_DIR, dir / "assets", fs::copy_options::recursive);
        std::ofstream(dir / "ads.json") << R"({"rewardedVideo": {"initDelay": 0.25}})";
        std::ofstream(dir / "config.json") << R"({"InputType": "DampingV2", "MaxContinueAmount": 1})";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the game headless in dir (or its sub-folder cwd); returns the exit status, the output in out.txt.
    int Run(const std::string& args, const std::string& cwd = ".") const {
        const std::string cmd = "cd " + (dir / cwd).string() + " && " + SKYBOUNCE_BINARY + " --headless " + args + " > " +
                                (dir / "out.txt").string() + " 2>&1";
        const int status = std::system(cmd.c_str());
        sbtest::CheckChildLog(Output());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Output() const { return ReadFile(dir / "out.txt"); }

    fs::path dir;
};

TEST_F(Recording, ReplaysAloneToTheSameStateAndRefusesWhenWhatItReadDiffers) {
    ASSERT_EQ(Run("--autoplay --frames 2400 --data-dir live --assets assets --ads ads.json --remote-settings none "
                  "--remote-config config.json --record session.rec --summary live.json"),
              0)
        << Output();
    const std::string live = ReadFile(dir / "live.json");
    ASSERT_NE(live.find("\"level\": "), std::string::npos);
    EXPECT_EQ(live.find("\"level\": 0,"), std::string::npos) << "the autopilot should have climbed: " << live;

    // From another folder and a fresh data directory, with no flag but the recording.
    fs::create_directories(dir / "elsewhere");
    ASSERT_EQ(Run("--replay ../session.rec --data-dir ../replay --summary ../replay.json", "elsewhere"), 0) << Output();
    EXPECT_EQ(ReadFile(dir / "replay.json"), live);

    // On the data directory the recording has since changed: replayed, with a warning.
    ASSERT_EQ(Run("--replay session.rec --data-dir live --summary again.json"), 0) << Output();
    EXPECT_NE(Output().find("stored preferences differ from those the recording began with"), std::string::npos)
        << Output();

    struct Case {
        const char* name;
        fs::path changed;  // appended to before the replay, restored after
        std::string extra;
        std::string says;
    };
    const Case cases[] = {
        {"assets", dir / "assets" / "GameConfiguration.json", "", "made with other assets"},
        {"ad settings", dir / "ads.json", "", "made with other ad settings (--ads)"},
        {"remote config", dir / "config.json", "", "made with other remote config (--remote-config)"},
        {"another remote config named", {}, "--remote-config ads.json", "made with other remote config"},
        {"the autopilot on top", {}, "--autoplay", "drop --autoplay and --input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = c.changed.empty() ? "" : ReadFile(c.changed);
        if (!c.changed.empty()) std::ofstream(c.changed, std::ios::app) << "\n";
        fs::remove_all(dir / "refused");
        EXPECT_EQ(Run("--replay session.rec --data-dir refused " + c.extra), 2);
        EXPECT_NE(Output().find(c.says), std::string::npos) << Output();
        EXPECT_EQ(Output().find("\"frames\""), std::string::npos) << "nothing was played";
        if (!c.changed.empty()) std::ofstream(c.changed, std::ios::trunc) << before;
    }
}

}  // namespace
