/*
 * Checks the rules AdsManager applies before an ad reaches the screen: when it initialises, what
 * it shows at launch and why it refuses. The tests launch through Start, or through Prepare and
 * Ready when something has to be set between the two, then move game time with Run and read the
 * SDK state, the captured log and the event journal. Two moments counted from the ready event
 * explain the timings: a mediation ad loads after the fixture's 1 s loadDelay, and LateStart runs
 * at 1.5 s. Tests that launch several times clear events or write stored flags again, so one
 * launch's results do not count for the next.
 */
#include <gmock/gmock.h>

#include "ads_fixture.h"
#include "tests/expect_log.h"

namespace kitadstest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using json = nlohmann::json;

class AdsStartUp : public AdsTest {};

TEST_F(AdsStartUp, StartsOnceWhenRemoteSettingsAreReadyAndLateStartFollowsOnce) {
    // Counted before the launch, so that the last check can tell whether FreshEngine gives back
    // exactly the subscriptions the launch took.
    const size_t subscribersBefore = RemoteSettingsManager::OnUnityRemotConfigUpdated.Count();
    Prepare();
    // Nothing answers: the remote settings start-up timeout makes them ready.
    Run(9.9);
    // The timeout falls between 9.9 s and 10.1 s of game time: not ready here, ready after the
    // next 0.2 s.
    EXPECT_FALSE(Ads()->IsInit());
    Run(0.2);
    ASSERT_TRUE(Ads()->IsInit());
    EXPECT_TRUE(Logged("Log: AdsManager : OnUnityRemotConfigUpdated RemoteConfig Ready"));
    EXPECT_TRUE(Logged("Log: AdsMediation Initialization..."));
    // The ids are logged with their last four characters only: 24681357 becomes ****1357 and
    // 97531864 becomes ****1864.
    EXPECT_TRUE(Logged("Log: UnityRemoteID, Android: ****1357 IOS: ****1864"));
    EXPECT_TRUE(Logged("Log: UnityAds Init with: ****1357"));
    EXPECT_TRUE(Mediation().IsStarted());
    EXPECT_TRUE(Mediation().GdprConsent());
    EXPECT_EQ(Video().GameId(), k_VideoGameId);
    EXPECT_EQ(Ads()->UnityVideo.PlaceIdIOS(), "97531864");
    EXPECT_EQ(Ads()->UnityVideo.PlacementId(), "rewardedVideo");

    Run(1.3);
    // Game time is 11.4 s, which is 1.3 s to 1.5 s after the ready event, so LateStart is still
    // pending when the second ready event comes. That event must neither initialise mediation
    // again nor schedule another LateStart.
    EXPECT_FALSE(Logged("Log: AdsManager-LateStart()"));
    RemoteSettingsManager::OnUnityRemotConfigUpdated.Invoke();
    EXPECT_TRUE(Logged("Log: AdsManager-InitMediation() already initialized"));
    Run(0.3);
    EXPECT_EQ(CountLogged("Log: AdsManager-LateStart()"), 1u);
    // A LateStart scheduled by the second ready event would be due 1.5 s after it and so fall
    // within this run. The count staying at 1 rules that out.
    Run(3);
    EXPECT_EQ(CountLogged("Log: AdsManager-LateStart()"), 1u);
    EXPECT_EQ(CountLogged("Log: AdsMediation Initialization..."), 1u);

    // Looks for the ids in full. The masked form passes because it lacks the leading characters.
    for (const std::string& line : engine::Log::Captured()) {
        if (line.rfind("Log: RewardedVideoSdk:", 0) == 0) continue;  // the stand-in's own line
        for (const std::string& secret : {k_PublisherId, k_VideoGameId, std::string("97531864")})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }

    FreshEngine();
    EXPECT_EQ(RemoteSettingsManager::OnUnityRemotConfigUpdated.Count(), subscribersBefore) << "unsubscribed";
}

TEST_F(AdsStartUp, RemoteVideoGameIdReplacesTheSetting) {
    // The id arrives as a JSON number and reaches the SDK as text. Only the Android id is served,
    // so the iOS one keeps the fixture's value.
    Start({{"UnityIdAndroid", 13572468}});
    EXPECT_TRUE(Logged("Log: UnityRemoteID, Android: ****2468 IOS: ****1864"));
    EXPECT_EQ(Video().GameId(), "13572468");
}

