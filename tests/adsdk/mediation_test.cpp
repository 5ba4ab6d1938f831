/*
 * Drives the ad mediation SDK frame by frame and compares what its listeners report, in order,
 * with exact lists. A typical test applies settings with Configure, attaches recorders and starts
 * the SDK through StartMediation, fetches, and runs past the load delay of about one second. It
 * then drains the recorded events so that the next comparison covers only the step under test.
 * Full-screen ads, banners and the test suite are overlay objects in the engine, which the tests
 * find by name and tap by screen rectangle. The suite names are aliases of one fixture, so they
 * share its setup and differ only as labels. Tests that loop over cases reset the SDK themselves.
 */
#include <gmock/gmock.h>

#include "platform/engine/ui.h"
#include "tests/adsdk/fixture.h"
#include "tests/expect_log.h"

using namespace engine;
using namespace engine::sdk;
using adsdktest::AdsFixture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using MediationStart = AdsFixture;

TEST_F(MediationStart, MalformedPublisherIdIsRefusedAndNothingFills) {
    sbtest::ExpectLogged logged({"Error: AdMediationSdk: Start refused: the publisher id",
                                 "Error: AdMediationSdk: fetching an interstitial before Start is refused",
                                 "Error: AdMediationSdk: showing a banner before Start is refused"});
    // An accepted id has 32 lower-case hexadecimal digits, as kPublisherId does. The entries break
    // that by length, by case, or by a character that is not a hexadecimal digit.
    const char* ids[] = {
        "",
        "0123456789abcdef0123456789abcde",    // 31
        "0123456789abcdef0123456789abcdef0",  // 33
        "0123456789ABCDEF0123456789ABCDEF",   // upper case
        "0123456789abcdeg0123456789abcdef",   // not hexadecimal
        "0123456789abcdef 123456789abcdef",
    };
    for (const char* id : ids) {
        // Without clearing, refusals from earlier ids would add up and the count of exactly one
        // would fail from the second id on.
        Log::ClearCaptured();
        EXPECT_FALSE(mediation.Start(id, 0)) << id;
        EXPECT_EQ(CountLog("Error: AdMediationSdk: Start refused"), 1u) << id;
        EXPECT_FALSE(mediation.IsStarted());
    }
    // StartMediation would start the SDK, so the one listener this test needs is attached by hand.
    mediation.SetInterstitialDisplayListener(Recorder("interstitial"));
    mediation.FetchInterstitial();
    mediation.ShowBanner({});
    Run(5);
    EXPECT_FALSE(mediation.IsInterstitialAvailable());
    EXPECT_FALSE(mediation.IsBannerShown());
    mediation.ShowInterstitial();
    // The refused fetch reports nothing to the listener; only the attempt to show does, so the
    // list holds a single "failed".
    EXPECT_THAT(TakeEvents(), ElementsAre("interstitial failed default"));
    EXPECT_EQ(mediation.ShownAd(), nullptr);

    // Earlier refusals do not block a later valid start. Once started, even the same id is turned
    // down.
    EXPECT_TRUE(mediation.Start(adsdktest::kPublisherId, 0));
    EXPECT_FALSE(mediation.Start(adsdktest::kPublisherId, 0)) << "a second start";
}

TEST_F(MediationStart, StartNamesEachNetworkAndKeepsTheConsent) {
    AdsSettings s;
    // After the name come the fill rates for interstitial, video and banner, in that order: 0
    // never fills, 1 always does, and 0.5 fills about half the time.
    s.mediation.networks = {{"house", 1, 1, 1}, {"partner", 1, 1, 1}};
    Configure(s);
    mediation.SetGdprConsent(true);
    std::vector<std::string> seen;
    // Attached before Start, because the "initialized" reports arrive during that call.
    // StartMediation would not do here, as it clears the events it recorded while starting.
    mediation.SetNetworkCallbackListener([&](const std::string& n, const std::string& e) { seen.push_back(n + " " + e); });
    ASSERT_TRUE(mediation.Start(adsdktest::kPublisherId, 0));
    EXPECT_THAT(seen, ElementsAre("house initialized", "partner initialized"));
    EXPECT_TRUE(mediation.GdprConsent());
}

