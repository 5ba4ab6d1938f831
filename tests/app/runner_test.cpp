/*
 * Checks the game's command line from two sides. Some tests launch the built binary through the
 * shell and judge its exit status and the text it leaves in files; the others call
 * ParseCommandLine in this process and read the AppConfig it fills. The launched runs work in
 * per-process scratch folders, which the tests remove once the results have been read into
 * strings.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/command_line.h"

#include "tests/app/read_file.h"
#include "tests/expect_log.h"

namespace fs = std::filesystem;

namespace {

// status is the raw value from std::system, not a decoded exit code, so it is only good for
// comparing with 0.
struct RunResult {
    int status;
    std::string log, summary;
};

// Wipes dir first, so a run never starts from data an earlier one saved. The log and summary are
// read back after the child has ended; a file it did not write comes back as an empty string.
RunResult RunGame(const fs::path& dir, const std::string& extra) {
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    std::string cmd = std::string(SKYBOUNCE_BINARY) + " --headless --data-dir " + (dir / "data").string() +
                      " --log " + (dir / "log.txt").string() + " --summary " + (dir / "summary.json").string() +
                      " " + extra + " 2>/dev/null";
    int status = std::system(cmd.c_str());
    RunResult r{status, ReadFile(dir / "log.txt"), ReadFile(dir / "summary.json")};
    sbtest::CheckChildLog(r.log);
    return r;
}

// Per process: test runs of other checkouts on the same machine use the same temp folder.
fs::path Scratch(const char* name) {
    return fs::temp_directory_path() / ("skybounce_runner_" + std::string(name) + "_" + std::to_string(::getpid()));
}

TEST(Runner, SameSeedScriptAndDataGiveByteIdenticalLogAndSummary) {
    std::string extra = "--frames 900 --seed 7 --input " + std::string(SKYBOUNCE_TEST_DATA) + "/tap_drag.txt";
    // The two runs use separate folders, so the second cannot load what the first saved. As the
    // folder names differ, the logs match only if neither contains its own path.
    RunResult a = RunGame(Scratch("a"), extra);
    RunResult b = RunGame(Scratch("b"), extra);
    // Removed before the assertions, because a failing ASSERT leaves the test at once and would
    // keep the folders on disk.
    fs::remove_all(Scratch("a"));
    fs::remove_all(Scratch("b"));
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    // Two missing summaries would compare equal as empty strings, so this check gives the
    // comparison below its meaning.
    EXPECT_FALSE(a.summary.empty());
    EXPECT_EQ(a.log, b.log);
    EXPECT_EQ(a.summary, b.summary);
    auto j = nlohmann::json::parse(a.summary);
    EXPECT_EQ(j["frames"], 900);
    // 900 frames in 15 seconds means a step of 1/60 s a frame; the tolerance absorbs the rounding
    // of the summed steps.
    EXPECT_NEAR(j["time"].get<double>(), 15.0, 1e-3);
}

TEST(Runner, BadCommandLinesAndScriptsAreClearErrors) {
    fs::path dir = Scratch("bad");
    fs::create_directories(dir);
    // The first line is well formed and the second is not, so the expected "bad.txt:2" shows that
    // errors carry the script's line number.
    std::ofstream(dir / "bad.txt") << "0.1 down 1 2\n0.2 wiggle\n";
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {"--frames -3", "--frames needs a whole number"},
        {"--screen 10by20", "--screen needs WxH"},
        {"--window 900x0", "--window needs WxH"},
        {"--bogus", "unknown option '--bogus'"},
        {"--input " + (dir / "bad.txt").string(), "bad.txt:2: unknown event 'wiggle'"},
        {"--input " + (dir / "missing.txt").string(), "cannot open input script"},
    };
    for (const auto& c : cases) {
        // The case's arguments come after the common ones, so "--frames -3" follows a valid
        // "--frames 1". Both output streams go to one file, and the message may arrive on either.
        std::string cmd = std::string(SKYBOUNCE_BINARY) + " --headless --frames 1 --data-dir " + (dir / "d").string() +
                          " " + c.args + " > " + (dir / "out.txt").string() + " 2>&1";
        int status = std::system(cmd.c_str());
        // A crash would also give a nonzero status, hence the separate check of the message.
        EXPECT_NE(status, 0) << c.args;
        EXPECT_NE(ReadFile(dir / "out.txt").find(c.message), std::string::npos) << c.args << "\n"
                                                                               << ReadFile(dir / "out.txt");
    }
    fs::remove_all(dir);
}

TEST(Runner, ParsesEveryOption) {
    skybounce::AppConfig c;
    std::string error;
    bool help = false;
    ASSERT_TRUE(skybounce::ParseCommandLine({"--headless", "--frames", "10", "--seed", "42", "--screen", "720x1280",
                                             "--window", "900x700", "--editor", "--autoplay", "--data-dir", "/x"},
                                            c, &error, &help))
        << error;
    EXPECT_TRUE(c.headless && c.editor && c.autoplay);
    EXPECT_EQ(c.frames, 10);
    EXPECT_EQ(c.seed, 42u);
    EXPECT_EQ(c.screenWidth, 720);
    EXPECT_EQ(c.screenHeight, 1280);
    EXPECT_EQ(c.windowWidth, 900);
    EXPECT_EQ(c.windowHeight, 700);
    EXPECT_EQ(c.dataDir, "/x");
    // A fresh config, so that the values parsed above cannot stand in for these. The words before
    // the first option are gathered, in order, into command.
    skybounce::AppConfig p;
    ASSERT_TRUE(skybounce::ParseCommandLine({"prefs", "dump", "--data-dir", "/d"}, p, &error, &help));
    EXPECT_EQ(p.command, (std::vector<std::string>{"prefs", "dump"}));
    EXPECT_EQ(p.dataDir, "/d");
}

// Accepted cases are checked for the skill they select, with "human" alone meaning "casual".
// Refused ones cover an unknown or empty skill, a reaction range that lacks its second number,
// runs backwards (0.3,0.2) or has trailing text, a finger speed of zero and a negative aim error.
TEST(Runner, TheHumanAutopilotTakesASkillAndChangesToItsModel) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string skill;
    } cases[] = {
        {{"--autoplay", "human"}, true, "casual"},
        {{"--autoplay", "human:novice"}, true, "novice"},
        {{"--autoplay", "human:skilled", "--reaction", "0.1,0.2", "--aim-error", "0.3"}, true, "skilled"},
        {{"--autoplay", "human:expert"}, false, ""},
        {{"--autoplay", "human:"}, false, ""},
        {{"--reaction", "0.3"}, false, ""},
        {{"--reaction", "0.3,0.2"}, false, ""},
        {{"--reaction", "0.1,0.2x"}, false, ""},
        {{"--finger-speed", "0"}, false, ""},
        {{"--aim-error", "-1"}, false, ""},
    };
    for (const Case& c : cases) {
        skybounce::AppConfig config;
        std::string error;
        bool help = false;
        EXPECT_EQ(skybounce::ParseCommandLine(c.args, config, &error, &help), c.ok) << c.args.back() << ": " << error;
        if (!c.ok) {
            // A refusal must also explain itself; the config it leaves behind is not examined.
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_TRUE(config.autoplay && config.autoplayHuman);
        EXPECT_EQ(config.humanSkill, c.skill);
    }
    skybounce::AppConfig config;
    std::string error;
    bool help = false;
    // The model's numbers parse without --autoplay too. The reaction pair is split into its lower
    // and upper bound.
    ASSERT_TRUE(skybounce::ParseCommandLine({"--reaction", "0.1,0.2", "--apex-error", "0.5", "--finger-speed", "3"}, config,
                                            &error, &help));
    EXPECT_FLOAT_EQ(config.reactionMin, 0.1f);
    EXPECT_FLOAT_EQ(config.reactionMax, 0.2f);
    EXPECT_FLOAT_EQ(config.apexError, 0.5f);
    EXPECT_FLOAT_EQ(config.fingerSpeed, 3.f);
}

}  // namespace
