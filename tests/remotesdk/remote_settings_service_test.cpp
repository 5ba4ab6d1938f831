/*
 * Drives the remote settings service through whole updates against a loopback server, a file or no
 * source. An update started by ForceUpdate reaches the test through the dispatcher, so values and
 * completed handlers change when the test pumps or drains it, not before. The fixture collects
 * what its handler is told in a shared list, and tests compare that list with the values the
 * service then returns. Changing the source starts the service over without values but keeps its
 * handlers.
 */
#include "platform/desktop/remote_settings_service.h"

#include <gtest/gtest.h>

#include <thread>
#include <tuple>
#include <vector>

#include "loopback_server.h"
#include "platform/engine/dispatch.h"
#include "tests/expect_log.h"

namespace {

using engine::sdk::RemoteSettingsService;
using engine::sdk::RemoteSource;
using remotesdk_test::CountLog;
using remotesdk_test::LogCapture;
using remotesdk_test::LoopbackServer;
using remotesdk_test::Mode;

// What one completed handler call was told, plus the thread it ran on. The code is 200 for a file
// that was read too, and 0 when no complete answer came, as after a refused connection.
struct Report {
    bool fromServer;
    bool changed;
    int code;
    bool onMainThread;
    bool operator==(const Report&) const = default;
};

class RemoteSettingsServiceTest : public ::testing::Test {
protected:
    // The service gets a pointer to the dispatcher, which is declared before it and so is
    // destroyed after it. Keep that member order. The handler is added once here and goes on
    // reporting after later calls of Use.
    RemoteSettingsServiceTest() {
        Use(server.Source());
        service.AddCompletedHandler([this](bool fromServer, bool changed, int code) {
            reports.push_back({fromServer, changed, code, std::this_thread::get_id() == mainThread});
        });
    }
    void Use(const RemoteSource& source) { service.Configure({source, &dispatcher}); }
    // One forced update, handed over.
    Report Update() {
        // Earlier reports are dropped so that the count below covers this update alone.
        reports.clear();
        service.ForceUpdate();
        dispatcher.Drain();
        EXPECT_EQ(reports.size(), 1u);
        // EXPECT_EQ does not end the function, so back() must not be reached with an empty list.
        return reports.empty() ? Report{} : reports.back();
    }

