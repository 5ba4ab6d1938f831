/*
 * Checks the analytics backends through the journal file they share, where an accepted call
 * becomes one JSON line with its time. The fixture's clock begins at 10.0 and moves when At is
 * called, so answers that take kLatency, 0.25 s, come at an exact time. Some backends need a
 * completed start before they take events: until then a call gives a warning and no line. Tests
 * therefore count lines as well as compare them, since a missing or extra line is how a wrongly
 * handled call shows.
 */
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "fixture.h"

using namespace engine::sdk;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace sdktest {
namespace {

class BackendsTest : public SdkFixture {
protected:
    // Dependency check passed and social SDK initialised, journal cleared.
    void StartReady(const AnalyticsSdkSettings& settings = {}) {
        // Both requests are sent at the same time and then one latency passes, so they finish
        // together. The empty callbacks are accepted. The requests and their answers put four
        // lines into the journal, which tests that count lines have to include.
        Start(sdk, settings);
        sdk.AppAnalytics().CheckAndFixDependenciesAsync({});
        sdk.Social().Init({});
        At(now + kLatency);
        ASSERT_TRUE(sdk.AppAnalytics().IsAvailable());
        ASSERT_TRUE(sdk.Social().IsInitialized());
    }

    AnalyticsBackends sdk;
};

// Compares whole lines as text, because the order of the fields matters and parsing the JSON would
// hide it.
TEST_F(BackendsTest, EachBackendJournalsItsCallsWithFieldsInOrder) {
    StartReady();
    sdk.GameAnalytics().Initialize();
    // Moves on from 10.25, so the calls below carry a time that differs from the start-up lines.
    At(12.5);
    // Not in alphabetical order on purpose of the comparison: the journal has to keep the
    // parameters in the order they were given.
    Parameters standard = {{"GameLaunchCount", "1"}, {"BestDistance", "152.25"}, {"BestLevel", "0"},
                           {"Diamonds", "0"}, {"SessionAttempts", "3"}, {"TotalAttempts", "13"}};
    sdk.AppAnalytics().LogEvent("LevelFailed", standard);
    // The short form takes one name and one value, so "True" becomes the key and "None" its value.
    sdk.AppAnalytics().LogEvent("RateUs", "True", "None");
    sdk.Tracker()->LogEvent("LevelFailed", "LevelId", "4", 0);
    sdk.Tracker()->LogItem("tx-9", "gems.small", "0", "iAP", 0.99, 1);
    // An absent sum is written as null, so the field is there in either case.
    sdk.Social().LogAppEvent("RateUs", std::nullopt, {{"RateUs", "True"}});
    sdk.Social().ActivateApp();
    sdk.GameAnalytics().AddProgressionEvent(ProgressionStatus::Fail, "4");
    sdk.BuiltIn().CustomEvent("LevelFailed", {{"LevelId", "4"}});
    sdk.Attribution().SetAppId("com.studio.skybounce");

    std::vector<std::string> lines = JournalLines();
    // Four lines from StartReady, one from Initialize and nine from the calls after it. This has
    // to be an ASSERT, since the fixed indexes and the erase of five lines below depend on it.
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0], R"({"time":10.0,"backend":"Firebase","call":"CheckAndFixDependencies"})");
    EXPECT_EQ(lines[1], R"({"time":10.0,"backend":"Facebook","call":"Init"})");
    EXPECT_EQ(lines[2], R"({"time":10.25,"backend":"Firebase","call":"DependenciesChecked","status":"Available"})");
    EXPECT_EQ(lines[3], R"({"time":10.25,"backend":"Facebook","call":"InitComplete"})");
    EXPECT_EQ(lines[4], R"({"time":10.25,"backend":"GameAnalytics","call":"Initialize"})");
    std::vector<std::string> expected = {
        R"({"time":12.5,"backend":"Firebase","call":"LogEvent","event":"LevelFailed","params":{"GameLaunchCount":"1","BestDistance":"152.25","BestLevel":"0","Diamonds":"0","SessionAttempts":"3","TotalAttempts":"13"}})",
        R"({"time":12.5,"backend":"Firebase","call":"LogEvent","event":"RateUs","params":{"True":"None"}})",
        R"({"time":12.5,"backend":"GoogleAnalytics","call":"LogEvent","event":"LevelFailed","action":"LevelId","label":"4","value":0})",
        R"({"time":12.5,"backend":"GoogleAnalytics","call":"LogItem","transactionId":"tx-9","name":"gems.small","sku":"0","category":"iAP","price":0.99,"quantity":1})",
        R"({"time":12.5,"backend":"Facebook","call":"LogAppEvent","event":"RateUs","valueToSum":null,"params":{"RateUs":"True"}})",
        R"({"time":12.5,"backend":"Facebook","call":"ActivateApp"})",
        R"({"time":12.5,"backend":"GameAnalytics","call":"AddProgressionEvent","event":"Fail","progression":"4"})",
        R"({"time":12.5,"backend":"UnityAnalytics","call":"CustomEvent","event":"LevelFailed","params":{"LevelId":"4"}})",
        R"({"time":12.5,"backend":"AppsFlyer","call":"SetAppId","appId":"com.studio.skybounce"})",
    };
    lines.erase(lines.begin(), lines.begin() + 5);
    EXPECT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size() && i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
    EXPECT_THAT(LogLines("Warning"), IsEmpty());
    EXPECT_THAT(LogLines("Error"), IsEmpty());
}