using MediationFetch = AdsFixture;

TEST_F(MediationFetch, AvailableOnlyAfterTheLoadDelay) {
    StartMediation();
    // The video is fetched first, and the reports further down come in the same order.
    mediation.FetchIncentivized();
    mediation.FetchInterstitial();
    // Run rounds to whole frames: 0.95 s is 57 frames, and the 0.1 s below adds 6. The two checks
    // therefore sit at 0.95 s and 1.05 s, either side of the delay.
    Run(0.95);
    EXPECT_FALSE(mediation.IsInterstitialAvailable());
    EXPECT_FALSE(mediation.IsIncentivizedAvailable());
    EXPECT_THAT(events, IsEmpty());
    Run(0.1);
    EXPECT_TRUE(mediation.IsInterstitialAvailable());
    EXPECT_TRUE(mediation.IsIncentivizedAvailable());
    EXPECT_THAT(TakeEvents(), ElementsAre("network house available", "video available default",
                                          "network house available", "interstitial available default"));
    // Already loaded: the same ad is reported again at the next frame, and
    // nothing is loaded anew.
    mediation.FetchInterstitial();
    // The repeated report must not arrive inside the fetch call itself. The 0.02 s that follows
    // rounds to a single frame, which is when it is due.
    EXPECT_THAT(events, IsEmpty());
    Run(0.02);
    EXPECT_THAT(TakeEvents(), ElementsAre("network house available", "interstitial available default"));
    // Longer than a full load, so a second load would show up here as another report.
    Run(2);
    EXPECT_THAT(events, IsEmpty());
    EXPECT_TRUE(mediation.IsInterstitialAvailable());
}

TEST_F(MediationFetch, FillRateZeroIsNeverAvailableAndRetries) {
    AdsSettings s;
    s.mediation.networks = {{"house", 0, 0, 0}};
    Configure(s);
    StartMediation();
    mediation.FetchInterstitial();
    Run(25);  // the fetch at 0 s, retries at 11 s and 22 s
    EXPECT_FALSE(mediation.IsInterstitialAvailable());
    // Each attempt fails one second after it begins, at about 1 s, 12 s and 23 s, and the next
    // follows ten seconds after a failure. A fourth would start near 33 s, beyond this run.
    EXPECT_THAT(TakeEvents(), ElementsAre("network house fetch_failed", "interstitial fetch_failed default",
                                          "network house fetch_failed", "interstitial fetch_failed default",
                                          "network house fetch_failed", "interstitial fetch_failed default"));
    mediation.ShowInterstitial();
    EXPECT_THAT(TakeEvents(), ElementsAre("interstitial failed default"));
}

TEST_F(MediationFetch, WaterfallServesFromTheFirstNetworkThatFills) {
    AdsSettings s;
    // List order is the order in which networks are asked. "empty" never fills, so the request
    // passes to "house" after one failure report.
    s.mediation.networks = {{"empty", 0, 0, 0}, {"house", 1, 1, 1}};
    Configure(s);
    StartMediation();
    mediation.FetchInterstitial();
    // One load delay covers the whole waterfall; the second network does not add another second.
    Run(1.1);
    EXPECT_THAT(TakeEvents(), ElementsAre("network empty fetch_failed", "network house available",
                                          "interstitial available default"));
    mediation.ShowInterstitial();
    EXPECT_THAT(TakeEvents(), ElementsAre("network house show", "interstitial show default"));
    EXPECT_EQ(mediation.ShownAd()->TitleText(), "House ad - house");
}