    LogCapture capture;
    LoopbackServer server;
    engine::Dispatcher dispatcher;
    RemoteSettingsService service;
    std::vector<Report> reports;
    std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(RemoteSettingsServiceTest, AServerAnswerArrivesOnTheMainThreadAtTheFixedLatency) {
    server.Answer(R"({"IsBannerEnabled": true, "InterstitialGameOverCounter": 3})");
    dispatcher.SetLatency(0.1);
    service.ForceUpdate();
    EXPECT_EQ(service.Updating(), 1);
    // 0.09 is short of the 0.1 latency, so neither the report nor the value may show yet; the
    // second pump reaches it.
    dispatcher.Pump(0.09);
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(service.GetBool("IsBannerEnabled", false));
    dispatcher.Pump(0.1);
    ASSERT_EQ(reports, (std::vector<Report>{{true, true, 200, true}}));
    EXPECT_EQ(service.Updating(), 0);
    EXPECT_TRUE(service.GetBool("IsBannerEnabled", false));
    EXPECT_EQ(service.GetInt("InterstitialGameOverCounter", 5), 3);
    EXPECT_EQ(service.GetCount(), 2);

    EXPECT_EQ(Update(), (Report{true, false, 200, true}));  // the same answer changes nothing
    server.Answer(R"({"IsBannerEnabled": false})");
    EXPECT_EQ(Update(), (Report{true, true, 200, true}));
    // An answer replaces the whole set of values instead of merging into it, so a key it lacks is
    // gone and reads give the default again.
    EXPECT_FALSE(service.HasKey("InterstitialGameOverCounter"));
    EXPECT_EQ(service.GetInt("InterstitialGameOverCounter", 5), 5);
}

TEST_F(RemoteSettingsServiceTest, AFailedUpdateIsReportedAndKeepsThePreviousValues) {
    const std::string good = R"({"IsBannerEnabled": true})";
    remotesdk_test::TempDir dir;
    const auto file = dir.Path() / "settings.json";
    // Held by pointer so that a case can destroy the server while the service still has its
    // address, which makes the next connection fail.
    std::unique_ptr<LoopbackServer> doomed;
    // Sets no mode, so the case after a broken mode relies on Answer to make the server reply
    // normally again.
    auto onServer = [&] {
        server.Answer(good);
        return server.Source();
    };
    // One way to fail. The code keeps the HTTP status when a response came, even for a body that
    // can't be used: malformed JSON gives 200, a hang gives 0.
    struct Case {
        const char* name;
        std::function<RemoteSource()> source;  // answers well
        std::function<void()> breakIt;
        int code;
        const char* reason;
    };
    const Case cases[] = {
        {"HTTP 500", onServer, [&] { server.SetMode(Mode::Status500); }, 500, "HTTP 500"},
        {"malformed", onServer, [&] { server.Answer("{\"IsBannerEnabled\": fals"); }, 200, "malformed JSON"},
        {"not an object", onServer, [&] { server.Answer("[true]"); }, 200, "not an object"},
        {"hangs", onServer, [&] { server.SetMode(Mode::Hang); }, 0, "(Read)"},
        {"cut off", onServer, [&] { server.SetMode(Mode::CutOff); }, 0, "(Read)"},
        {"unreachable",
         [&] {
             doomed = std::make_unique<LoopbackServer>();
             doomed->Answer(good);
             return doomed->Source();
         },
         [&] { doomed.reset(); }, 0, "(Connection)"},
        {"file gone",
         [&] {
             remotesdk_test::WriteFile(file, good);
             return RemoteSource::FromFile(file);
         },
         [&] { std::filesystem::remove(file); }, 0, "cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Configuring again empties the values, which is why the same good answer counts as
        // changed in each case.
        Use(c.source());
        ASSERT_EQ(Update(), (Report{true, true, 200, true}));
        // Clears the log of the good update and of earlier cases, so the counts of 1 below belong
        // to the broken update.
        engine::Log::ClearCaptured();
        c.breakIt();
        EXPECT_EQ(Update(), (Report{false, false, c.code, true}));
        // The default is false, so true can only come from the value kept from before the failure.
        EXPECT_TRUE(service.GetBool("IsBannerEnabled", false));
        EXPECT_EQ(CountLog("Warning: RemoteSettings: update failed"), 1);
        EXPECT_EQ(CountLog(c.reason), 1);
    }
}

TEST_F(RemoteSettingsServiceTest, AFileIsAServerAndNoneAsksNobody) {
    remotesdk_test::TempDir dir;
    remotesdk_test::WriteFile(dir.Path() / "settings.json", R"({"IsVideosEnabled": false})");
    Use(RemoteSource::FromFile(dir.Path() / "settings.json"));
    EXPECT_EQ(Update(), (Report{true, true, 200, true}));
    EXPECT_FALSE(service.GetBool("IsVideosEnabled", true));

    Use(*RemoteSource::Parse("none"));  // starts over without values
    // Update() can't be used here, since it expects one report and a source of none gives no
    // report at all.
    reports.clear();
    service.ForceUpdate();
    dispatcher.Drain();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(dispatcher.Pending(), 0u);
    EXPECT_EQ(CountLog("RemoteSettings: no server"), 1);
    EXPECT_EQ(service.GetCount(), 0);
}

TEST_F(RemoteSettingsServiceTest, TypedReadsGiveTheDefaultForMissingOrWrongTypedValues) {
    // 4294967296 is 2^32, too large for a 32-bit int. The null and the list are the two values
    // reported as left out.
    server.Answer(R"({"b": true, "i": 7, "big": 4294967296, "f": 2.5, "s": "text", "n": null, "list": [1]})");
    ASSERT_TRUE(Update().fromServer);
    EXPECT_EQ(CountLog("2 values that are not a bool, number or string were left out"), 1);
    EXPECT_TRUE(service.GetBool("b", false));
    EXPECT_EQ(service.GetInt("i", 0), 7);
    EXPECT_EQ(service.GetFloat("i", 0), 7.0f);
    EXPECT_EQ(service.GetFloat("f", 0), 2.5f);
    EXPECT_EQ(service.GetString("s", "d"), "text");

    // Read twice on purpose: the warning counted at the end must appear once, not once per read. A
    // number is not taken as a bool, and 2.5 is not cut down to an int, though an int may be read
    // as a float.
    EXPECT_FALSE(service.GetBool("i", false));
    EXPECT_FALSE(service.GetBool("i", false));
    EXPECT_EQ(service.GetInt("big", 5), 5);
    EXPECT_EQ(service.GetInt("f", 5), 5);
    EXPECT_EQ(service.GetFloat("s", 1.5f), 1.5f);
    EXPECT_EQ(service.GetString("b", "d"), "d");
    EXPECT_EQ(service.GetString("missing", "d"), "d");
    EXPECT_FALSE(service.HasKey("n"));
    EXPECT_EQ(CountLog("Warning: RemoteSettings: \"i\" is not a bool"), 1);  // once per answer
}

TEST_F(RemoteSettingsServiceTest, ReconfiguringDropsAnswersOnTheirWayAndKeepsHandlers) {
    server.Answer(R"({"IsBannerEnabled": true})");
    service.ForceUpdate();
    // Comes before the drain, while the first answer has not been handed over, so that answer must
    // vanish without a report or a value.
    Use(server.Source());
    dispatcher.Drain();
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(service.HasKey("IsBannerEnabled"));
    EXPECT_TRUE(Update().fromServer);

    auto gone = std::make_unique<RemoteSettingsService>(engine::sdk::RemoteSettingsOptions{server.Source(), &dispatcher});
    gone->AddCompletedHandler([](bool, bool, int) { ADD_FAILURE() << "a destroyed service reported"; });
    gone->ForceUpdate();
    // Destroys the service with its update still pending; draining afterwards must not call the
    // handler.
    gone.reset();
    dispatcher.Drain();
}

TEST_F(RemoteSettingsServiceTest, AHandlerMayUnsubscribeWhileCalledAndAThrowingOneStopsNoOther) {
    sbtest::ExpectLogged logged("Exception: handler broke");
    int calls = 0;
    int id = 0;
    // The lambda takes id by reference because the id is assigned after the lambda is made. It
    // removes itself before throwing, so the second update must leave calls at 1, while Update()
    // checks that the fixture's own handler still gets its report both times.
    id = service.AddCompletedHandler([&](bool, bool, int) {
        ++calls;
        service.RemoveCompletedHandler(id);
        throw std::runtime_error("handler broke");
    });
    server.Answer("{}");
    EXPECT_EQ(Update().code, 200);
    Update();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(CountLog("handler broke"), 1);
}

}  // namespace