TEST_F(BackendsTest, TextsThatAreNotUtf8AreJournaledNotThrown) {
    StartReady();
    // The byte ff can't occur in UTF-8 and c3 needs a second byte after it, so both the event name
    // and the parameter key are malformed.
    sdk.BuiltIn().CustomEvent("Bad\xff", {{"k\xc3", "v"}});
    auto lines = JournalLines();
    ASSERT_FALSE(lines.empty());
    // With false as the last argument the parser doesn't throw but returns a discarded value, so
    // the line that didn't parse can be printed.
    auto entry = nlohmann::json::parse(lines.back(), nullptr, false);
    ASSERT_FALSE(entry.is_discarded()) << lines.back();
    // The bad byte has become U+FFFD, the replacement character, which takes three bytes in UTF-8.
    // The good letters before it are kept.
    EXPECT_EQ(entry["event"], "Bad\xef\xbf\xbd");
}

TEST_F(BackendsTest, DependencyCheckRunsOnWorkerThreadAndAnswersAtFixedLatency) {
    Start(sdk);
    const auto mainThread = std::this_thread::get_id();
    // Atomic because the check writes it on the worker thread while the test reads it on the main
    // one.
    std::atomic<bool> checkedOnWorker{false};
    // A slow check still answers exactly at the latency; a fast one not before.
    sdk.AppAnalytics().SetDependencyCheck([&] {
        checkedOnWorker = std::this_thread::get_id() != mainThread;
        // Real time, unlike the test's clock. It makes the worker slow enough that the clock can
        // reach the latency before the check is done, and the answer still has to arrive then.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return DependencyStatus::Available;
    });
    std::vector<std::pair<DependencyStatus, bool>> answers;
    sdk.AppAnalytics().CheckAndFixDependenciesAsync([&](DependencyStatus status) {
        answers.emplace_back(status, std::this_thread::get_id() == mainThread);
    });

    // The check is still running, so this event is refused and dropped, not queued. That is why
    // the journal holds three lines at the end: request, answer and the second LogEvent.
    sdk.AppAnalytics().LogEvent("LevelStarted", "LevelId", "0");
    EXPECT_THAT(LogLines("Warning"), ElementsAre(HasSubstr("Firebase: LogEvent(\"LevelStarted\") refused")));
    // At 10.24, a hundredth before the answer is due, nothing may have been reported even if the
    // worker has already finished.
    At(now + kLatency - 0.01);
    EXPECT_THAT(answers, IsEmpty());
    EXPECT_FALSE(sdk.AppAnalytics().IsAvailable());

    At(now + 0.01);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, DependencyStatus::Available);
    EXPECT_TRUE(answers[0].second) << "continuation ran off the main thread";
    EXPECT_TRUE(checkedOnWorker);
    EXPECT_TRUE(sdk.AppAnalytics().IsAvailable());

    sdk.AppAnalytics().LogEvent("LevelStarted", "LevelId", "0");
    auto lines = JournalLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], R"({"time":10.25,"backend":"Firebase","call":"DependenciesChecked","status":"Available"})");
    EXPECT_THAT(lines[2], HasSubstr(R"("event":"LevelStarted","params":{"LevelId":"0"})"));
}