TEST_F(MediationFetch, SameSeedReplaysTheSameFills) {
    auto fills = [&](uint64_t seed) {
        AdsSettings s;
        s.seed = seed;
        s.mediation.networks = {{"house", 0.5f, 0.5f, 0.5f}};
        // These short delays pack many attempts into the run. A failure costs about 2 s, one to
        // load and one to wait, and a fill about 1 s.
        s.mediation.retryDelay = 1;
        s.mediation.closeDelay = 0;
        s.simulateUser = SimulatedUser::Watch;  // each ad is closed at once, and the next one fetched
        s.simulateAfter = 0;
        // Each run must begin from a clean SDK and a freshly applied seed, or the earlier run's
        // state would carry into the pattern.
        mediation.Reset();
        Configure(s);
        StartMediation();
        std::string pattern;
        // Replaces the recorder that StartMediation attached, so each outcome becomes one letter:
        // F for a fill, - for a failure.
        mediation.SetInterstitialDisplayListener([&](const std::string& state, const std::string&) {
            if (state == "available") {
                pattern += 'F';
                // Showing the ad keeps the cycle going: the simulated user closes it, closing
                // fetches the next one, and so a single FetchInterstitial feeds the whole run.
                mediation.ShowInterstitial();
            } else if (state == "fetch_failed") {
                pattern += '-';
            }
        });
        mediation.FetchInterstitial();
        Run(40);
        return pattern;
    };
    const std::string first = fills(7);
    // Even if every attempt failed, 40 s at about 2 s each would give close to 20 marks, so 15
    // leaves some slack.
    EXPECT_GE(first.size(), 15u);
    EXPECT_NE(first.find('F'), std::string::npos);
    EXPECT_NE(first.find('-'), std::string::npos);
    EXPECT_EQ(fills(7), first);
    // Guards against a seed that is ignored, which would still pass the replay check above.
    EXPECT_NE(fills(8), first);
}

using Interstitial = AdsFixture;

TEST_F(Interstitial, CloseAppearsAfterThreeSecondsAndATapClosesIt) {
    StartMediation();
    mediation.FetchInterstitial();
    Run(1.1);
    TakeEvents();
    mediation.ShowInterstitial();
    EXPECT_THAT(TakeEvents(), ElementsAre("network house show", "interstitial show default"));
    HouseAdOverlay* ad = mediation.ShownAd();
    ASSERT_NE(ad, nullptr);
    EXPECT_EQ(ad->gameObject()->name(), "house_interstitial");
    const Rect screen = ad->ScreenRect();
    EXPECT_EQ(screen.width, 1080);
    EXPECT_EQ(screen.height, 1920);
    EXPECT_FALSE(mediation.IsInterstitialAvailable()) << "shown ads are used up";

    Run(2.9);
    EXPECT_FALSE(ad->CloseVisible());
    // The rectangle is known before the button appears, which lets the test tap the empty spot.
    const Rect close = ad->CloseRect();
    // Where input scripts tap it (the top-right corner).
    EXPECT_EQ(close.x, 910);
    // Heights count up from the bottom of the screen. The button ends at 910 + 130 = 1040 and 1750
    // + 130 = 1880, leaving 40 to the right and top edges.
    EXPECT_EQ(close.y, 1750);
    EXPECT_EQ(close.width, 130);
    EXPECT_EQ(close.height, 130);
    Tap(close);  // where the button will be: nothing there yet
    EXPECT_EQ(mediation.ShownAd(), ad);
    // The 2.9 s were 174 frames, the tap took 2 and this adds 6. That makes 182, just past the 180
    // frames of three seconds.
    Run(0.1);
    ASSERT_TRUE(ad->CloseVisible());
    EXPECT_THAT(events, IsEmpty());

    Tap(ad->CloseRect());
    EXPECT_THAT(TakeEvents(), ElementsAre("interstitial hide default"));
    EXPECT_EQ(mediation.ShownAd(), nullptr);
    // ShownAd() is empty as soon as the ad closes, but the overlay object leaves the scene only
    // with the next frame.
    Step();
    EXPECT_EQ(Engine::Get().Find("house_interstitial"), nullptr);

    Run(1.1);  // the next one was fetched when the ad closed
    EXPECT_TRUE(mediation.IsInterstitialAvailable());
}

