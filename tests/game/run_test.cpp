#include "platform/runtime/runtime.h"
// The game as its players run it: the skybounce binary, headless, on a data directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/drag_off_script.h"
#include "tests/expect_log.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Launched {
    int status = -1;
    std::string log;
    nlohmann::json summary;
};

class GameRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Runtime::Reset();
        m_dir = fs::temp_directory_path() /
                ("skybounce_game_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 "_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "data");
    }
    void TearDown() override { fs::remove_all(m_dir);
        engine::Runtime::Reset();
    }

    // One launch on the test's data directory.
    Launched Launch(const std::string& args) {
        const std::string cmd = std::string(SKYBOUNCE_BINARY) + " --headless --data-dir " + (m_dir / "data").string() +
                                " --log " + (m_dir / "log.txt").string() + " --summary " +
                                (m_dir / "summary.json").string() + " " + args + " 2>/dev/null";
        fs::remove(m_dir / "summary.json");
        Launched r;
        const int raw = std::system(cmd.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.log = ReadFile(m_dir / "log.txt");
        sbtest::CheckChildLog(r.log);
        const std::string summary = ReadFile(m_dir / "summary.json");
        if (!summary.empty()) r.summary = nlohmann::json::parse(summary);
        return r;
    }
    fs::path Script(const std::string& name, const std::string& text) {
        std::ofstream(m_dir / name) << text;
        return m_dir / name;
    }

    fs::path m_dir;
};

TEST_F(GameRunTest, AnUntouchedRunWaitsForThePlayer) {
    Launched r = Launch("--frames 36000");  // ten minutes
    ASSERT_EQ(r.status, 0) << r.log;
    const auto& s = r.summary;
    EXPECT_EQ(s["sceneLoads"], 1);
    EXPECT_EQ(s["ballActive"], true);
    EXPECT_EQ(s["firstTouch"], false);
    EXPECT_EQ(s["continueUsed"], false);
    EXPECT_EQ(r.log.find("LevelFailed"), std::string::npos);
    EXPECT_EQ(s["level"], 0);
    std::ifstream shipped(fs::path(SKYBOUNCE_ASSETS_DIR) / "GameConfiguration.json");
    EXPECT_EQ(s["movement"], nlohmann::json::parse(shipped)["MovementXData"]["Movement"]);  // the authored variant
    EXPECT_EQ(s["platforms"], 20);
    // The view shows part of them, all plain at level 0, and no level line yet.
    const auto& seen = s["inView"];
    EXPECT_GE(seen["plain"].size(), 4u);
    EXPECT_LT(seen["plain"].size(), 20u);
    for (float y : seen["plain"]) EXPECT_TRUE(y >= 0 && y <= 1) << y;
    EXPECT_TRUE(seen["moving"].empty());
    EXPECT_TRUE(seen["cracked"].empty());
    EXPECT_TRUE(seen["levelLines"].empty());
    EXPECT_FALSE(s["prefs"].contains("BestDistance"));
    EXPECT_EQ(s["prefs"]["sound on"], 1);
    EXPECT_EQ(s["prefs"]["player prefs initialized"], 1);
}

TEST_F(GameRunTest, TheSummaryShowsTheFirstLevelLineInViewJustBeforeTheBallCrossesIt) {
    Launched whole = Launch("--autoplay --frames 3000");
    ASSERT_EQ(whole.status, 0) << whole.log;
    const auto& levelAt = whole.summary["runs"][0]["levelAt"];
    ASSERT_FALSE(levelAt.empty()) << "the autopilot completes a level in 50 s";
    fs::remove_all(m_dir / "data");
    fs::create_directories(m_dir / "data");
    Launched before = Launch("--autoplay --frames " + std::to_string(int(levelAt[0].get<double>() * 60) - 10));
    ASSERT_EQ(before.status, 0) << before.log;
    const auto& lines = before.summary["inView"]["levelLines"];
    ASSERT_EQ(lines.size(), 1u) << before.summary["inView"];
    EXPECT_GT(lines[0], 0);
    EXPECT_LT(lines[0], 1);
}