TEST_F(BackendsTest, DependencyCheckFailsWhenConfigured) {
    struct Case {
        const char* how;
        bool bySetting;
    };
    for (const Case& c : {Case{"setting", true}, Case{"test hook", false}}) {
        SCOPED_TRACE(c.how);
        // The cases share a data folder, so without this the second would find the first one's
        // lines and the count of two would be wrong.
        fs::remove(EventJournal::PathIn(dataDir.string()));  // each case is a fresh install
        AnalyticsBackends backends;
        AnalyticsSdkSettings settings;
        if (c.bySetting)
            settings.dependencyStatus = ParseDependencyStatus("UnavailableMissing").value();
        backends.Start(dataDir.string(), Clock(), settings);
        // The hook goes in after Start and before the check is requested, so that this check is
        // the one to use it.
        if (!c.bySetting)
            backends.AppAnalytics().SetDependencyCheck([] { return DependencyStatus::UnavailableMissing; });
        std::optional<DependencyStatus> answer;
        backends.AppAnalytics().CheckAndFixDependenciesAsync([&](DependencyStatus s) { answer = s; });
        At(now + kLatency);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, DependencyStatus::UnavailableMissing);
        EXPECT_STREQ(DependencyStatusName(*answer), "UnavailableMissing");
        EXPECT_FALSE(backends.AppAnalytics().IsAvailable());
        // An app whose check failed stays unavailable, so this event adds no line to the request
        // and its answer.
        backends.AppAnalytics().LogEvent("Critical", "a", "b");
        auto lines = JournalLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_THAT(lines[1], HasSubstr(R"("status":"UnavailableMissing")"));
    }
    // Names are matched with their case, and an unknown one gives an empty optional instead of
    // some default status.
    EXPECT_FALSE(ParseDependencyStatus("available").has_value());
}

TEST_F(BackendsTest, AnswerFromWorkerThreadForDestroyedBackendIsDropped) {
    bool called = false;
    {
        // Lives just to the end of the block and is destroyed with both answers outstanding. The
        // flag is declared outside, so it is still there to be read afterwards.
        AnalyticsBackends shortLived;
        shortLived.Start(dataDir.string(), Clock());
        shortLived.AppAnalytics().CheckAndFixDependenciesAsync([&](DependencyStatus) { called = true; });
        shortLived.Social().Init([&] { called = true; });
    }
    // Moves to the moment at which both answers would have come due, so a callback that had
    // outlived its backend would set the flag here.
    At(now + kLatency);
    EXPECT_FALSE(called);
}

TEST_F(BackendsTest, TrackerInstanceFollowsItsSetting) {
    AnalyticsSdkSettings noTracker;
    noTracker.trackerPresent = false;
    Start(sdk, noTracker);
    // A null tracker is a normal state, so callers have to test the pointer before they log.
    EXPECT_EQ(sdk.Tracker(), nullptr);
    sdk.SetTrackerPresent(true);
    ASSERT_NE(sdk.Tracker(), nullptr);
    sdk.Tracker()->LogEvent("Critical", "a", "b", 0);
    EXPECT_EQ(JournalLines().size(), 1u);

    // Applying settings also works in the other direction and takes away a tracker that was
    // switched on by hand.
    sdk.Apply(noTracker);
    EXPECT_EQ(sdk.Tracker(), nullptr);
    sdk.Reset();
    EXPECT_EQ(sdk.Tracker(), nullptr) << "Reset keeps the settings";
}