// Loaded before LateStart (the shipped timings) or after it: one interstitial,
// at launch, and none armed for later.
TEST_F(AdsStartUp, LaunchInterstitialIsShownOnceAtLaunchWheneverItLoads) {
    struct Case {
        float loadDelay;
        double hiddenUntil, shownBy;  // seconds after the remote settings are ready
    };
    // With loadDelay 1 the ad is there before LateStart, so LateStart at 1.5 s decides: hidden at
    // 1.45 s, shown by 1.6 s. With loadDelay 2 LateStart has already run, so the load decides:
    // hidden at 1.95 s, shown by 2.1 s.
    for (const Case c : {Case{1, 1.45, 1.6}, Case{2, 1.95, 2.1}}) {
        SCOPED_TRACE(c.loadDelay);
        // Has to be set before Start, because Prepare hands the network settings to the SDKs.
        networks.mediation.loadDelay = c.loadDelay;
        ClearEvents();
        Start({{"IsShowInterstitialOnLaunch", true}, {"IsInterstitialEnabled", true}});
        Run(c.hiddenUntil);
        EXPECT_EQ(Mediation().ShownAd(), nullptr);
        Run(c.shownBy - c.hiddenUntil);
        ASSERT_NE(Mediation().ShownAd(), nullptr);
        // Waits out the fixture's 0.5 s closeDelay before close is pressed.
        Run(0.6);
        Mediation().ShownAd()->PressClose();
        // Longer than either loadDelay, so a replacement ad is loaded when the screen is found
        // empty. The absence then comes from the launch rule and not from a missing ad.
        Run(2.5);
        EXPECT_TRUE(Ads()->IsInterstitialLoaded());
        EXPECT_EQ(Mediation().ShownAd(), nullptr) << "armed once per launch";
        EXPECT_THAT(EventsOf("Ads"),
                    ElementsAre("Ads / HeyZap_NetworkFill / house", "Ads / HeyZap_Interstitial / house"));

        // The first game-over interstitial comes alone.
        Ads()->ShowInterstitial();
        ASSERT_NE(Mediation().ShownAd(), nullptr);
        Run(0.6);
        Mediation().ShownAd()->PressClose();
        Run(2.5);
        // Closing the game-over ad and loading yet another must not bring up a second one by
        // itself.
        EXPECT_EQ(Mediation().ShownAd(), nullptr);
    }
}

// An SDK that reports a loaded interstitial once, to the listener of that
// moment, and not again on a fetch: the one loaded before LateStart still
// shows at launch, once.
TEST_F(AdsStartUp, LaunchInterstitialLoadedBeforeLateStartShowsWithoutBeingReportedAgain) {
    // With a single report, code that waits for the next availability report would miss this ad,
    // so LateStart has to find the loaded one itself.
    networks.mediation.reportLoadedAgain = false;
    Start({{"IsShowInterstitialOnLaunch", true}, {"IsInterstitialEnabled", true}});
    // Stops between the load at 1 s and LateStart at 1.5 s. The next 0.4 s carries the test past
    // LateStart.
    Run(1.2);
    ASSERT_TRUE(Mediation().IsInterstitialAvailable()) << "loaded before LateStart";
    EXPECT_EQ(Mediation().ShownAd(), nullptr);
    Run(0.4);
    ASSERT_NE(Mediation().ShownAd(), nullptr) << "shown when LateStart arms the launch interstitial";
    Run(0.6);
    Mediation().ShownAd()->PressClose();
    Run(2.5);
    EXPECT_EQ(Mediation().ShownAd(), nullptr) << "armed once per launch";
    EXPECT_THAT(EventsOf("Ads"), ElementsAre("Ads / HeyZap_NetworkFill / house", "Ads / HeyZap_Interstitial / house"));
}

class Interstitial : public AdsTest {};

TEST_F(Interstitial, RefusalTableAsksAvailabilityBeforeTheStoredFlag) {
    struct Case {
        bool enabled, fills, removedAds;
        const char* log;  // null: shown
    };
    // The third row has two reasons to refuse, no fill and the purchase, and the log names the
    // purchase. The fourth row has the same lack of fill without the purchase and gets the shorter
    // line.
    const Case cases[] = {
        {false, true, false, "Log: AdsManager: Interstitial is disabled by RemoteSettings"},
        {true, true, true, "Log: AdsManager: ShowInterstitial: Interstitial is not available, player bought RemoveAds"},
        {true, false, true, "Log: AdsManager: ShowInterstitial: Interstitial is not available, player bought RemoveAds"},
        {true, false, false, "Log: AdsManager: ShowInterstitial: Interstitial is not available"},
        {true, true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.log ? c.log : "shown"));
        MediationFills(c.fills ? 1.f : 0.f);
        Start({{"IsInterstitialEnabled", c.enabled}});
        // Written for every row, true or false, so that a purchase from the row before cannot
        // carry over.
        Storage()->SetRemovedAds(c.removedAds);
        Run(1.5);
        // Cleared right before the call because a refusal is compared with the whole log: exactly
        // one line and nothing else.
        engine::Log::ClearCaptured();
        Ads()->ShowInterstitial();
        EXPECT_EQ(Mediation().ShownAd() != nullptr, c.log == nullptr);
        if (c.log) {
            EXPECT_EQ(engine::Log::Captured(), std::vector<std::string>{c.log});
        } else {
            EXPECT_TRUE(Logged("Log: Ad: Shown Interstitial from network: house"));
        }
    }
}

