// Servers that never finish: answers that trickle in, headers without end, a
// collector that takes the posts and never answers, and requests still under
// way when the run ends. Every request ends by its deadline, the game's time
// and memory stay bounded, and nothing of a request runs after the last frame.
#include "tests/faults/faults_fixture.h"

namespace faults {
namespace {

constexpr long kFrames = 700;
constexpr auto kDeadline = 1500ms;
constexpr long kRssSlackKb = 64 * 1024;

// The game time stamped on the first log line containing `text`, or -1.
double TimeOf(const std::string& log, const std::string& text) {
    size_t at = log.find(text);
    if (at == std::string::npos) return -1;
    size_t start = log.rfind('[', at);
    return start == std::string::npos ? -1 : std::stod(log.substr(start + 1));
}

// A data directory whose remote sources file sets the deadline of both services.
void WithDeadline(const fs::path& data) {
    WriteFile(data / "remote_sources.json",
              "{\"deadlineMs\": " + std::to_string(kDeadline.count()) + ", \"readTimeoutMs\": 3000}");
}

GameRun Reference(const fs::path& dir, const fs::path& data, long frames, std::vector<std::string> extra = {}) {
    CopyTree(SeededData(), data);
    extra.insert(extra.end(), {"--frames", std::to_string(frames), "--remote-settings", "none", "--remote-config", "none"});
    GameRun run = RunGame(dir, data, extra);
    EXPECT_TRUE(RanToTheEnd(run, frames));
    return run;
}

struct HostileCase {
    const char* name;
    std::string answer;
    TrickleServer::Pace pace;
    std::string why;  // after "failed (<url>): "
};

const HostileCase kCases[] = {
    {"a valid answer at one byte a second",
     "HTTP/1.1 200 OK\r\nContent-Length: 24\r\nConnection: close\r\n\r\n{\"InputType\": \"Damping\"}",
     {1, 1000ms},
     "no whole answer within 1500 ms"},
    {"headers at one byte a second that never end", "HTTP/1.1 200 OK\r\nX-Filler: ", {1, 1000ms, true, 1},
     "no whole answer within 1500 ms"},
    {"response headers without end", "HTTP/1.1 200 OK\r\nX-Filler: 0123456789abcdef\r\n", {65536, 0ms, true, 28},
     "the answer's status line and headers are larger than 65536 bytes"},
};

TEST(HostileServer, EveryRequestEndsByItsDeadline) {
    // The remote config's server is the one that misbehaves, or there is none.
    sbtest::ExpectLogged noServer(sbtest::k_NoRemoteServer, sbtest::ExpectLogged::AnyNumber);
    const fs::path dir = ScratchDir(), data = dir / "data";
    const GameRun reference = Reference(dir, data, kFrames);

    for (const HostileCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TrickleServer server(c.answer, c.pace);
        const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
        CopyTree(SeededData(), data);
        WithDeadline(data);

        GameRun run = RunGame(dir, data,
                              {"--frames", std::to_string(kFrames), "--remote-settings", url + "/settings",
                               "--remote-config", url + "/config"},
                              {}, 60s);
        ASSERT_TRUE(RanToTheEnd(run, kFrames));
        EXPECT_GE(server.requests(), 2) << "both services asked the server";
        const std::string settingsLine = "Warning: RemoteSettings: update failed (" + url + "/settings): " + c.why;
        const std::string configLine = "Warning: RemoteConfig: fetch failed (" + url + "/config): " + c.why;
        ASSERT_TRUE(LogHas(run.log, settingsLine));
        ASSERT_TRUE(LogHas(run.log, configLine));

        // Each request ends within its deadline and a second, in game time and on the wall clock.
        const double limit = std::chrono::duration<double>(kDeadline + 1s).count();
        EXPECT_LE(TimeOf(run.log, settingsLine) - TimeOf(run.log, "Remote settings from"), limit);
        EXPECT_LE(TimeOf(run.log, configLine) - TimeOf(run.log, "Firebase-Fetch: Fetching data..."), limit);
        // Headless, the requests (the remote settings ask again after a failure) run one after the other.
        const auto requests = long(Count(run.log, "Warning: RemoteSettings: update failed") +
                                   Count(run.log, "Warning: RemoteConfig: fetch failed"));
        EXPECT_LE(run.exit.wall, reference.exit.wall + requests * (kDeadline + 1s)) << requests << " requests";
        EXPECT_LE(run.exit.maxRssKb, reference.exit.maxRssKb + kRssSlackKb);
    }
    fs::remove_all(dir);
}

TEST(HostileServer, ACollectorThatNeverAnswersDoesNotHoldTheExit) {
    // The remote config's server is the one that misbehaves, or there is none.
    sbtest::ExpectLogged noServer(sbtest::k_NoRemoteServer, sbtest::ExpectLogged::AnyNumber);
    const fs::path dir = ScratchDir(), data = dir / "data", assets = dir / "assets";
    constexpr long frames = 300;
    const GameRun reference = Reference(dir, data, frames);

    TrickleServer collector("HTTP/1.1 200 OK\r\nX-Filler: ", {1, 200ms, true, 1});
    CopyTree(SKYBOUNCE_ASSETS_DIR, assets);
    auto settings = nlohmann::json::parse(ReadFile(assets / "GameSettings.json"));
    settings["Analytics"]["CollectorUrl"] = "http://127.0.0.1:" + std::to_string(collector.port()) + "/collect";
    WriteFile(assets / "GameSettings.json", settings.dump(2));
    CopyTree(SeededData(), data);

    GameRun run = RunGame(dir, data,
                          {"--frames", std::to_string(frames), "--assets", assets.string(), "--remote-settings",
                           "none", "--remote-config", "none"},
                          {}, 60s);
    ASSERT_TRUE(RanToTheEnd(run, frames));
    EXPECT_GE(collector.requests(), 1);
    EXPECT_TRUE(LogHas(run.log, "lines not delivered to http://127.0.0.1:"));
    // A post under way at the stop ends by its timeout (2 s), and so does the last flush.
    EXPECT_LE(run.exit.wall, reference.exit.wall + 2 * (2s + 1s));
    EXPECT_GT(Count(ReadFile(data / "analytics" / "events.jsonl"), "\n"), 0u) << "what was not sent is in the journal";
    fs::remove_all(dir);
}

TEST(HostileServer, RequestsUnderWayAtTheEndAreDroppedAndNothingRunsAfterTheLastFrame) {
    const fs::path dir = ScratchDir(), data = dir / "data";
    // The remote settings ask at once and get their answer 0.1 s later: past the third frame.
    constexpr long frames = 3;
    const GameRun reference = Reference(dir, data, frames);

    HangingServer server(5s);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
    CopyTree(SeededData(), data);
    GameRun run = RunGame(dir, data,
                          {"--frames", std::to_string(frames), "--remote-settings", url + "/settings",
                           "--remote-config", url + "/config"});
    ASSERT_TRUE(RanToTheEnd(run, frames));
    EXPECT_EQ(server.requests(), 0) << "a request whose hand-over was still ahead is not made";
    EXPECT_EQ(run.log.find("RemoteSettings: update failed"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("OnRemote_SettingsUpdate"), std::string::npos) << run.log;
    EXPECT_LE(run.exit.wall, reference.exit.wall + 1s);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace faults