TEST_F(GameRunTest, ARunLostByDraggingOffReloadsAndTheNextRunWaits) {
    // The fall at about 3.75 s, the countdown runs out, the next run loads at
    // about 6.8 s and is left alone for 30 s.
    const fs::path script = Script("drag.txt", testinput::DragOffScript(3.5));
    Launched r = Launch("--frames " + std::to_string(int((6.8 + 30) * 60)) + " --input " + script.string());
    ASSERT_EQ(r.status, 0) << r.log;
    const auto& s = r.summary;
    EXPECT_EQ(s["sceneLoads"], 2);
    EXPECT_EQ(s["ballActive"], true);
    EXPECT_EQ(s["firstTouch"], false);
    EXPECT_EQ(s["continueUsed"], false);
    // The first run's offer ran out: offered, not taken.
    EXPECT_EQ(s["runs"][0]["continueOffered"], true);
    EXPECT_EQ(s["runs"][0]["continueTaken"], false);
    EXPECT_EQ(s["level"], 0);
    EXPECT_EQ(s["platforms"], 20);
    EXPECT_GT(s["prefs"].value("BestDistance", 0.0), 0);
    EXPECT_EQ(s["prefs"].value("TotalAttempts", 0), 1);  // the one failed attempt
}

TEST_F(GameRunTest, TheGearOpensTheSettingsAsSoonAsNothingCoversIt) {
    // The gear and, once the panel is open, the sound toggle, on the default screen.
    auto taps = [](double gear, double toggle) {
        char text[128];
        std::snprintf(text, sizeof text, "%.3f down 980 1790\n%.3f up\n%.3f down 380 1790\n%.3f up\n", gear,
                      gear + 0.05, toggle, toggle + 0.05);
        return std::string(text);
    };
    // Under the splash, which covers the screen until it is finished, nothing is taken.
    Launched covered = Launch("--frames 120 --input " + Script("covered.txt", taps(0.5, 1.2)).string());
    ASSERT_EQ(covered.status, 0) << covered.log;
    EXPECT_EQ(covered.summary["prefs"]["sound on"], 1);
    EXPECT_EQ(covered.summary["firstTouch"], false);

    // First run: 0.1 s after the splash lets input through (3.375 s). Then the
    // run is lost and the next one loads.
    const std::string first = taps(3.475, 4.2) + testinput::DragOffScript(5.0);
    Launched one = Launch("--frames 600 --input " + Script("one.txt", first).string());
    ASSERT_EQ(one.status, 0) << one.log;
    EXPECT_EQ(one.summary["prefs"]["sound on"], 0);
    ASSERT_EQ(one.summary["sceneLoads"], 2);
    const size_t second = one.log.find("LevelStarted", one.log.find("LevelStarted") + 1);
    ASSERT_NE(second, std::string::npos) << one.log;
    const double loaded = std::stod(one.log.substr(one.log.rfind('[', second) + 1));

    // Second run, from scratch again: 0.1 s after its fade-in (0.4 s) has ended.
    fs::remove_all(m_dir / "data");
    fs::create_directories(m_dir / "data");
    const std::string both = first + taps(loaded + 0.5, loaded + 1.2);
    Launched two = Launch("--frames " + std::to_string(int((loaded + 2) * 60)) + " --input " +
                          Script("two.txt", both).string());
    ASSERT_EQ(two.status, 0) << two.log;
    EXPECT_EQ(two.summary["sceneLoads"], 2);
    EXPECT_EQ(two.summary["prefs"]["sound on"], 1);
}

TEST_F(GameRunTest, PressInTheTopBandDoesNotStartTheRun) {
    const fs::path script = Script("top.txt",
                                   "3.5 down 540 1700\n"
                                   "3.55 up\n"
                                   "3.7 down 540 400\n");
    Launched before = Launch("--frames 219 --input " + script.string());  // up to 3.65 s
    ASSERT_EQ(before.status, 0);
    EXPECT_EQ(before.summary["firstTouch"], false);
    Launched after = Launch("--frames 230 --input " + script.string());
    EXPECT_EQ(after.summary["firstTouch"], true);
}

TEST_F(GameRunTest, BestValuesOutliveLaunches) {
    Launched climb = Launch("--autoplay --frames 3600 --seed 3");
    ASSERT_EQ(climb.status, 0);
    const int bestLevel = climb.summary["prefs"].value("BestLevel", 0);
    EXPECT_GE(bestLevel, 3);
    EXPECT_EQ(climb.summary["level"], bestLevel);
    EXPECT_EQ(climb.summary["ballActive"], true);
    EXPECT_FALSE(climb.summary["prefs"].contains("BestDistance"));  // it never fell

    // The next launch only falls: a best distance appears, the best level stays.
    Launched fall = Launch("--frames 450 --input " + Script("drag.txt", testinput::DragOffScript(3.5)).string());
    EXPECT_EQ(fall.summary["prefs"].value("BestLevel", 0), bestLevel);
    EXPECT_GT(fall.summary["prefs"].value("BestDistance", 0.0), 0);
    EXPECT_EQ(fall.summary["level"], 0);
    EXPECT_EQ(fall.summary["prefs"]["GameLaunchCount"], 2);
}

