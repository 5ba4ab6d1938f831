// Remote settings and remote config from a loopback server that refuses, hangs
// past the read timeout or answers garbage: each failure is one clear line
// naming the source and why, the start-up wait goes on (no timeout) while the
// remote settings are asked again, the remote-config cache keeps what it had,
// and the game plays its frames.
#include "tests/faults/faults_fixture.h"

namespace faults {
namespace {

// Past the 10 s start-up wait of the remote settings.
constexpr long kFrames = 700;

std::string Http(const std::string& status, const std::string& body, const std::string& length = "") {
    return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
           (length.empty() ? std::to_string(body.size()) : length) + "\r\nConnection: close\r\n\r\n" + body;
}

enum class Server { Refuses, Hangs, Answers };

struct ServerCase {
    const char* name;
    Server server;
    std::string answer;  // raw bytes, for Answers
    // Why each fetch failed, after "... failed (<url>): "; empty when the answer was taken.
    std::string why;
    std::vector<std::string> logged = {};  // more log texts; "{url}" is the server's address
    bool forges = false;                   // the answer holds a text that would start a log line of its own
};

const ServerCase kCases[] = {
    {"closed port", Server::Refuses, "", "no answer from {url}/{service} (Connection)"},
    {"hangs past the timeout", Server::Hangs, "", "no answer from {url}/{service} (Read)"},
    {"closes without a word", Server::Answers, "", "no answer from {url}/{service} (Read)"},
    {"speaks no HTTP", Server::Answers, "hello, this is not HTTP\r\n\r\n", "no answer from {url}/{service} (Read)"},
    {"answer cut off", Server::Answers, Http("200 OK", "{\"InputType\": \"Damping\"", "1000"),
     "no answer from {url}/{service} (Read)"},
    {"server error", Server::Answers, Http("500 Internal Server Error", "{}"), "HTTP 500 from {url}/{service}"},
    {"a web page", Server::Answers, Http("200 OK", "<html>oops</html>"),
     "malformed JSON: [json.exception.parse_error.101] parse error at line 1, column 1"},
    {"JSON cut short", Server::Answers, Http("200 OK", "{\"InputType\": \"Dam"),
     "malformed JSON: [json.exception.parse_error.101] parse error at line 1, column 19"},
    {"bytes that are no text", Server::Answers, Http("200 OK", std::string("\0\xff\xfe\x01{\"a\x80", 8)),
     "malformed JSON: [json.exception.parse_error.101]"},
    {"a list", Server::Answers, Http("200 OK", "[1,2,3]"), "the answer is a JSON array, not an object"},
    {"too large", Server::Answers, Http("200 OK", std::string(2 << 20, ' ')),
     "the answer is larger than 1048576 bytes"},
    {"values of the wrong types", Server::Answers,
     Http("200 OK", "{\"InputType\": {\"x\": 1}, \"IsBannerEnabled\": \"maybe\", \"Z\": []}"), "",
     {"Warning: RemoteSettings: 2 values that are not a bool, number or string were left out ({url}/settings)",
      "Warning: RemoteSettings: \"IsBannerEnabled\" is not a bool; the default applies",
      "Warning: RemoteConfig: 2 values that are not a bool, number or string were left out ({url}/config)"}},
    {"values that would forge log lines", Server::Answers,
     Http("200 OK", "{\"InputType\": \"a\\r\\nError: fake log line\", \"ConfigVersion\": \"\\u001b[2J\\\\\"}"), "",
     {"Log: Firebase-Fetch-Refrect: InputType = a\\r\\nError: fake log line\n",
      "Log: Firebase-Fetch-Refrect: ConfigVersion = \\x1B[2J\\\\\n"},
     true},
};

std::string Expand(std::string text, const std::string& url, const std::string& service) {
    for (auto [key, value] : {std::pair<std::string, std::string>{"{url}", url}, {"{service}", service}})
        for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    return text;
}

TEST(MisbehavingRemoteServer, EachIsAClearLineAndTheGamePlaysOn) {
    // The remote config's server is the one that misbehaves, or there is none.
    sbtest::ExpectLogged noServer(sbtest::k_NoRemoteServer, sbtest::ExpectLogged::AnyNumber);
    const fs::path dir = ScratchDir(), data = dir / "data";
    const auto seededCache = nlohmann::json::parse(ReadFile(SeededData() / "remote_config_cache.json"));

    for (const ServerCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ClosedPort> closed;
        std::unique_ptr<HangingServer> hanging;
        std::unique_ptr<RawServer> raw;
        int port = 0;
        switch (c.server) {
            case Server::Refuses: port = (closed = std::make_unique<ClosedPort>())->port(); break;
            // Longer than the 3 s read timeout of the remote sources.
            case Server::Hangs: port = (hanging = std::make_unique<HangingServer>(5s))->port(); break;
            case Server::Answers: port = (raw = std::make_unique<RawServer>(c.answer))->port(); break;
        }
        const std::string url = "http://127.0.0.1:" + std::to_string(port);
        CopyTree(SeededData(), data);

        GameRun run = RunGame(dir, data,
                              {"--frames", std::to_string(kFrames), "--remote-settings", url + "/settings",
                               "--remote-config", url + "/config"});
        ASSERT_TRUE(RanToTheEnd(run, kFrames));
        if (!c.why.empty()) {
            EXPECT_TRUE(LogHas(run.log, Expand("Warning: RemoteSettings: update failed (" + url + "/settings): " + c.why,
                                               url, "settings")));
            EXPECT_TRUE(LogHas(run.log, Expand("Warning: RemoteConfig: fetch failed (" + url + "/config): " + c.why,
                                               url, "config")));
            EXPECT_FALSE(LogHas(run.log, "Log: onRemoteSettingsTimeout()"));
            EXPECT_TRUE(LogHas(run.log, "Log: RemoteSettings: asking the server again in 5 s"));
            const auto cache = nlohmann::json::parse(ReadFile(data / "remote_config_cache.json"), nullptr, false);
            ASSERT_TRUE(cache.is_object());
            EXPECT_EQ(cache["active"], seededCache["active"]) << "the values fetched before are kept";
            EXPECT_EQ(cache["lastFetchStatus"], "failure");
        }
        for (const std::string& text : c.logged) EXPECT_TRUE(LogHas(run.log, Expand(text, url, "")));
        if (c.forges) EXPECT_EQ(run.log.find("\nError: fake log line"), std::string::npos) << run.log;
        // Ads start once an answer from the server made the remote settings ready.
        EXPECT_EQ(LogHas(run.log, "AdsManager : OnUnityRemotConfigUpdated RemoteConfig Ready"), c.why.empty());
        if (raw) {
            EXPECT_GE(raw->requests(), 2) << "both services asked the server";
        }
        if (hanging) {
            EXPECT_GE(hanging->requests(), 2) << "both services asked the server";
        }
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace faults
