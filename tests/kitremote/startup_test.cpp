// The start-up wait: a server answer, the timeout, completions that did not
// reach the server, the kill switch and the debug canvas.
#include "remote_fixture.h"
#include "tests/expect_log.h"

namespace kitremote_test {
namespace {

using engine::Dispatcher;

// Adds nothing to RemoteTest; it gives these tests a suite name of their own.
class StartupTest : public RemoteTest {};

// The answer is handed over at 3 s, well before the 10 s timeout. The test shows that it makes the
// game ready once and takes the pending StartWithTimeout call away, so nothing more happens when
// 10 s pass.
TEST_F(StartupTest, ServerAnswerAtThreeSecondsWinsOverTheTimeout) {
    settingsServer.Answer(R"({"IsBannerEnabled": true, "InterstitialGameOverCounter": 3, "IsVideosEnabled": false})");
    ConfigureLoopback();
    // Has to come before Launch(): a request takes the latency in force when it is started, and
    // Launch() starts the first one.
    Dispatcher::Main().SetLatency(3.0);
    Launch();
    // Subscribing after Launch() misses nothing, because the answer is handed over only at 3 s.
    Subscriber ready(RemoteSettingsManager::OnUnityRemotConfigUpdated);
    EXPECT_TRUE(Service()->IsStartWithTimeoutEnabled());
    EXPECT_TRUE(Service()->IsInvoking("StartWithTimeout"));

    // 2.95 s and 3.05 s lie on either side of the hand-over, so the ready call must fall between
    // them.
    RunUntil(2.95);
    EXPECT_EQ(ready.calls, 0);
    RunUntil(3.05);
    EXPECT_EQ(ready.calls, 1);
    EXPECT_EQ(CountLogged("Log: onRemoteSettingsUpdate()"), 1u);
    // The third, fourth and fifth flags are banner, interstitial and videos, and the number is the
    // game-over counter. Banner true, videos false and 3 come from the answer; the interstitial
    // flag is not in it and keeps its default, false.
    EXPECT_EQ(CountLogged("Log: OnRemote_SettingsUpdate: " + ExpectedState(true, false, true, false, false, false, 3)), 1u);
    EXPECT_FALSE(Service()->IsStartWithTimeoutEnabled());
    EXPECT_FALSE(Service()->IsInvoking("StartWithTimeout"));
    EXPECT_TRUE(RemoteSettingsManager::s_WasLastUpdatedFromServer);

    // Goes past 10 s, where a timeout still pending would raise the event a second time and send
    // another request.
    RunUntil(15);
    EXPECT_EQ(ready.calls, 1);
    EXPECT_EQ(CountLogged("Log: onRemoteSettingsTimeout()"), 0u);
    EXPECT_EQ(settingsServer.Requests(), 1);
}

// With nothing to report a completion, the timeout is the one way to get the game ready. It logs
// its own line, then runs the update step with the local defaults.
TEST_F(StartupTest, NoAnswerStartsWithTheLocalDefaultsAtTheTimeoutOnce) {
    Configure({}, {});  // no server: nothing is ever reported
    Launch();
    Subscriber ready(RemoteSettingsManager::OnUnityRemotConfigUpdated);

    RunUntil(9.95);
    EXPECT_EQ(ready.calls, 0);
    RunUntil(10.05);
    EXPECT_EQ(ready.calls, 1);
    const int timeout = IndexOf("Log: onRemoteSettingsTimeout()");
    const int state = IndexOf(k_DefaultStateLine);
    // A line that was not found gives a negative index, which a found state line would exceed, so
    // the order below means something only after this check.
    ASSERT_GE(timeout, 0);
    EXPECT_GT(state, timeout);
    EXPECT_FALSE(Service()->IsStartWithTimeoutEnabled());

    // 40 s leaves room for three more waits of 10 s; the counts staying at one show that the
    // timeout does not repeat.
    RunUntil(40);
    EXPECT_EQ(ready.calls, 1);
    EXPECT_EQ(CountLogged("Log: onRemoteSettingsTimeout()"), 1u);
    EXPECT_EQ(CountContaining("OnRemote_SettingsUpdate: "), 1u);
}

// Timeline: the first request starts at launch and is due at 12 s; the timeout at 10 s makes the
// game ready with the defaults and sends a second request. A timeout that has fired does not shut
// out the server, so both answers still update the values.
TEST_F(StartupTest, TheTimeoutAsksTheServerAgainAndLaterAnswersUpdateAgain) {
    settingsServer.Answer(R"({"IsInterstitialEnabled": true})");
    ConfigureLoopback();
    Dispatcher::Main().SetLatency(12.0);  // the first answer comes after the timeout
    Launch();
    // Applies to requests started from here on, which here is the timeout's; the one already under
    // way keeps its 12 s.
    Dispatcher::Main().SetLatency(1.0);
    Subscriber ready(RemoteSettingsManager::OnUnityRemotConfigUpdated);
    RunUntil(10.05);
    EXPECT_EQ(ready.calls, 1);
    EXPECT_EQ(CountLogged(k_DefaultStateLine), 1u);

    // Hand-overs keep their start order: the late first answer, then the
    // timeout's forced request; each runs the update step again.
    RunUntil(12.05);
    EXPECT_EQ(settingsServer.Requests(), 2);
    // One call at the timeout and one for each of the two answers. The second request would be due
    // at 11 s but waits behind the first, so both come in at 12 s.
    EXPECT_EQ(ready.calls, 3);
    EXPECT_EQ(CountLogged("Log: OnRemote_SettingsUpdate: " + ExpectedState(true, false, false, true, true, false, 5)),
              2u);
    EXPECT_EQ(CountLogged("Log: onRemoteSettingsTimeout()"), 1u);
}

// A completion that did not reach the server (an HTTP error, a cut-off or
// malformed answer) cancels the start-up timeout: nothing
// starts at 10 s. The built-in service asks again 5 s later, and the server's
// answer then makes the game ready with its values.
struct Failure {
    // Shown in failure messages through PrintTo and used as the suffix of the test's name.
    const char* name;
    Mode mode;
    // Sent only with Mode::Answer; the other modes leave it empty.
    const char* body;
};

// GoogleTest finds this overload by the argument's namespace and prints the name instead of the
// struct's raw bytes.
void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

// RemoteTest is a plain fixture, so the parameter has to be mixed in through WithParamInterface.
class NotFromServerTest : public RemoteTest, public ::testing::WithParamInterface<Failure> {};

// Timeline: the failure arrives at 3 s, the retry leaves 5 s later at 8 s, and with 3 s of latency
// its answer arrives at 11 s. The 10 s mark falls in between, so a timeout that had not been
// cancelled would show up.
TEST_P(NotFromServerTest, CancelsTheTimeoutAndTheRetriedAnswerStartsTheGame) {
    const Failure& f = GetParam();
    // The malformed bodies are delivered as ordinary answers, because there the content is wrong
    // and not the transfer.
    if (f.mode == Mode::Answer) settingsServer.Answer(f.body);
    else settingsServer.SetMode(f.mode);
    ConfigureLoopback();
    Dispatcher::Main().SetLatency(3.0);
    Launch();
    Subscriber ready(RemoteSettingsManager::OnUnityRemotConfigUpdated);

    RunUntil(3.05);
    EXPECT_EQ(CountContaining("Warning: RemoteSettings: update failed"), 1u);
    EXPECT_EQ(ready.calls, 0);
    EXPECT_FALSE(RemoteSettingsManager::s_WasLastUpdatedFromServer);
    // The two differ on purpose of the state they describe: the flag stays set because the game
    // has yet to start, while the pending call that would start it at 10 s is gone.
    EXPECT_TRUE(Service()->IsStartWithTimeoutEnabled());
    EXPECT_FALSE(Service()->IsInvoking("StartWithTimeout"));
    EXPECT_EQ(CountLogged("Log: RemoteSettings: asking the server again in 5 s"), 1u);

    // Also ends the failing mode, so the retry at 8 s gets a proper object.
    settingsServer.Answer(R"({"IsBannerEnabled": true})");
    RunUntil(10.05);
    EXPECT_EQ(ready.calls, 0);
    EXPECT_EQ(CountLogged("Log: onRemoteSettingsTimeout()"), 0u);

    RunUntil(11.1);  // the retry at 8 s, answered
    EXPECT_EQ(ready.calls, 1);
    EXPECT_EQ(CountLogged("Log: onRemoteSettingsUpdate()"), 1u);
    EXPECT_EQ(CountLogged("Log: onRemoteSettingsTimeout()"), 0u);
    EXPECT_TRUE(Service()->GameRemoteSettings.IsBannerEnabled());
    EXPECT_FALSE(Service()->IsStartWithTimeoutEnabled());
}

// The third body breaks off inside "true"; the fourth is valid JSON, but an array holds no keys to
// look up. The lambda names each test after Failure::name, and GoogleTest needs such names to be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Failures, NotFromServerTest,
                         ::testing::Values(Failure{"HttpError", Mode::Status500, ""},
                                           Failure{"CutOff", Mode::CutOff, ""},
                                           Failure{"MalformedJson", Mode::Answer, "{\"IsBannerEnabled\": tru"},
                                           Failure{"NotAnObject", Mode::Answer, "[1, 2, 3]"}),
                         [](const auto& info) { return std::string(info.param.name); });

// While the server keeps failing the game waits with no ads; the built-in
// service asks again after 5, 10, 20 ... s and at once when the app comes back
// from the background.
TEST_F(StartupTest, FailingServerIsAskedWithBackoffAndAtResume) {
    settingsServer.SetMode(Mode::Status500);
    ConfigureLoopback();
    Launch();
    Subscriber ready(RemoteSettingsManager::OnUnityRemotConfigUpdated);
    auto& service = engine::sdk::RemoteSettingsService::Main();

    // Each wait counts from the failure before it and each request takes 0.1 s: 0.1 + 5 + 0.1 =
    // 5.2, then 5.2 + 10 + 0.1 = 15.3, then 15.3 + 20 + 0.1 = 35.4.
    RunUntil(36);  // failures at 0.1, 5.2, 15.3 and 35.4 s
    EXPECT_EQ(settingsServer.Requests(), 4);
    EXPECT_EQ(LinesStartingWith("Log: RemoteSettings: asking the server again in "),
              (std::vector<std::string>{"Log: RemoteSettings: asking the server again in 5 s",
                                        "Log: RemoteSettings: asking the server again in 10 s",
                                        "Log: RemoteSettings: asking the server again in 20 s",
                                        "Log: RemoteSettings: asking the server again in 40 s"}));
    // The failure at 35.4 s puts the next try at 75.4 s, which is 39.4 s away from the clock's 36
    // s.
    EXPECT_NEAR(service.RetryIn(), 39.4, 0.05);
    EXPECT_EQ(ready.calls, 0);
    EXPECT_EQ(CountLogged("Log: onRemoteSettingsTimeout()"), 0u);

    settingsServer.Answer(R"({"IsBannerEnabled": true})");
    // Pausing and resuming plays the trip to the background. The request goes out at the resume,
    // so its answer is in by 36.2 s instead of after 75.4 s.
    engine::Engine::Get().SetPaused(true);
    engine::Engine::Get().SetPaused(false);
    RunUntil(36.2);
    EXPECT_EQ(settingsServer.Requests(), 5);
    EXPECT_EQ(ready.calls, 1);
    EXPECT_TRUE(Service()->GameRemoteSettings.IsBannerEnabled());
    // A negative value means that no retry is planned.
    EXPECT_LT(service.RetryIn(), 0);

    // Runs beyond 75.4 s, where the retry planned before the resume would have gone out.
    RunUntil(100);
    EXPECT_EQ(settingsServer.Requests(), 5) << "no retries after an answer from the server";
}

// Deterministic hand-over waits for the worker, so a hanging server costs
// the main thread at most the read timeout each time it is asked.
TEST_F(StartupTest, HangingServerLeavesTheGameWaitingForTheRetry) {
    settingsServer.SetMode(Mode::Hang);
    Configure(settingsServer.HangingSource(), configServer.Source());
    Launch();
    Subscriber ready(RemoteSettingsManager::OnUnityRemotConfigUpdated);
    // Past the 10 s mark: the read that ran out of time counts as a completion not from the
    // server, so it cancels the timeout as an HTTP error does.
    RunUntil(10.05);
    EXPECT_EQ(ready.calls, 0);
    EXPECT_FALSE(Service()->IsInvoking("StartWithTimeout"));
    EXPECT_FALSE(RemoteSettingsManager::s_WasLastUpdatedFromServer);
    // Zero or more means that a retry is still planned.
    EXPECT_GE(engine::sdk::RemoteSettingsService::Main().RetryIn(), 0);
}

// The kill switch, from the server or from a local default: after the update
// step's line and the ready event, "Amazing Game" and the app closes.
TEST_F(StartupTest, KillSwitchClosesTheAppAfterTheReadyEvent) {
    sbtest::ExpectLogged logged("Error: Amazing Game");
    struct Case {
        const char* name;
        bool fromServer;
    };
    for (const Case c : {Case{"server", true}, Case{"local default", false}}) {
        SCOPED_TRACE(c.name);
        Fresh();
        // Without this the second round would find the lines of the first, and the count of one
        // would become two.
        engine::Log::ClearCaptured();
        settingsServer.Answer(R"({"IsAmazingEnabled": true})");
        if (c.fromServer) ConfigureLoopback();
        else Configure({}, {});
        Launch();
        // The service exists only after Launch(), and its defaults are not applied before the
        // timeout at 10 s, so the change is still in time.
        if (!c.fromServer) Service()->GameRemoteSettings.SetLocalDefault("IsAmazingEnabled", true);
        // The handler writes a line of its own, so that the moment of the event can be placed
        // among the service's lines by index.
        Subscriber ready(RemoteSettingsManager::OnUnityRemotConfigUpdated,
                         [] { engine::Log::Info("ready raised"); });

        // The server's answer is in after 0.1 s; the local default takes effect only when the
        // timeout runs the update step.
        RunUntil(c.fromServer ? 1 : 10.05);
        EXPECT_TRUE(engine::Engine::Get().QuitRequested());
        const int state = IndexContaining("OnRemote_SettingsUpdate: ");
        const int raised = IndexOf("Log: ready raised");
        const int bye = IndexOf("Error: Amazing Game");
        // With the state line known to be found, the two comparisons also prove that the other two
        // lines exist, since their indexes must be larger.
        ASSERT_GE(state, 0);
        EXPECT_LT(state, raised);
        EXPECT_LT(raised, bye);
        EXPECT_EQ(CountLogged("Error: Amazing Game"), 1u);
    }
}

TEST_F(StartupTest, NoKillSwitchKeepsTheAppRunning) {
    settingsServer.Answer(R"({"IsAmazingEnabled": false})");
    ConfigureLoopback();
    Launch();
    // Covers both the answer and the 10 s mark.
    RunUntil(12);
    EXPECT_FALSE(engine::Engine::Get().QuitRequested());
    EXPECT_EQ(CountLogged("Error: Amazing Game"), 0u);
}

// The canvas starts hidden and takes the value of IsAdsDebugEnabled at each update, so a later
// answer can hide it again.
TEST_F(StartupTest, AdsDebugCanvasFollowsEachUpdate) {
    settingsServer.Answer(R"({"IsAdsDebugEnabled": true})");
    ConfigureLoopback();
    Launch();
    engine::Canvas* canvas = Service()->AdsDebugCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->gameObject()->name(), RemoteSettingsManager::k_AdsDebugCanvasName);
    EXPECT_FALSE(canvas->gameObject()->activeSelf()) << "hidden until remote settings are ready";
    RunUntil(0.5);
    EXPECT_TRUE(canvas->gameObject()->activeSelf());

