// Start-up of the back-ends, the launch event and the fan-out of LogEvent.
#include <atomic>
#include <thread>

#include "analytics_fixture.h"
#include "tests/expect_log.h"

namespace analyticstest {
namespace {

using engine::sdk::AnalyticsBackends;
using engine::sdk::DependencyStatus;

// The flags are separate bits, so they can be combined freely, and ALL is exactly these five: 2 +
// 4 + 8 + 16 + 32 = 62. A service added to ALL has to be added here too.
TEST(AnalyticsTypes, FlagValuesAndKvBuilders) {
    EXPECT_EQ(int(eAnalyticsServices::UnityAnalytics), 2);
    EXPECT_EQ(int(eAnalyticsServices::GoogleAnalytics), 4);
    EXPECT_EQ(int(eAnalyticsServices::Firebase), 8);
    EXPECT_EQ(int(eAnalyticsServices::GameAnalytics), 16);
    EXPECT_EQ(int(eAnalyticsServices::Facebook), 32);
    EXPECT_EQ(eAnalyticsServices::UnityAnalytics | eAnalyticsServices::GoogleAnalytics | eAnalyticsServices::Firebase |
                  eAnalyticsServices::GameAnalytics | eAnalyticsServices::Facebook,
              eAnalyticsServices::ALL);

    // The text row guards overload choice, since a string literal converts to bool more readily
    // than to std::string and would then read "True". Floats print with up to seven significant
    // digits and no trailing zeros: 3.14159265 becomes 3.141593, 3.0 becomes 3, and 1234567 keeps
    // all its digits without an exponent.
    const std::vector<std::pair<kv, std::string>> cases = {
        {kv("k", "text"), "text"},        {kv("k", std::string("")), ""},
        {kv("k", 42), "42"},              {kv("k", -7), "-7"},
        {kv("k", 12.5f), "12.5"},         {kv("k", 3.0f), "3"},
        {kv("k", 152.25f), "152.25"},     {kv("k", 0.f), "0"},
        {kv("k", 0.1f), "0.1"},           {kv("k", 1234567.f), "1234567"},
        {kv("k", 3.14159265f), "3.141593"}, {kv("k", true), "True"},
        {kv("k", false), "False"},
    };
    for (const auto& [made, text] : cases) {
        EXPECT_EQ(made.key, "k");
        EXPECT_EQ(made.value, text);
    }
}

// ---------------------------------------------------------------- start-up

TEST_F(AnalyticsTest, FreshInstallLaunchEventCarriesLaunchCountOneThenTwo) {
    // Both launches use the same data directory, so the stored launch count carries over from the
    // first to the second. The journal helpers show only the lines of the current launch, which is
    // why the event count is two each time.
    for (int launch = 1; launch <= 2; ++launch) {
        LaunchApp();
        Frame();
        const std::string details = "GameLaunch: " + std::to_string(launch) +
                                    " CurrentLevel: 0 TotalAttempts: 0 TotalVideosWatched: 0 FbIds:  ";
        EXPECT_EQ(Analytics().m_GameLaunchDetails(), details);
        EXPECT_TRUE(Logged("Log: AnalyticsManager: OnAppLaunch, " + details));

        // Before the asynchronous answers only the tracker and the built-in
        // service can take events, and the launch event is the first of each.
        std::vector<json> events = Events();
        // One frame is far shorter than the 0.25 second latency, so the asynchronous back-ends
        // have not answered yet.
        ASSERT_EQ(events.size(), 2u) << launch;
        EXPECT_EQ(events[0]["backend"], "GoogleAnalytics");
        EXPECT_EQ(events[0]["event"], "OnAppLaunch");
        EXPECT_EQ(events[0]["action"], details);
        EXPECT_EQ(events[0]["label"], "None");
        EXPECT_EQ(events[0]["value"], 0);
        EXPECT_EQ(events[1]["backend"], "UnityAnalytics");
        EXPECT_EQ(events[1]["params"], (json{{details, "None"}}));
        // Not queued for the app-analytics SDK.
        PastLatency();
        EXPECT_TRUE(EventsNamed("OnAppLaunch", "Firebase").empty());
    }
}

// With no latency the back-ends are ready before the launch event is sent, so the same launch now
// reaches them as well. The latency has to be set before LaunchApp, where the requests start.
TEST_F(AnalyticsTest, LaunchEventReachesEveryBackEndThatIsReadyInTime) {
    engine::Dispatcher::Main().SetLatency(0);
    for (int launch = 1; launch <= 2; ++launch) {
        LaunchApp();
        Frame();
        const std::string count = std::to_string(launch);
        std::vector<json> firebase = Events("Firebase");
        ASSERT_FALSE(firebase.empty());
        EXPECT_EQ(firebase[0]["event"], "OnAppLaunch");
        EXPECT_EQ(firebase[0]["params"],
                  (json{{"GameLaunchCount", count}, {"BestDistance", "0"}, {"BestLevel", "0"}, {"Diamonds", "0"}}));
        for (const char* backend : {"GoogleAnalytics", "Facebook", "UnityAnalytics"}) {
            std::vector<json> events = Events(backend);
            ASSERT_FALSE(events.empty()) << backend;
            EXPECT_EQ(events[0]["event"], "OnAppLaunch") << backend;
            // The details sit in a different place for each back-end: the action for the tracker,
            // a parameter value for Facebook and a parameter key for the built-in service.
            // Searching the whole line covers all three, and the space after the count keeps 1
            // from matching 10.
            EXPECT_NE(events[0].dump().find("GameLaunch: " + count + " "), std::string::npos) << backend;
        }
        // Game analytics takes progression events only.
        EXPECT_TRUE(Events("GameAnalytics").empty());
    }
}

// The social column serves three checks, because each initialisation is followed by one activation
// and leaves the service reporting itself initialised.
TEST_F(AnalyticsTest, StartUpCallsFollowTheFlags) {
    struct Case {
        eAnalyticsServices flags;
        size_t checks, socialInits, gameAnalyticsInits;
    };
    const std::vector<Case> cases = {
        {eAnalyticsServices::ALL, 1, 1, 1},
        {eAnalyticsServices::Firebase, 1, 0, 0},
        {eAnalyticsServices::Facebook | eAnalyticsServices::UnityAnalytics, 0, 1, 0},
        {eAnalyticsServices::GameAnalytics, 0, 0, 1},
        {eAnalyticsServices::GoogleAnalytics | eAnalyticsServices::UnityAnalytics, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Start-up reads the flags at the creation step, so they have to be changed in the hook
        // that runs before it. LaunchApp also resets the back-ends and moves the journal start, so
        // the counts of one case do not add to the next.
        LaunchApp([&](AnalyticsManager& a) { a.AnalyticsServies = c.flags; });
        PastLatency();
        SCOPED_TRACE(int(c.flags));
        EXPECT_EQ(CountCalls("Firebase", "CheckAndFixDependencies"), c.checks);
        EXPECT_EQ(CountCalls("Facebook", "Init"), c.socialInits);
        EXPECT_EQ(CountCalls("Facebook", "ActivateApp"), c.socialInits);
        EXPECT_EQ(Analytics().IsFacebookAnalyticsInitialized(), c.socialInits == 1);
        EXPECT_EQ(CountCalls("GameAnalytics", "Initialize"), c.gameAnalyticsInits);
        EXPECT_EQ(Analytics().IsFirebaseInitialized(), c.checks == 1);
    }
    EXPECT_TRUE(Logged("Log: FB INIT: False"));
}

// The log line is written whether or not a back-end takes the event, so it cannot serve as proof
// of sending. Its count covers the parameters passed in: 4 for the launch event and 0 for RateUs,
// whose action and label pair is only made up for the SDK.
TEST_F(AnalyticsTest, FirebaseAloneSendsNothingBeforeTheDependencyCheckEnds) {
    LaunchApp([](AnalyticsManager& a) { a.AnalyticsServies = eAnalyticsServices::Firebase; });
    Frame();
    Analytics().LogRateUsEvent(true);
    EXPECT_TRUE(Logged("Log: Analytics.LogEvent: RateUs True None 0 FirebaseParams: 0"));
    EXPECT_TRUE(Logged("Log: Analytics.LogEvent: OnAppLaunch " + Analytics().m_GameLaunchDetails() +
                       " None 0 FirebaseParams: 4"));
    EXPECT_TRUE(Events().empty());
    EXPECT_FALSE(LoggedContaining("refused"));  // not even offered to the SDK

    PastLatency();
    Analytics().LogRateUsEvent(false);
    std::vector<json> events = Events();
    // Only the event sent after the check arrives. The two earlier ones were dropped, not held
    // back for later.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["backend"], "Firebase");
    EXPECT_EQ(events[0]["event"], "RateUs");
    EXPECT_EQ(events[0]["params"], (json{{"False", "None"}}));
}

// Readiness comes in two steps: the answer marks Firebase as initialised, and the event is raised
// when the main-thread queue next runs. Code that looks at the flag can therefore see it set
// before any handler has been called.
TEST_F(AnalyticsTest, DependencyCheckHandsOverOnTheMainThreadThroughTheQueue) {
    int raised = 0;
    OnFirebaseInitialized([&] { ++raised; });
    LaunchApp();
    // The answer arrives in the frame's hand-over; the event waits for the queue.
    while (!Analytics().IsFirebaseInitialized()) {
        // The limit on game time ends the loop if the answer never comes; with a latency of 0.25
        // seconds it is due well before 1.0.
        ASSERT_LT(engine::Time::time(), 1.0);
        // Pumping by hand to the time of the next frame delivers the answer without running the
        // queue. A whole Frame would do both, and the state between the two steps could not be
        // observed.
        engine::Dispatcher::Main().Pump(engine::Time::time() + 1.f / 60.f);
        if (!Analytics().IsFirebaseInitialized()) Frame();
    }
    EXPECT_TRUE(Logged("Log: Firebase-Init: Available"));
    EXPECT_EQ(raised, 0);
    Frame();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(CountLogged("Log: Firebase-OnFirebaseInitialized()"), 1u);
    // Half a second of further frames shows that the event is raised once and not again.
    Frames(30);
    EXPECT_EQ(raised, 1);
}

TEST_F(AnalyticsTest, FailedDependencyCheckKeepsAppAnalyticsOff) {
    sbtest::ExpectLogged logged("Error: Firebase-Init: Could not resolve all Firebase dependencies:");
    int raised = 0;
    OnFirebaseInitialized([&raised] { ++raised; });
    for (DependencyStatus status : {DependencyStatus::UnavailableMissing, DependencyStatus::UnavailableUpdateRequired}) {
        LaunchApp([status](AnalyticsManager&) {
            // The hook runs after LaunchApp has reset the back-ends and before the service starts
            // its check, so the replacement is in place in time. The status is captured by value
            // because the check may run after the hook has returned.
            AnalyticsBackends::Shared().AppAnalytics().SetDependencyCheck([status] { return status; });
        });
        PastLatency();
        Analytics().LevelStarted();
        // A critical event skips the flags but still needs an initialised SDK, so neither of these
        // two calls reaches Firebase. The tracker gets the level event as usual.
        Analytics().LogEventCritical("A", "B", 0);
        EXPECT_TRUE(Logged(std::string("Error: Firebase-Init: Could not resolve all Firebase dependencies: ") +
                           engine::sdk::DependencyStatusName(status)));
        EXPECT_FALSE(Analytics().IsFirebaseInitialized());
        EXPECT_TRUE(Events("Firebase").empty());
        EXPECT_EQ(EventsNamed("LevelStarted", "GoogleAnalytics").size(), 1u);
    }
    EXPECT_EQ(raised, 0);
}

// The flag is atomic because the check writes it on another thread. The other two variables can be
// plain, as the handler is expected to run on the main thread, and that is what the last
// comparison confirms.
TEST_F(AnalyticsTest, DependencyCheckOnAWorkerThreadRaisesTheEventOnTheMainThread) {
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<bool> checkedElsewhere{false};
    std::thread::id raisedOn;
    int raised = 0;
    OnFirebaseInitialized([&] {
        raisedOn = std::this_thread::get_id();
        ++raised;
    });
    // This must come before the launch, since the check is started there and would otherwise stay
    // on the main thread.
    engine::Dispatcher::Main().SetDeterministic(false);
    LaunchApp([&](AnalyticsManager&) {
        AnalyticsBackends::Shared().AppAnalytics().SetDependencyCheck([&] {
            checkedElsewhere = std::this_thread::get_id() != mainThread;
            return DependencyStatus::Available;
        });
    });
    // A real thread finishes in real time, not game time, so the loop sleeps between frames. It
    // gives up after 500 rounds, at least one second of sleeping.
    for (int i = 0; i < 500 && raised == 0; ++i) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // TearDown puts back the latency but not this switch, so the test restores it itself.
    engine::Dispatcher::Main().SetDeterministic(true);
    EXPECT_TRUE(checkedElsewhere);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(raisedOn, mainThread);
}

// The switch holds back only the launch event. The log line and the exception handler do not
// depend on it, and the exception below is reported without waiting for another frame.
TEST_F(AnalyticsTest, SendGameLaunchEventFalseStillLogsAndInstallsTheHandler) {
    sbtest::ExpectLogged logged("Exception: boom");
    LaunchApp([](AnalyticsManager& a) { a.SendGameLaunchEvent = false; });
    Frame();
    EXPECT_TRUE(LoggedContaining("Log: AnalyticsManager: OnAppLaunch, GameLaunch: 1 "));
    EXPECT_TRUE(EventsNamed("OnAppLaunch").empty());
    engine::Log::Exception("boom", "");
    EXPECT_EQ(EventsNamed("UnHandledException", "GoogleAnalytics").size(), 1u);
}

// A resume activates the SDK only once it is initialised, so the first pause and resume add
// nothing. The count then goes to 1 when initialisation completes, stays there on the next pause
// and reaches 2 on the resume.
TEST_F(AnalyticsTest, ResumeActivatesTheSocialSdkOncePaused) {
    LaunchApp();
    Frame();
    engine::Engine::Get().SetPaused(true);
    engine::Engine::Get().SetPaused(false);  // not initialised yet: nothing
    EXPECT_EQ(CountCalls("Facebook", "ActivateApp"), 0u);
    PastLatency();
    EXPECT_EQ(CountCalls("Facebook", "ActivateApp"), 1u);  // the init completion
    engine::Engine::Get().SetPaused(true);
    EXPECT_EQ(CountCalls("Facebook", "ActivateApp"), 1u);
    engine::Engine::Get().SetPaused(false);
    EXPECT_EQ(CountCalls("Facebook", "ActivateApp"), 2u);
}

// A second FacebookInit skips the initialisation and goes straight to activation, so Init stays at
// 1 while ActivateApp rises to 2. The captured log is cleared first so that only this call can
// account for the line.
TEST_F(AnalyticsTest, SocialSdkAlreadyInitialisedIsOnlyActivated) {
    LaunchApp();
    PastLatency();
    engine::Log::ClearCaptured();
    Analytics().FacebookInit();
    EXPECT_TRUE(Logged("Log: FB INIT: True"));
    EXPECT_EQ(CountCalls("Facebook", "Init"), 1u);
    EXPECT_EQ(CountCalls("Facebook", "ActivateApp"), 2u);
}

// ---------------------------------------------------------------- fan-out

TEST_F(AnalyticsTest, SocialParameterDependsOnTheLabel) {
    LaunchApp();
    PastLatency();
    // With "None" as the label Facebook gets the category and action, and with a real label the
    // action and label. The built-in service gets the action and label in both cases.
    Analytics().LogEvent("Cat", "Act", "None", 0, {});
    Analytics().LogEvent("Cat", "Act", "Lab", 0, {});
    std::vector<json> social = EventsNamed("Cat", "Facebook");
    ASSERT_EQ(social.size(), 2u);
    EXPECT_EQ(social[0]["params"], (json{{"Cat", "Act"}}));
    EXPECT_EQ(social[1]["params"], (json{{"Act", "Lab"}}));
    // Indexing a json that is not const yields null for a missing key too, so an absent field and
    // an explicit null both pass.
    EXPECT_TRUE(social[0]["valueToSum"].is_null());
    std::vector<json> builtIn = EventsNamed("Cat", "UnityAnalytics");
    ASSERT_EQ(builtIn.size(), 2u);
    EXPECT_EQ(builtIn[0]["params"], (json{{"Act", "None"}}));
    EXPECT_EQ(builtIn[1]["params"], (json{{"Act", "Lab"}}));
    std::vector<json> firebase = EventsNamed("Cat", "Firebase");
    ASSERT_EQ(firebase.size(), 2u);
    EXPECT_EQ(firebase[1]["params"], (json{{"Act", "Lab"}}));
}

TEST_F(AnalyticsTest, ParametersReachOnlyTheAppAnalyticsSdkInOrder) {
    LaunchApp();
    PastLatency();
    // The keys are deliberately out of alphabetical order, so sorting anywhere on the way would
    // show. The dump is compared as text, which also proves that the number and the boolean arrive
    // as strings.
    Analytics().LogEvent("Cat", "Act", "Lab", 0, {kv("z", 1), kv("a", 2.5f), kv("m", true)});
    EXPECT_TRUE(Logged("Log: Analytics.LogEvent: Cat Act Lab 0 FirebaseParams: 3"));
    std::vector<json> firebase = EventsNamed("Cat", "Firebase");
    ASSERT_EQ(firebase.size(), 1u);
    const std::string params = firebase[0]["params"].dump();
    EXPECT_EQ(params, R"({"z":"1","a":"2.5","m":"True"})");
    std::vector<json> tracker = EventsNamed("Cat", "GoogleAnalytics");
    ASSERT_EQ(tracker.size(), 1u);
    EXPECT_EQ(tracker[0]["action"], "Act");
    EXPECT_EQ(tracker[0]["label"], "Lab");
    EXPECT_EQ(EventsNamed("Cat", "Facebook")[0]["params"], (json{{"Act", "Lab"}}));
    EXPECT_EQ(EventsNamed("Cat", "UnityAnalytics")[0]["params"], (json{{"Act", "Lab"}}));
}

TEST_F(AnalyticsTest, FlagsAreReadOnEveryEvent) {
    LaunchApp();
    PastLatency();
    // All back-ends are already running at this point, so leaving out Firebase and Facebook is the
    // work of the check made on each event and not of start-up.
    Analytics().AnalyticsServies = eAnalyticsServices::GoogleAnalytics | eAnalyticsServices::UnityAnalytics;
    Analytics().LogOpenUrlEvent();
    std::vector<json> events = EventsNamed("OpenUrlAppPage");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["backend"], "GoogleAnalytics");
    EXPECT_EQ(events[1]["backend"], "UnityAnalytics");
}

// The tracker is looked up at each event, so one that disappears after start-up is noticed. Both
// ways of sending log the gap under their own name and carry on with the remaining back-ends.
TEST_F(AnalyticsTest, MissingTrackerIsLoggedAndSkipped) {
    LaunchApp();
    AnalyticsBackends::Shared().SetTrackerPresent(false);
    PastLatency();
    engine::Log::ClearCaptured();
    Analytics().LogRateUsEvent(true);
    Analytics().LogEventCritical("Act", "Lab", 0);
    EXPECT_TRUE(Logged("Log: AnalyticsManager:LogEvent, GoogleAnalyticsV4.instance is null"));
    EXPECT_TRUE(Logged("Log: AnalyticsManager:LogEventCritical, GoogleAnalyticsV4.instance is null"));
    EXPECT_TRUE(Events("GoogleAnalytics").empty());
    EXPECT_EQ(EventsNamed("RateUs").size(), 3u);  // the other three still got it
}

// Critical events go to the tracker and Firebase only. The tracker takes both and Firebase just
// the second, which makes the three lines counted at the end and leaves none for Facebook or the
// built-in service.
TEST_F(AnalyticsTest, CriticalEventsIgnoreTheFlags) {
    LaunchApp();
    Frame();
    // The flags are cleared only after start-up has begun with the default ones. Cleared before
    // the launch, they would have prevented the dependency check, and Firebase would not be usable
    // for the second event.
    Analytics().AnalyticsServies = eAnalyticsServices(0);
    Analytics().LogEventCritical("Act", "Lab", 0);  // app analytics not usable yet
    PastLatency();
    Analytics().LogEventCritical("Act2", "Lab2", 0);
    std::vector<json> firebase = EventsNamed("Critical", "Firebase");
    ASSERT_EQ(firebase.size(), 1u);
    EXPECT_EQ(firebase[0]["params"], (json{{"Act2", "Lab2"}}));
    std::vector<json> tracker = EventsNamed("Critical", "GoogleAnalytics");
    ASSERT_EQ(tracker.size(), 2u);
    EXPECT_EQ(tracker[1]["action"], "Act2");
    EXPECT_EQ(tracker[1]["label"], "Lab2");
    EXPECT_EQ(EventsNamed("Critical").size(), 3u);
}

}  // namespace
}  // namespace analyticstest
