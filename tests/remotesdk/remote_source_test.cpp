/*
 * Checks how the program finds its remote settings and config, and how it reads them. Loading
 * picks a sources file, from the data directory or else from the assets, and turns its entries
 * into sources that are a server, a file or none. Fetching a source gives a body, which the
 * payload parser turns into typed values or refuses as a whole. Bad entries are logged and fall
 * back one by one, so the tests check both the outcome and the number of errors. The calendar's
 * simulated and real clocks are tested here as well.
 */
#include "platform/desktop/remote_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>

#include "loopback_server.h"
#include "platform/desktop/calendar.h"
#include "tests/expect_log.h"

namespace {

using engine::sdk::Calendar;
using engine::sdk::ParsePayload;
using engine::sdk::RemoteSource;
using engine::sdk::RemoteSources;
using Kind = RemoteSource::Kind;
using remotesdk_test::LogCapture;
using remotesdk_test::TempDir;
using remotesdk_test::WriteFile;

TEST(Calendar, SimulatedTimeIsTheFixedStartPlusGameTime) {
    Calendar calendar;
    double gameTime = 0;
    // The callback holds gameTime by reference, so changing the variable moves the clock without
    // setting it up again.
    calendar.UseSimulated(Calendar::DefaultStart(), [&] { return gameTime; });
    EXPECT_EQ(Calendar::Format(calendar.Now()), "2026-01-01T00:00:00Z");
    // 3661.4 s is 1 h, 1 min and 1.4 s: the formatted text drops the fraction, while the
    // milliseconds keep it as 3661400.
    gameTime = 3661.4;
    EXPECT_EQ(Calendar::Format(calendar.Now()), "2026-01-01T01:01:01Z");
    EXPECT_EQ(Calendar::ToMillis(calendar.Now()) - Calendar::ToMillis(Calendar::DefaultStart()), 3661400);
    calendar.UseRealClock();
    // A loose bound, 3650 days before the simulated start and so early January 2016, because the
    // real date differs from run to run.
    EXPECT_GT(calendar.Now(), Calendar::DefaultStart() - std::chrono::hours(24 * 3650));
    EXPECT_FALSE(calendar.IsSimulated());
}

TEST(RemoteSource, ParsesTheThreeKinds) {
    struct Case {
        const char* text;
        Kind kind;
        std::string host;
        int port;
        std::string path;
    };
    const Case cases[] = {
        {"none", Kind::None, "", 80, "/"},
        {"http://127.0.0.1:8080/remote?v=1", Kind::Http, "127.0.0.1", 8080, "/remote?v=1"},
        {"http://config.example", Kind::Http, "config.example", 80, "/"},
        {"http://[::1]:9000/x#frag", Kind::Http, "::1", 9000, "/x"},
        {"http://h?x=1", Kind::Http, "h", 80, "/?x=1"},
        {"answers/settings.json", Kind::File, "", 80, "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto source = RemoteSource::Parse(c.text, "/base");
        // Must be an ASSERT, as the lines below dereference the optional.
        ASSERT_TRUE(source.has_value());
        EXPECT_EQ(source->kind, c.kind);
        if (c.kind == Kind::Http) {
            EXPECT_EQ(source->host, c.host);
            EXPECT_EQ(source->port, c.port);
            EXPECT_EQ(source->path, c.path);
        }
    }
    // A relative file is joined to the base directory given to Parse, while an absolute one
    // ignores it.
    EXPECT_EQ(RemoteSource::Parse("answers/settings.json", "/base")->file, "/base/answers/settings.json");
    EXPECT_EQ(RemoteSource::Parse("/abs/settings.json", "/base")->file, "/abs/settings.json");
    EXPECT_EQ(RemoteSource::Parse("http://h:81/p")->ToString(), "http://h:81/p");
}

TEST(RemoteSource, RefusesTextThatNamesNoUsableSource) {
    // Ports must lie in 1 to 65535 and be digits to the end, so 0, 70000 and 8x fail. Spaces and
    // line breaks are refused because they would split the request line of an HTTP request.
    const char* cases[] = {"",           "https://secure.example/", "ftp://x/y",      "http://",
                           "http://:80", "http://h:0/",             "http://h:70000", "http://h:8x",
                           "http://user:secret@h/", "https://user:secret@h/", "http://h/a b",  "http://h/a\r\nX-Injected: 1",
                           "http://h!/", "http://[::1/"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // Fresh for each text, so a non-empty message proves that this call wrote it.
        std::string error;
        EXPECT_FALSE(RemoteSource::Parse(text, {}, &error).has_value());
        EXPECT_FALSE(error.empty());
        // The message must not repeat a password from the address, since such messages can end up
        // in a log.
        EXPECT_EQ(error.find("secret"), std::string::npos);
    }
}

TEST(ParsePayload, KeepsScalarsAndLeavesOutTheRest) {
    auto payload = ParsePayload(
        R"({"b": true, "i": -7, "u": 18446744073709551615, "f": 2.5, "s": "x", "n": null, "a": [1], "o": {"k": 1}})");
    ASSERT_TRUE(payload.ok);
    // The null, the array and the object are skipped and counted without failing the payload.
    EXPECT_EQ(payload.skipped, 3);
    EXPECT_EQ(std::get<bool>(payload.values.at("b")), true);
    EXPECT_EQ(std::get<std::int64_t>(payload.values.at("i")), -7);
    // 18446744073709551615 is 2^64 - 1, beyond a signed 64-bit integer, so it is held as a double.
    EXPECT_TRUE(std::holds_alternative<double>(payload.values.at("u")));
    EXPECT_EQ(std::get<double>(payload.values.at("f")), 2.5);
    EXPECT_EQ(std::get<std::string>(payload.values.at("s")), "x");
    EXPECT_FALSE(payload.values.contains("n"));
}

TEST(ParsePayload, RefusesAnythingButAJsonObject) {
    // Besides broken or non-object JSON, two rows are invalid UTF-8: 0xFF never occurs in it, and
    // 0xC3 needs a continuation byte, which 0x28 is not.
    const char* cases[] = {"", "[1, 2]", "\"text\"", "{\"a\": tru", "{\"a\": 1} trailing", "\xff\xfe{}",
                           "{\"bad\": \"\xc3\x28\"}"};
    for (const char* body : cases) {
        SCOPED_TRACE(body);
        auto payload = ParsePayload(body);
        EXPECT_FALSE(payload.ok);
        // A failed parse hands over no partial values, even if some keys were read before the
        // error.
        EXPECT_TRUE(payload.values.empty());
        EXPECT_FALSE(payload.error.empty());
    }
    // 100000 open brackets test depth: the parser must come back with a refusal instead of running
    // out of stack.
    std::string deep(100000, '[');
    EXPECT_FALSE(ParsePayload("{\"a\": " + deep).ok);
}

TEST(RemoteSources, AFreshRunAnswersFromTheEmbeddedFiles) {
    TempDir data;
    // The data directory is empty, so the sources file in the assets is used.
    auto sources = RemoteSources::Load(data.Path());
    EXPECT_EQ(sources.origin, RemoteSources::DefaultAssetsDir() / "remote" / "sources.json");
    ASSERT_EQ(sources.remoteSettings.kind, Kind::File);
    ASSERT_EQ(sources.remoteConfig.kind, Kind::File);

    auto settings = ParsePayload(engine::sdk::FetchSource(sources.remoteSettings).body);
    ASSERT_TRUE(settings.ok);
    // Pins the number of keys in the shipped file, so adding or removing one there means changing
    // this count too.
    EXPECT_EQ(settings.values.size(), 12u);
    EXPECT_EQ(std::get<bool>(settings.values.at("IsDebugEnabled")), true);
    EXPECT_EQ(std::get<bool>(settings.values.at("IsVideosEnabled")), true);
    EXPECT_EQ(std::get<bool>(settings.values.at("IsAmazingEnabled")), false);
    EXPECT_EQ(std::get<bool>(settings.values.at("IsBannerEnabled")), false);
    EXPECT_EQ(std::get<std::int64_t>(settings.values.at("InterstitialGameOverCounter")), 5);
    EXPECT_EQ(std::get<std::int64_t>(settings.values.at("UnityIdAndroid")), 0);

    auto config = ParsePayload(engine::sdk::FetchSource(sources.remoteConfig).body);
    ASSERT_TRUE(config.ok);
    EXPECT_EQ(config.values.size(), 3u);
    EXPECT_EQ(std::get<std::string>(config.values.at("ConfigVersion")), "0.1");
    EXPECT_EQ(std::get<std::int64_t>(config.values.at("MaxContinueAmount")), 1);
    EXPECT_EQ(std::get<std::string>(config.values.at("InputType")), "Simple");
}

TEST(RemoteSources, TheDataDirectoryFileWinsAndBadEntriesKeepTheirDefault) {
    sbtest::ExpectLogged logged({"\"readTimeoutMs\" must be a whole number of milliseconds",
                                 "\"remoteConfig\" \"https://x/\": only http:// addresses"});
    LogCapture capture;
    TempDir data;
    // Mixes good and bad entries: 0 ms is below the smallest timeout of 1, and https is not
    // supported. Each bad entry keeps its default, the shipped config file and 3000 ms, while the
    // good ones beside it still apply.
    WriteFile(data.Path() / "remote_sources.json",
              R"({"remoteSettings": "http://127.0.0.1:5000/s", "remoteConfig": "https://x/",
                  "connectTimeoutMs": 250, "readTimeoutMs": 0})");
    auto sources = RemoteSources::Load(data.Path());
    EXPECT_EQ(sources.origin, data.Path() / "remote_sources.json");
    EXPECT_EQ(sources.remoteSettings.ToString(), "http://127.0.0.1:5000/s");
    EXPECT_EQ(sources.remoteConfig.file, RemoteSources::DefaultAssetsDir() / "remote" / "config.json");
    EXPECT_EQ(sources.remoteSettings.connectTimeout, std::chrono::milliseconds(250));
    EXPECT_EQ(sources.remoteSettings.readTimeout, std::chrono::milliseconds(3000));
    EXPECT_EQ(remotesdk_test::CountLog("Error: RemoteSources"), 2);

    // A relative path in this file is resolved against the data directory it lies in, not against
    // the assets.
    WriteFile(data.Path() / "remote_sources.json", R"({"remoteSettings": "mine.json", "remoteConfig": "none"})");
    sources = RemoteSources::Load(data.Path());
    EXPECT_EQ(sources.remoteSettings.file, data.Path() / "mine.json");
    EXPECT_EQ(sources.remoteConfig.kind, Kind::None);
}

// null is a value of the wrong type, not a key left out.
TEST(RemoteSources, ANullValueIsABadValueNotAnAbsentOne) {
    sbtest::ExpectLogged logged({"\"deadlineMs\" must be a whole number of milliseconds",
                                 "\"readTimeoutMs\" must be a whole number of milliseconds",
                                 "\"remoteSettings\" not a string"});
    LogCapture capture;
    TempDir data;
    // Three entries have the wrong type and give one error each; the valid connect timeout must
    // survive them.
    WriteFile(data.Path() / "remote_sources.json",
              R"({"remoteSettings": null, "deadlineMs": null, "readTimeoutMs": [1], "connectTimeoutMs": 250})");
    auto sources = RemoteSources::Load(data.Path());
    EXPECT_EQ(sources.remoteSettings.file, RemoteSources::DefaultAssetsDir() / "remote" / "settings.json");
    EXPECT_EQ(sources.remoteSettings.connectTimeout, std::chrono::milliseconds(250));
    EXPECT_EQ(remotesdk_test::CountLog("Error: RemoteSources"), 3);
    const std::string file = (data.Path() / "remote_sources.json").string();
    EXPECT_EQ(remotesdk_test::CountLog("Error: RemoteSources: " + file +
                                       ": \"deadlineMs\" must be a whole number of milliseconds from 1 to 600000"),
              1);
    EXPECT_EQ(remotesdk_test::CountLog("Error: RemoteSources: " + file + ": \"remoteSettings\" not a string"), 1);
}

TEST(RemoteSources, ACorruptDataFileFallsBackToTheShippedOne) {
    sbtest::ExpectLogged logged("Error: RemoteSources: ignoring");
    LogCapture capture;
    TempDir data;
    WriteFile(data.Path() / "remote_sources.json", "{\"remoteSettings\": ");
    auto sources = RemoteSources::Load(data.Path());
    EXPECT_EQ(sources.origin, RemoteSources::DefaultAssetsDir() / "remote" / "sources.json");
    // Counted before the second Load, which meets the same corrupt file again.
    EXPECT_EQ(remotesdk_test::CountLog("Error: RemoteSources: ignoring"), 1);

    // With no sources file in the assets either, origin stays empty, and the default path is still
    // formed under the given assets directory, although no file exists there.
    TempDir emptyAssets;
    sources = RemoteSources::Load(data.Path(), emptyAssets.Path());
    EXPECT_TRUE(sources.origin.empty());
    EXPECT_EQ(sources.remoteSettings.file, emptyAssets.Path() / "remote" / "settings.json");
}

TEST(RemoteSources, CommandLineOverridesKeepTheTimeouts) {
    sbtest::ExpectLogged logged("Error: RemoteSources: --remote-settings \"https://nope/\": only http:// addresses and file paths are supported; using http://");
    LogCapture capture;
    TempDir data;
    // Sets a timeout alone, so both addresses start from their defaults.
    WriteFile(data.Path() / "remote_sources.json", R"({"readTimeoutMs": 700})");
    auto sources = RemoteSources::Load(data.Path());
    EXPECT_TRUE(sources.SetRemoteSettings("http://127.0.0.1:7000/"));
    EXPECT_EQ(sources.remoteSettings.readTimeout, std::chrono::milliseconds(700));
    EXPECT_TRUE(sources.SetRemoteConfig("none"));
    EXPECT_EQ(sources.remoteConfig.kind, Kind::None);
    // A refused override returns false and leaves the address from the earlier successful override
    // in place.
    EXPECT_FALSE(sources.SetRemoteSettings("https://nope/"));
    EXPECT_EQ(sources.remoteSettings.ToString(), "http://127.0.0.1:7000/");
    EXPECT_EQ(remotesdk_test::CountLog("Error: RemoteSources: --remote-settings"), 1);
}

}  // namespace