TEST_F(Interstitial, GameOverAsksOnEveryThirdFailedRunOfTheSession) {
    Start({{"InterstitialGameOverCounter", 3}, {"IsInterstitialEnabled", true}});
    Run(1.5);
    std::vector<int> asked;
    for (int run = 1; run <= 10; ++run) {
        engine::Log::ClearCaptured();
        // The attempt is added before the rule is applied, so the third failed run is judged with
        // a count of 3 and not 2. With the counter at 3, runs 3, 6 and 9 show an ad, while run 10
        // does not.
        Mediator::Instance()->LogLevelFailed();  // counts the attempt, then the rule
        EXPECT_EQ(Storage()->SessionAttempts, run);
        EXPECT_TRUE(Logged("Log: AdsManager.TryShowInterstitialOnGameOver(): SessionAttempts: " +
                           std::to_string(run) + " InterstitialGameOverCounter: 3"));
        if (Mediation().ShownAd()) {
            asked.push_back(run);
            Run(0.6);
            Mediation().ShownAd()->PressClose();
        }
        Run(1.1);  // the next interstitial loads
    }
    EXPECT_THAT(asked, ElementsAre(3, 6, 9));
}

TEST_F(Interstitial, NoGameOverInterstitialWithoutAttemptsOrWithACounterBelowOne) {
    // A plain remainder test would not be enough for these values: 0 cannot be a divisor, and with
    // -2 the attempts 0, 2 and 6 leave no remainder, yet no ad may show.
    for (int counter : {0, -2}) {
        Start({{"InterstitialGameOverCounter", counter}, {"IsInterstitialEnabled", true}});
        Run(1.5);
        for (int attempts : {0, 1, 2, 6}) {
            Storage()->SessionAttempts = attempts;
            Ads()->TryShowInterstitialOnGameOver();
            EXPECT_EQ(Mediation().ShownAd(), nullptr) << counter << " " << attempts;
        }
    }
    // Counter 1 is the smallest that works. Zero attempts are refused although 0 is a multiple of
    // 1, and the first attempt then shows an ad, which proves that one was loaded during the
    // refusal too.
    Start({{"InterstitialGameOverCounter", 1}, {"IsInterstitialEnabled", true}});
    Run(1.5);
    Ads()->TryShowInterstitialOnGameOver();
    EXPECT_EQ(Mediation().ShownAd(), nullptr) << "no attempt this session";
    Storage()->SessionAttempts = 1;
    Ads()->TryShowInterstitialOnGameOver();
    EXPECT_NE(Mediation().ShownAd(), nullptr);
}

class RemovedAds : public AdsTest {};

TEST_F(RemovedAds, StoredFlagRefusesBannerInterstitialAndVideo) {
    // The launch is split so that the purchase is stored before the ready event, and therefore
    // before LateStart asks for the banner.
    Prepare();
    Storage()->SetRemovedAds(true);
    Ready(json{{"IsBannerEnabled", true}, {"IsInterstitialEnabled", true}, {"IsVideosEnabled", true}});
    Run(2.5);
    EXPECT_TRUE(Logged("Warning: AdsManager: Not showing Banner, player bought Removed Ads"));
    EXPECT_EQ(Mediation().ShownBanner(), nullptr);
    // With both ads loaded, the refusals that follow cannot be put down to missing fill.
    ASSERT_TRUE(Ads()->IsInterstitialLoaded());
    ASSERT_TRUE(Ads()->IsRewardVideoLoaded());

    Ads()->ShowInterstitial();
    EXPECT_TRUE(Logged("Log: AdsManager: ShowInterstitial: Interstitial is not available, player bought RemoveAds"));
    VideoCalls v;
    Ads()->ShowRewardVideo(v.Success(), v.Start(), v.End());
    EXPECT_TRUE(Logged("Error: AdsManager-ShowRewardVideo(): HeyZap + UnityAds, not showing video, player bought Removed Ads"));
    // Outlasts the 2 s videoLength, so a callback that came late would still be caught.
    Run(3);
    EXPECT_THAT(v.calls, IsEmpty());
    EXPECT_EQ(Mediation().ShownAd(), nullptr);
    EXPECT_EQ(Video().ShownVideo(), nullptr);
    EXPECT_TRUE(Storage()->RemovedAds());
}