TEST_F(BackendsTest, SocialSdkInitialisesThroughDispatcherThreadAfterLatency) {
    Start(sdk);
    int completions = 0;
    // Both calls come before Init, so each gives a warning and leaves no line, which the count of
    // three at the end relies on.
    sdk.Social().ActivateApp();
    sdk.Social().LogAppEvent("OnAppLaunch", std::nullopt, {});
    EXPECT_EQ(LogLines("Warning").size(), 2u);

    // The callback itself logs an event. That works because the SDK is marked initialised first,
    // and the journal shows InitComplete ahead of this ActivateApp.
    sdk.Social().Init([&] {
        ++completions;
        EXPECT_TRUE(sdk.Social().IsInitialized()) << "ready before the callback";
        sdk.Social().ActivateApp();
    });
    At(now + kLatency / 2);
    EXPECT_FALSE(sdk.Social().IsInitialized());
    EXPECT_EQ(completions, 0);
    // The two halves add up to the full latency, at 10.25. The further second gives a completion
    // wrongly run twice the chance to show.
    At(now + kLatency / 2);
    At(now + 1);
    EXPECT_EQ(completions, 1);
    auto lines = JournalLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(lines[1], HasSubstr(R"("time":10.25,"backend":"Facebook","call":"InitComplete")"));
    EXPECT_THAT(lines[2], HasSubstr(R"("call":"ActivateApp")"));
}

TEST_F(BackendsTest, SocialAppIdsComeFromTheSetting) {
    struct Case {
        std::optional<std::string> setting;
        std::vector<std::string> ids;
    };
    // Commas and blanks both separate ids, alone or together, so the last text gives three. A
    // setting that is absent or blank gives an empty list and not a list with an empty id.
    const std::vector<Case> cases = {
        {std::nullopt, {}},
        {"", {}},
        {"  ", {}},
        {"1234567890", {"1234567890"}},
        {"111,222", {"111", "222"}},
        {" 111 , 222 333 ", {"111", "222", "333"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.value_or("(absent)"));
        AnalyticsSdkSettings settings;
        settings.facebookAppId = c.setting;
        // Applied without a Start, so the ids follow the setting directly and each case replaces
        // the list of the one before.
        sdk.Apply(settings);
        EXPECT_EQ(sdk.Social().AppIds(), c.ids);
    }
}

TEST_F(BackendsTest, GameAnalyticsRefusesProgressionBeforeInitialize) {
    Start(sdk);
    sdk.GameAnalytics().AddProgressionEvent(ProgressionStatus::Start, "0");
    EXPECT_THAT(JournalLines(), IsEmpty());
    EXPECT_EQ(LogLines("Warning").size(), 1u);
    // The refused event isn't sent afterwards: the journal holds the Initialize line and the new
    // "Complete" event, two in all.
    sdk.GameAnalytics().Initialize();
    sdk.GameAnalytics().AddProgressionEvent(ProgressionStatus::Complete, "0");
    auto lines = JournalLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[1], HasSubstr(R"("event":"Complete","progression":"0")"));
}

TEST_F(BackendsTest, AttributionKeyIsNeverJournaledOrLoggedInClear) {
    Start(sdk);
    const std::string key = "Zq8sKx2LmP0vabcd";
    sdk.Attribution().SetDeveloperKey(key);
    sdk.Attribution().SetAppId("com.studio.skybounce");
    sdk.Attribution().Init(key, "AppsFlyerTrackerCallbacks");
    EXPECT_TRUE(sdk.Attribution().IsStarted());
    EXPECT_EQ(sdk.Attribution().CallbackObjectName(), "AppsFlyerTrackerCallbacks");

    auto lines = JournalLines();
    // Both calls that carry the key write a line, with the app id between them, so the masking is
    // checked in each place.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(lines[0], HasSubstr(R"("call":"SetDeveloperKey","key":"****abcd")"));
    EXPECT_THAT(lines[2], HasSubstr(R"("call":"Init","key":"****abcd","callbackObject":"AppsFlyerTrackerCallbacks")"));
    // Looks for the beginning of the key, which the masked form leaves out, in the journal and
    // then in the captured log as well.
    for (const auto& line : lines) EXPECT_THAT(line, Not(HasSubstr("Zq8s")));
    for (const auto& line : engine::Log::Captured()) EXPECT_THAT(line, Not(HasSubstr("Zq8s")));

    // From eight characters on, the last four are shown. With seven, four would be more than half
    // of the key, so a shorter one is hidden completely and its length isn't given away.
    EXPECT_EQ(AttributionSdk::MaskKey("abcdefgh"), "****efgh");
    EXPECT_EQ(AttributionSdk::MaskKey("abcdefg"), "****");
    EXPECT_EQ(AttributionSdk::MaskKey(""), "****");
}

}  // namespace
}  // namespace sdktest