TEST_F(Interstitial, TakesTapsBeforeTheGameUiBelow) {
    GameObject* game = GameObject::Create("GameCanvas");
    game->AddComponent<Canvas>()->sortingOrder = 10;
    GameObject* buttonObject = GameObject::Create("PlayButton");
    buttonObject->transform()->SetParent(game->transform(), false);
    // Stretched over its parent, the button would receive a tap anywhere on the screen, so a count
    // of zero shows that the ad took it.
    buttonObject->AddComponent<RectTransform>()->Stretch();
    buttonObject->AddComponent<Image>();
    int gameClicks = 0;
    buttonObject->AddComponent<Button>()->onClick.AddListener([&] { ++gameClicks; });

    StartMediation();
    mediation.FetchInterstitial();
    Run(1.1);
    mediation.ShowInterstitial();
    Run(3.1);
    Tap({100, 100, 10, 10});  // on the ad, away from its button
    EXPECT_EQ(gameClicks, 0);
    Tap(mediation.ShownAd()->CloseRect());
    // The tap that closes the ad must not fall through to the game button underneath either.
    EXPECT_EQ(gameClicks, 0);
    EXPECT_EQ(mediation.ShownAd(), nullptr);
    Step();
    // Repeats the earlier tap with the ad gone. It now counts, which proves the button worked all
    // along and the zeros above came from the ad.
    Tap({100, 100, 10, 10});
    EXPECT_EQ(gameClicks, 1);
}

TEST_F(Interstitial, ShownFromTheAvailableReportStaysUpThroughASceneLoad) {
    Engine::Get().RegisterScene("Next", [] { GameObject::Create("NextSceneObject"); });
    StartMediation();
    // This takes the place of the standard recorder, so it writes the same text itself. It records
    // before showing, which keeps "available" ahead of the "show" events raised inside the nested
    // call.
    mediation.SetInterstitialDisplayListener([&](const std::string& state, const std::string& tag) {
        events.push_back("interstitial " + state + " " + tag);
        if (state == "available") mediation.ShowInterstitial();
    });
    mediation.FetchInterstitial();
    Run(1.1);
    EXPECT_THAT(TakeEvents(), ElementsAre("network house available", "interstitial available default",
                                          "network house show", "interstitial show default"));
    Engine::Get().LoadScene("Next");
    // Long enough both for the new scene to come up and for the ad's close button to appear.
    Run(3.1);
    ASSERT_NE(mediation.ShownAd(), nullptr);
    EXPECT_NE(Engine::Get().Find("NextSceneObject"), nullptr);
    Tap(mediation.ShownAd()->CloseRect());
    EXPECT_THAT(TakeEvents(), ElementsAre("interstitial hide default"));
}

TEST_F(Interstitial, AnotherFullScreenAdCannotOpenOverIt) {
    StartMediation();
    mediation.FetchInterstitial();
    mediation.FetchIncentivized();
    Run(1.1);
    TakeEvents();
    mediation.ShowInterstitial();
    mediation.ShowIncentivized();
    EXPECT_THAT(TakeEvents(), ElementsAre("network house show", "interstitial show default", "video failed default"));
    // A refused show does not use up the loaded video, unlike a successful one.
    EXPECT_TRUE(mediation.IsIncentivizedAvailable());
}

using IncentivizedVideo = AdsFixture;