class Banner : public AdsTest {};

TEST_F(Banner, ShownAtLateStartAndToldToEverySubscriberOfTheSharedMap) {
    sbtest::ExpectLogged logged("Error: List has a Null Ref. Please double check when deleting objects if it's deleted from the list also.");
    Prepare();
    std::vector<std::string> told;
    auto subscriber = [&](const char* name) {
        return [&told, name](bool visible) { told.push_back(std::string(name) + (visible ? " shown" : " hidden")); };
    };
    Ads()->OnBannerStateChange["a-before"] = subscriber("before");
    // The empty entry sits between the two live ones, both by key and by order of insertion. It is
    // reported in the log and skipped, and the entry after it is still told.
    Ads()->OnBannerStateChange["b-gone"] = nullptr;
    Ready(json{{"IsBannerEnabled", true}});
    // Added after the ready event but before LateStart shows the banner, which is early enough to
    // be told.
    Ads()->OnBannerStateChange["c-after"] = subscriber("after");
    Run(1.4);
    EXPECT_EQ(Mediation().ShownBanner(), nullptr);
    Run(1.2);  // LateStart at 1.5 s, then the banner's fetch
    ASSERT_NE(Mediation().ShownBanner(), nullptr);
    EXPECT_TRUE(Ads()->IsBannerVisible());
    EXPECT_THAT(told, ElementsAre("before shown", "after shown"));
    EXPECT_TRUE(Logged("Error: AdsMediation: Banner, State: loaded, Tag: default, Network: house"));
    EXPECT_TRUE(Logged("Log: Ad: Shown Banner from network: house"));
    EXPECT_EQ(CountLogged("Error: List has a Null Ref. Please double check when deleting objects if it's deleted "
                          "from the list also."),
              1u);

    told.clear();
    // Hides the shown banner and tells the subscribers. The HideBanner call after it finds nothing
    // visible, so each live subscriber ends up with one message.
    Ads()->RemoveAds();
    EXPECT_EQ(Mediation().ShownBanner(), nullptr);
    EXPECT_FALSE(Ads()->IsBannerVisible());
    Ads()->HideBanner();  // not visible: nobody is told
    EXPECT_THAT(told, ElementsAre("before hidden", "after hidden"));

    told.clear();
    Ads()->ToggleBannerVisiblityDebug();
    EXPECT_TRUE(Ads()->IsBannerVisible());
    EXPECT_EQ(Mediation().ShownBanner(), nullptr) << "no SDK call";
    EXPECT_THAT(told, ElementsAre("before shown", "after shown"));
}

TEST_F(Banner, DisabledRemotelyOrUnfilled) {
    Start();  // local defaults: banner off
    Run(2.6);
    EXPECT_FALSE(LoggedContaining("Banner")) << "LateStart does not ask for it";
    Ads()->ShowBanner();
    // Slightly more than the 1 s a fetch takes, so a banner requested in spite of the setting
    // would have appeared by now.
    Run(1.1);
    EXPECT_TRUE(Logged("Warning: AdsManager: Banner is disabled by RemoteSettings"));
    EXPECT_EQ(Mediation().ShownBanner(), nullptr);

    MediationFills(0);
    Start({{"IsBannerEnabled", true}});
    // Drops the events of the first launch. The two expected below come in order of failure: the
    // interstitial fetch at about 1 s, then the banner, asked for at 1.5 s, at about 2.5 s.
    ClearEvents();
    Run(2.6);
    EXPECT_FALSE(Ads()->IsBannerVisible());
    EXPECT_TRUE(Logged("Log: Ad: Failed to show Banner from network: house"));
    EXPECT_THAT(EventsOf("Ads_NoFill"), ElementsAre("Ads_NoFill / HeyZap Interstitial Fetch Failed / house",
                                                    "Ads_NoFill / HeyZap Banner NoFill / house"));
}

class DebugOperations : public AdsTest {};

// The two request methods answer with an error line, while ShowTestSuite reaches the SDK, which
// then reports a shown suite.
TEST_F(DebugOperations, RequestsAreNotImplementedAndTheTestSuiteShows) {
    sbtest::ExpectLogged logged({"Error: AdsManager-RequestBanner() is not implemented",
                                 "Error: AdsManager-RequestInterstital() is not implemented"});
    Start();
    Ads()->RequestBanner();
    Ads()->RequestInterstital();
    EXPECT_TRUE(Logged("Error: AdsManager-RequestBanner() is not implemented"));
    EXPECT_TRUE(Logged("Error: AdsManager-RequestInterstital() is not implemented"));
    Ads()->ShowTestSuite();
    EXPECT_NE(Mediation().ShownTestSuite(), nullptr);
}

}  // namespace
}  // namespace kitadstest