    settingsServer.Answer(R"({"IsAdsDebugEnabled": false})");
    // Asks at once; after an answer from the server no retry is planned that would fetch the new
    // value.
    engine::sdk::RemoteSettingsService::Main().ForceUpdate();
    RunUntil(1);
    EXPECT_FALSE(canvas->gameObject()->activeSelf());
}

TEST_F(StartupTest, ServiceWithoutCanvasOrButtonsSkipsThoseSteps) {
    Configure({}, {});
    engine::Engine::Get().RegisterScene("Bare", [] {
        // The object carries the service alone, so it has neither a debug canvas nor debug
        // buttons.
        engine::GameObject::Create("Remote")->AddComponent<RemoteSettingsManager>();
    });
    ASSERT_TRUE(engine::Engine::Get().LoadSceneNow("Bare"));
    RemoteSettingsManager* service = Service();
    EXPECT_EQ(service->AdsDebugCanvas(), nullptr);
    // Six taps pass the fifth, the one that reveals the buttons, so the step is reached with no
    // buttons to show.
    for (int i = 0; i < 6; ++i) service->ShowTestSuiteDebugClick();
    RunUntil(10.05);
    EXPECT_EQ(CountLogged(k_DefaultStateLine), 1u);
    EXPECT_EQ(CountContaining("Error"), 0u);
}