TEST_F(IncentivizedVideo, FinishesAfterTheFiveSecondCountdownOrEndsWhenSkipIsTapped) {
    struct Case {
        const char* name;
        double tapSkipAt;  // < 0: watch to the end
        float timeScale;
        const char* result;
    } cases[] = {
        {"watched", -1, 1, "video incentivized_result_complete default"},
        {"watched while the game is paused", -1, 0, "video incentivized_result_complete default"},
        {"skipped", 2, 1, "video incentivized_result_incomplete default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A started SDK refuses a second Start, so each case needs a reset before StartMediation
        // can succeed.
        mediation.Reset();
        StartMediation();
        mediation.FetchIncentivized();
        Run(1.1);
        TakeEvents();
        // With the time scale at 0 the game clock stands still, and the "paused" case checks that
        // the countdown still runs to its end. It is set after loading and put back to 1 at the
        // end of the case.
        Time::timeScale() = c.timeScale;
        mediation.ShowIncentivized();
        EXPECT_THAT(TakeEvents(), ElementsAre("network house show", "video show default"));
        HouseAdOverlay* ad = mediation.ShownAd();
        ASSERT_NE(ad, nullptr);
        EXPECT_EQ(ad->gameObject()->name(), "house_video");
        EXPECT_EQ(ad->CountdownText(), "5");
        EXPECT_TRUE(ad->SkipVisible());
        EXPECT_EQ(ad->SkipRect().x, 740);
        EXPECT_EQ(ad->SkipRect().y, 1750) << "at the top right, clear of the product card";
        Step();  // the overlay's first frame
        if (c.tapSkipAt >= 0) {
            // Together with the frame above this makes exactly 120 frames, or 2 s, so 3 of the 5
            // seconds remain.
            Run(c.tapSkipAt - adsdktest::kFrame);
            EXPECT_EQ(ad->CountdownText(), "3");
            Tap(ad->SkipRect());
        } else {
            Run(4.5);
            EXPECT_EQ(ad->CountdownText(), "1");
            // The countdown has had 1 + 270 = 271 frames and shows "1" with about half a second
            // left, so it rounds up. These 28 bring it to 299, and the single step below reaches
            // 300, which is 5 s.
            Step(28);
            EXPECT_THAT(events, IsEmpty());
            EXPECT_EQ(mediation.ShownAd(), ad) << "still on screen a frame before 5 s";
            Step();
        }
        // The result comes before the hide, whether the video was watched or skipped.
        EXPECT_THAT(TakeEvents(), ElementsAre(c.result, "video hide default"));
        EXPECT_EQ(mediation.ShownAd(), nullptr);
        Time::timeScale() = 1;
    }
}

TEST_F(IncentivizedVideo, WithoutSkipTheVideoOffersNone) {
    AdsSettings s;
    s.mediation.videoSkippable = false;
    Configure(s);
    StartMediation();
    mediation.FetchIncentivized();
    Run(1.1);
    mediation.ShowIncentivized();
    HouseAdOverlay* ad = mediation.ShownAd();
    EXPECT_FALSE(ad->SkipVisible());
    // The button is not merely hidden: its object is never created.
    EXPECT_EQ(ad->gameObject()->transform()->Find("Skip"), nullptr);
}

TEST_F(IncentivizedVideo, SimulatedUserPressesTheButtons) {
    struct Case {
        SimulatedUser user;
        const char* result;
        // The time by which the video must be gone: 5 s of countdown, or a skip pressed after 1.5
        // s, each with 0.1 s to spare.
        double endsBy;
    } cases[] = {
        {SimulatedUser::Watch, "video incentivized_result_complete default", 5.1},
        {SimulatedUser::Skip, "video incentivized_result_incomplete default", 1.6},
    };
    for (const auto& c : cases) {
        AdsSettings s;
        s.simulateUser = c.user;
        s.simulateAfter = 1.5f;
        mediation.Reset();
        Configure(s);
        StartMediation();
        mediation.FetchIncentivized();
        mediation.FetchInterstitial();
        Run(1.1);
        TakeEvents();
        mediation.ShowIncentivized();
        Run(c.endsBy);
        EXPECT_THAT(TakeEvents(), ElementsAre("network house show", "video show default", c.result,
                                              "video hide default"));
        // Lets reports that follow the video's end arrive and be dropped, so the list below starts
        // with the interstitial.
        Run(1.1);
        TakeEvents();
        mediation.ShowInterstitial();
        Run(3 + 1.5 + 0.1);  // close after 3 s, pressed 1.5 s later
        EXPECT_THAT(TakeEvents(), ElementsAre("network house show", "interstitial show default",
                                              "interstitial hide default"));
    }
}

using Banner = AdsFixture;

TEST_F(Banner, ShownAsAStripAtTheBottomAndHidden) {
    StartMediation();
    // One call both loads and shows a banner: it appears by itself after the load delay, without a
    // separate fetch.
    mediation.ShowBanner({"bottom"});
    Run(0.9);
    EXPECT_FALSE(mediation.IsBannerShown());
    Run(0.2);
    ASSERT_TRUE(mediation.IsBannerShown());
    EXPECT_THAT(TakeEvents(), ElementsAre("network house banner-loaded", "banner loaded default"));
    const Rect r = mediation.ShownBanner()->ScreenRect();
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 1080);
    // The height is only bounded, not fixed, so small layout changes do not break the test.
    EXPECT_GT(r.height, 50);
    EXPECT_LT(r.height, 300);
    EXPECT_EQ(mediation.ShownBanner()->gameObject()->name(), "house_banner");

    mediation.ShowBanner({"bottom"});  // already up
    // Twice the load delay, so a reload triggered by the repeated call would be noticed.
    Run(2);
    EXPECT_THAT(events, IsEmpty());

    mediation.HideBanner();
    EXPECT_FALSE(mediation.IsBannerShown());
    Step();
    EXPECT_EQ(Engine::Get().Find("house_banner"), nullptr);
    // Hiding a banner is silent, whereas a closing interstitial or video reports "hide".
    EXPECT_THAT(events, IsEmpty());
}

