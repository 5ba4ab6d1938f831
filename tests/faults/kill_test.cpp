// The game killed (SIGKILL) at random moments of play and right at its saves,
// fifty times on one data directory: the store always opens, keeps everything
// it held before, the best values and the diamonds never go back, and whatever
// the log had already reported as stored is there.
#include <sys/stat.h>

#include <algorithm>
#include <random>
#include <regex>
#include <set>

#include "tests/faults/faults_fixture.h"

namespace faults {
namespace {

constexpr int kKills = 50;

// Keys whose values only ever grow; every other stored key keeps its value.
const std::set<std::string> kGrowing = {"BestDistance", "BestLevel", "Diamonds", "GameLaunchCount", "TotalAttempts",
                                        "TotalVideosWatched"};

// Sideways moves of a held press, wandering at random: the ball climbs a while and falls at
// differing heights (new best distances now and then).
std::string SteeringScript(std::mt19937& rng) {
    std::uniform_real_distribution<float> step(-300, 300);
    std::ostringstream s;
    s << "3.5 down 540 400\n";
    float x = 540;
    for (int i = 1; i <= 3000; ++i) {
        x = std::clamp(x + step(rng), 10.f, 1070.f);
        s << 3.5 + 0.2 * i << " move " << int(x) << " 400\n";
    }
    return s.str();
}

struct timespec MTime(const fs::path& p) {
    struct stat st {};
    if (stat(p.c_str(), &st) != 0) return {};
    return st.st_mtim;
}

bool operator!=(const timespec& a, const timespec& b) { return a.tv_sec != b.tv_sec || a.tv_nsec != b.tv_nsec; }

enum class Moment { AtRandom, AfterReportedSave, DuringStoreWrite };

const char* Name(Moment m) {
    switch (m) {
        case Moment::AtRandom: return "at a random moment";
        case Moment::AfterReportedSave: return "right after the log reported a level result";
        case Moment::DuringStoreWrite: return "as the store's write-ahead log changed";
    }
    return "";
}

// Waits for the moment to kill; false when it did not come before `limit`.
bool WaitForMoment(Moment moment, const fs::path& log, const fs::path& wal, size_t logAt,
                   std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    const timespec walBefore = MTime(wal);
    while (std::chrono::steady_clock::now() < end) {
        if (moment == Moment::DuringStoreWrite && MTime(wal) != walBefore) return true;
        if (moment == Moment::AfterReportedSave) {
            const std::string text = ReadFile(log);
            const std::string fresh = text.size() > logAt ? text.substr(logAt) : std::string();
            if (fresh.find("LevelCompleted LevelId") != std::string::npos ||
                fresh.find("LevelFailed LevelId") != std::string::npos)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

TEST(KilledRuns, FiftyKillsDuringPlayAndSavesLoseNothing) {
    const fs::path dir = ScratchDir(), data = dir / "data";
    const fs::path wal = data / "prefs.sqlite-wal";
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> delayMs(50, 2000);
    const std::regex completed("LevelCompleted LevelId (\\d+)"), launch("GameLaunch: (\\d+)");

    // `prefs dump` needs a store; a kill may come before the first launch made one.
    auto dump = [&] {
        if (fs::exists(data / "prefs.sqlite")) return DumpPrefs(data, dir);
        Dump none;
        none.exit.code = 0;
        return none;
    };
    Dump before = dump();
    int atSaves = 0;

    for (int kill = 0; kill < kKills; ++kill) {
        const Moment moment = static_cast<Moment>(kill % 3);
        const bool autoplay = kill % 2 == 0;
        const fs::path log = dir / ("log_" + std::to_string(kill) + ".txt");
        std::vector<std::string> cmd = {SKYBOUNCE_BINARY, "--headless", "--frames", "1000000000",
                                        "--seed", std::to_string(kill + 1), "--data-dir", data.string(),
                                        "--log", log.string()};
        if (autoplay) {
            cmd.push_back("--autoplay");
        } else {
            WriteFile(dir / "steer.txt", SteeringScript(rng));
            cmd.insert(cmd.end(), {"--input", (dir / "steer.txt").string()});
        }
        const auto delay = std::chrono::milliseconds(delayMs(rng));
        SCOPED_TRACE("kill " + std::to_string(kill) + " " + Name(moment) + " after " + std::to_string(delay.count()) +
                     " ms, " + (autoplay ? "autoplay" : "steering script"));

        const pid_t pid = Spawn(cmd, dir / "stderr.txt");
        std::this_thread::sleep_for(delay);
        if (moment != Moment::AtRandom &&
            WaitForMoment(moment, log, wal, ReadFile(log).size(), 2000ms))
            ++atSaves;
        ::kill(pid, SIGKILL);
        const Exit killed = WaitFor(pid, 10s);
        ASSERT_TRUE(killed.signaled && killed.signal == SIGKILL)
            << "the run ended by itself (exit " << killed.code << ")\n" << ReadFile(dir / "stderr.txt");

        Dump after = dump();
        ASSERT_EQ(after.exit.code, 0) << after.err;
        ASSERT_EQ(MovedAside(data), std::vector<std::string>{}) << "the store was moved aside\n" << after.err;
        for (const auto& [key, value] : before.entries) {
            ASSERT_TRUE(after.Has(key)) << key << " was lost";
            if (kGrowing.count(key)) {
                EXPECT_GE(after.Number(key), before.Number(key)) << key << " went back";
            } else {
                EXPECT_EQ(after.entries[key], value) << key;
            }
        }

        // What the log reported had been stored before it said so.
        const std::string text = ReadFile(log);
        sbtest::CheckChildLog(text);
        EXPECT_EQ(text.find("PreferenceStore:"), std::string::npos) << text;
        EXPECT_EQ(text.find("RemoteConfig: ignoring"), std::string::npos) << text;
        for (std::sregex_iterator m(text.begin(), text.end(), completed), none; m != none; ++m)
            EXPECT_GE(after.Number("BestLevel"), std::stod((*m)[1])) << "a completed level was not kept";
        std::smatch launched;
        if (std::regex_search(text, launched, launch)) {
            EXPECT_GE(after.Number("GameLaunchCount"), std::stod(launched[1]));
        }
        EXPECT_GE(after.Number("TotalAttempts"),
                  before.Number("TotalAttempts") + double(Count(text, "LevelFailed LevelId")))
            << "a failed attempt was not kept";

        if (::testing::Test::HasFailure()) break;
        before = std::move(after);
    }

    // The kills hit every kind of stored progress, and many landed at a save.
    for (const char* key : {"BestDistance", "BestLevel", "Diamonds", "TotalAttempts"})
        EXPECT_GT(before.Number(key), 0) << key;
    EXPECT_GE(before.Number("GameLaunchCount"), kKills / 2);
    EXPECT_GE(atSaves, kKills / 4);

    // And the game still plays on the data directory it was killed on.
    GameRun last = RunGame(dir, data, {"--frames", "300", "--autoplay"});
    ASSERT_TRUE(RanToTheEnd(last, 300));
    EXPECT_EQ(last.log.find("PreferenceStore:"), std::string::npos) << last.log;
    EXPECT_GE(last.summary["prefs"].value("Diamonds", 0), before.Number("Diamonds"));
    EXPECT_GE(last.summary["prefs"].value("BestDistance", 0.0), before.Number("BestDistance"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace faults