TEST_F(StartupTest, FifthHiddenTapRevealsTheDebugButtons) {
    Configure({}, {});
    Launch();
    RemoteSettingsManager* service = Service();
    engine::GameObject* buttons = service->DebugButtons.get();
    ASSERT_NE(buttons, nullptr);
    EXPECT_FALSE(buttons->activeSelf());
    // Four taps are one short of the reveal.
    for (int i = 0; i < 4; ++i) service->ShowTestSuiteDebugClick();
    EXPECT_FALSE(buttons->activeSelf());
    service->ShowTestSuiteDebugClick();
    EXPECT_TRUE(buttons->activeSelf());
    buttons->SetActive(false);
    // The sixth tap reveals them again, so the test is for five or more and not for exactly five.
    service->ShowTestSuiteDebugClick();  // the count is never reset
    EXPECT_TRUE(buttons->activeSelf());
    EXPECT_EQ(service->TestSuiteDebugCounterClick(), 6);
}

TEST_F(StartupTest, DisabledServiceHearsNoCompletions) {
    settingsServer.Answer(R"({"IsBannerEnabled": true})");
    ConfigureLoopback();
    Launch();
    // The request is already under way; its answer arrives while the service is disabled and
    // changes neither the flag nor the log.
    Service()->SetEnabled(false);
    RunUntil(1);
    EXPECT_FALSE(RemoteSettingsManager::s_WasLastUpdatedFromServer);
    EXPECT_EQ(CountLogged("Log: onRemoteSettingsUpdate()"), 0u);
}

}  // namespace
}  // namespace kitremote_test