TEST_F(Banner, TopPositionAndHideWhileLoading) {
    StartMediation();
    mediation.ShowBanner({"top"});
    Run(1.1);
    const Rect r = mediation.ShownBanner()->ScreenRect();
    // With heights counted from the bottom, a top banner's upper edge is at the screen height.
    EXPECT_EQ(r.y + r.height, 1920);
    mediation.HideBanner();
    mediation.ShowBanner({});
    Run(0.5);
    // Falls halfway through the one-second load. The 2 s below then show that the pending banner
    // was dropped and not merely delayed.
    mediation.HideBanner();
    TakeEvents();
    Run(2);
    EXPECT_FALSE(mediation.IsBannerShown());
    EXPECT_THAT(events, IsEmpty());
}

TEST_F(Banner, NoFillReportsAnErrorAndTriesAgainUntilHidden) {
    AdsSettings s;
    s.mediation.networks = {{"house", 1, 1, 0}};
    Configure(s);
    StartMediation();
    mediation.ShowBanner({});
    // Covers two attempts: one from 0 s that fails at 1 s, and a retry from 11 s that fails at 12
    // s.
    Run(12.1);
    EXPECT_FALSE(mediation.IsBannerShown());
    EXPECT_THAT(TakeEvents(), ElementsAre("network house banner-fetch_failed", "banner error default",
                                          "network house banner-fetch_failed", "banner error default"));
    mediation.HideBanner();
    // The next retry would be due at about 22 s, well inside this wait, so silence means hiding
    // cancelled it.
    Run(30);
    EXPECT_THAT(events, IsEmpty());
}

using TestSuite = AdsFixture;

TEST_F(TestSuite, ListsEachNetworkWithWhatItHasReady) {
    AdsSettings s;
    // "house" never fills videos, which makes the two networks end up with different ads ready.
    s.mediation.networks = {{"house", 1, 0, 1}, {"partner", 1, 1, 1}};
    Configure(s);
    StartMediation();
    mediation.SetGdprConsent(true);
    mediation.ShowMediationTestSuite();
    HouseAdOverlay* suite = mediation.ShownTestSuite();
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(suite->gameObject()->name(), "house_test_suite");
    mediation.FetchInterstitial();
    mediation.FetchIncentivized();
    // The suite was opened before these fetches, so its lines must follow the SDK's current state.
    // No frame has run yet, and both networks already read as loading.
    EXPECT_THAT(suite->Lines(), ElementsAre("Mediation test suite", "SDK: started, consent: given",
                                            "house: interstitial loading, video loading, banner -",
                                            "partner: interstitial loading, video loading, banner -"));
    Run(1.1);
    // The interstitial stops at "house", so "partner" has none although it could fill one. The
    // video passes over "house" and is served by "partner".
    EXPECT_THAT(suite->Lines(), ElementsAre("Mediation test suite", "SDK: started, consent: given",
                                            "house: interstitial ready, video -, banner -",
                                            "partner: interstitial -, video ready, banner -"));
    // The suite can be closed after only 1.1 s, without the three-second wait of an interstitial.
    ASSERT_TRUE(suite->CloseVisible());
    Tap(suite->CloseRect());
    EXPECT_EQ(mediation.ShownTestSuite(), nullptr);
}