TEST_F(GameRunTest, ContinueAfterARewardedVideo) {
    // The first fall's offer stands from about 3.75 s; the continue button is
    // in the middle of the screen. The simulated viewer lets the video run out.
    const fs::path tap = Script("continue.txt", testinput::DragOffScript(3.5) + "4.3 down 540 1040\n4.35 up\n");
    const fs::path shortVideo = Script("short.json", R"({ "simulateUser": "watch", "simulateAfter": 0.2,
        "mediation": { "videoLength": 1.0, "loadDelay": 0.2 } })");
    Launched revived = Launch("--frames 420 --input " + tap.string() + " --ads " + shortVideo.string());
    ASSERT_EQ(revived.status, 0) << revived.log;
    EXPECT_EQ(revived.summary["continueUsed"], true);
    EXPECT_EQ(revived.summary["continueTaken"], true);
    EXPECT_EQ(revived.summary["runs"][0]["continueOffered"], true);
    EXPECT_EQ(revived.summary["runs"][0]["continueTaken"], true);
    EXPECT_EQ(revived.summary["ballActive"], true);
    EXPECT_EQ(revived.summary["sceneLoads"], 1);
    EXPECT_EQ(revived.summary["prefs"].value("TotalVideosWatched", 0), 1);

    // A video longer than the countdown still revives: the game stands still
    // behind a full-screen ad, so the countdown waits for it.
    const fs::path longVideo = Script("long.json", R"({ "simulateUser": "watch", "simulateAfter": 0.2,
        "mediation": { "videoLength": 4.0, "loadDelay": 0.2 } })");
    Launched late = Launch("--frames 640 --input " + tap.string() + " --ads " + longVideo.string());
    ASSERT_EQ(late.status, 0) << late.log;
    EXPECT_NE(late.log.find("Finished Showing RewardVideo"), std::string::npos);
    EXPECT_EQ(late.summary["sceneLoads"], 1);
    EXPECT_EQ(late.summary["continueUsed"], true);
    EXPECT_EQ(late.summary["ballActive"], true);
}

// The shipped settings carry a test id for the fallback video network, so both
// networks start on a normal launch without an error line.
TEST_F(GameRunTest, ShippedSettingsStartBothAdNetworks) {
    Launched run = Launch("--frames 120");
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_NE(run.log.find("RewardedVideoSdk: initialised for game 1234567"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Initialize refused"), std::string::npos) << run.log;
}

TEST_F(GameRunTest, BadConfigurationStopsTheGameWithTheFileAndField) {
    sbtest::ExpectLogged refused("Error: The game cannot start: " + (m_dir / "assets" / "GameConfiguration.json").string() + ": ");
    fs::create_directories(m_dir / "assets");
    for (const char* asset : {"SplashScreenManager.json", "GameSettings.json", "SDKVersions.json", "ads.json"})
        if (fs::exists(fs::path(SKYBOUNCE_ASSETS_DIR) / asset))
            fs::copy_file(fs::path(SKYBOUNCE_ASSETS_DIR) / asset, m_dir / "assets" / asset);
    const std::string args = "--frames 10 --assets " + (m_dir / "assets").string();

    Launched missing = Launch(args);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.log.find("GameConfiguration.json: file not found"), std::string::npos) << missing.log;
    EXPECT_TRUE(missing.summary.is_null());

    std::ifstream in(fs::path(SKYBOUNCE_ASSETS_DIR) / "GameConfiguration.json");
    nlohmann::json config = nlohmann::json::parse(in);
    config["diamondID"] = config["platformID"];
    std::ofstream(m_dir / "assets" / "GameConfiguration.json") << config.dump(2);
    Launched shared = Launch(args);
    EXPECT_EQ(shared.status, 1);
    EXPECT_NE(shared.log.find("field 'diamondID'"), std::string::npos) << shared.log;

    config = nlohmann::json::parse(std::ifstream(fs::path(SKYBOUNCE_ASSETS_DIR) / "GameConfiguration.json"));
    config["platformsPerLevel"] = nlohmann::json::array();
    std::ofstream(m_dir / "assets" / "GameConfiguration.json", std::ios::trunc) << config.dump(2);
    Launched empty = Launch(args);
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.log.find("field 'platformsPerLevel' is empty"), std::string::npos) << empty.log;
}

}  // namespace
