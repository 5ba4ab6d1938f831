/*
 * Drives the ads debug panel by tapping its buttons by name and checks what reaches the ads
 * service, the mediation, the log and the stored attempt counts. The tests launch with chosen
 * remote settings, and those that need the buttons first reveal them with five taps on the
 * trigger. Time moves only when a test runs frames, so the waits between a tap and its check are
 * part of the scenario. The last test calls the panel's operation directly instead of tapping.
 */
#include <gmock/gmock.h>

#include "panel_fixture.h"
#include "tests/expect_log.h"

namespace debugpaneltest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Copies the texts out of the GUI's current label list, so a frame has to run after a change
// before the result reflects it.
std::vector<std::string> LabelTexts() {
    std::vector<std::string> out;
    for (const engine::GUILabelItem& item : engine::GUI::labels()) out.push_back(item.text);
    return out;
}

TEST_F(PanelTest, FiveTapsOnTheHiddenSpotRevealTheButtons) {
    // With no settings given, Launch itself turns the debug canvas on.
    Launch({});
    ASSERT_TRUE(Remote()->AdsDebugCanvas()->gameObject()->activeInHierarchy());
    ASSERT_FALSE(DebugButtons()->activeInHierarchy());

    // TapOn looks objects up whether or not they are active, so this press does land on the hidden
    // button's rectangle.
    TapOn("ShowTestSuiteButton");
    EXPECT_EQ(Mediation().ShownTestSuite(), nullptr) << "a hidden button takes no tap";
    // Stops one short of the five needed, to pin the threshold: the counter reads 4 and the
    // buttons are still hidden.
    for (int i = 0; i < 4; ++i) TapOn("DebugButtonsTrigger");
    EXPECT_EQ(Remote()->TestSuiteDebugCounterClick(), 4);
    EXPECT_FALSE(DebugButtons()->activeInHierarchy());
    TapOn("DebugButtonsTrigger");
    EXPECT_TRUE(DebugButtons()->activeInHierarchy());

    TapOn("ShowTestSuiteButton");
    EXPECT_NE(Mediation().ShownTestSuite(), nullptr);
}

TEST_F(PanelTest, HiddenDebugCanvasTakesNoTaps) {
    Launch({{"IsAdsDebugEnabled", false}});
    ASSERT_FALSE(Remote()->AdsDebugCanvas()->gameObject()->activeInHierarchy());
    for (int i = 0; i < 5; ++i) TapOn("DebugButtonsTrigger");
    EXPECT_EQ(Remote()->TestSuiteDebugCounterClick(), 0);
    // activeInHierarchy would also be false under an inactive parent; activeSelf shows that the
    // object's own flag was never switched on.
    EXPECT_FALSE(DebugButtons()->activeSelf());
}

TEST_F(PanelTest, EveryButtonReachesTheAdsService) {
    // Declared ahead of the launch so that it is in place when the two request buttons log their
    // errors.
    sbtest::ExpectLogged logged({"Error: AdsManager-RequestBanner() is not implemented",
                                 "Error: AdsManager-RequestInterstital() is not implemented"});
    Launch({{"IsBannerEnabled", true}, {"IsInterstitialEnabled", true}, {"IsVideosEnabled", true}});
    RevealButtons();
    ASSERT_NE(Mediation().ShownBanner(), nullptr) << "shown at LateStart";

    TapOn("RequestBannerButton");
    EXPECT_TRUE(Logged("Error: AdsManager-RequestBanner() is not implemented"));

    // The banner is already up from the launch, so it has to be hidden before the show button can
    // prove anything.
    TapOn("HideBannerButton");
    EXPECT_EQ(Mediation().ShownBanner(), nullptr);
    EXPECT_FALSE(Ads()->IsBannerVisible());

    TapOn("ShowBannerButton");
    Run(1.1);  // the banner's fetch
    EXPECT_NE(Mediation().ShownBanner(), nullptr);
    EXPECT_TRUE(Ads()->IsBannerVisible());

    TapOn("RequestInterstitalButton");
    EXPECT_TRUE(Logged("Error: AdsManager-RequestInterstital() is not implemented"));

    ASSERT_TRUE(Ads()->IsInterstitialLoaded());
    TapOn("ShowInterstitialButton");
    ASSERT_NE(Mediation().ShownAd(), nullptr);
    Run(0.6);
    Mediation().ShownAd()->PressClose();
    Frame();
    EXPECT_EQ(Mediation().ShownAd(), nullptr);

    ASSERT_TRUE(Ads()->IsRewardVideoLoaded());
    TapOn("ShowRewardVideoButton");
    EXPECT_TRUE(Logged("Error: AdsManager-ShowRewardVideo(): Showing an HeyZap reward video..."));
    ASSERT_NE(Mediation().ShownAd(), nullptr);
    // The finish must not be reported on the tap itself, only once the video has played during the
    // run below.
    EXPECT_FALSE(Logged("Error: DebugButton: RewardVideo finished"));
    Run(2.1);
    EXPECT_EQ(CountLogged("Error: DebugButton: RewardVideo finished"), 1u);
    EXPECT_EQ(Mediation().ShownAd(), nullptr);
    Run(1.1);  // the next video loads; the shared callback serves it too
    TapOn("ShowRewardVideoButton");
    Run(2.1);
    // One more than after the first video. A callback added again on each tap would report twice
    // here and make it 3.
    EXPECT_EQ(CountLogged("Error: DebugButton: RewardVideo finished"), 2u);

    TapOn("ShowTestSuiteButton");
    ASSERT_NE(Mediation().ShownTestSuite(), nullptr);
    Mediation().ShownTestSuite()->PressClose();
    Frame();
    EXPECT_EQ(Mediation().ShownTestSuite(), nullptr);

    TapOn("ToggleFPSButton");
    ASSERT_NE(Overlay(), nullptr);
    // Gives the overlay time to fill its label, which starts out empty.
    Run(0.2);
    EXPECT_THAT(LabelTexts(), ElementsAre("FPS :60"));
    TapOn("ToggleFPSButton");
    EXPECT_EQ(Overlay(), nullptr);
    Frame();
    EXPECT_THAT(LabelTexts(), IsEmpty());

    // Compared as a difference, so the check does not depend on what the earlier taps left in the
    // count.
    const int attempts = Storage()->SessionAttempts;
    TapOn("SimulateLevelFailedButton");
    EXPECT_EQ(Storage()->SessionAttempts, attempts + 2);
}

TEST_F(PanelTest, RewardVideoInTheEditorFinishesAtOnce) {
    Launch({});
    RevealButtons();
    // Set after the launch and the reveal, so only the tap that follows runs as in the editor. No
    // time is run after it: the finish has to be logged within the tap's own frames, with no ad
    // shown by the mediation.
    engine::Application::isEditor() = true;
    TapOn("ShowRewardVideoButton");
    EXPECT_TRUE(Logged("Log: AdsManager-ShowRewardVideo(): Showing a reward video..."));
    EXPECT_TRUE(Logged("Error: DebugButton: RewardVideo finished"));
    EXPECT_EQ(Mediation().ShownAd(), nullptr);
}

// One press counts the attempt here and once more in the analytics service,
// then asks for the game-over interstitial.
TEST_F(PanelTest, LevelFailedCountsTwiceAndAsksForTheGameOverInterstitial) {
    struct Case {
        int counter;
        bool interstitial;
    } cases[] = {{2, true}, {3, false}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        Launch({{"IsInterstitialEnabled", true}, {"InterstitialGameOverCounter", c.counter}});
        RevealButtons();
        // Drops the events and log lines of the launch and of the previous case, so the checks
        // below see only this press.
        ClearEvents();
        engine::Log::ClearCaptured();
        // The session count has to be 0 again after each launch, while the total is only compared
        // with its value before the press.
        const int total = Storage()->TotalAttempts();
        ASSERT_EQ(Storage()->SessionAttempts, 0);

        TapOn("SimulateLevelFailedButton");
        EXPECT_EQ(Storage()->SessionAttempts, 2);
        EXPECT_EQ(Storage()->TotalAttempts(), total + 2);
        EXPECT_THAT(EventsOf("LevelFailed"), SizeIs(1));
        EXPECT_TRUE(Logged("Log: AdsManager.TryShowInterstitialOnGameOver(): SessionAttempts: 2 "
                           "InterstitialGameOverCounter: " + std::to_string(c.counter)));
        EXPECT_EQ(Mediation().ShownAd() != nullptr, c.interstitial);
    }
}

TEST_F(PanelTest, ToggledOverlayStartsAgainFromAnEmptyLabel) {
    Launch({});
    AdsDebugButton panel;  // its operations need no scene object of their own
    panel.ToggleFPS();
    Run(0.2);
    ASSERT_NE(Overlay(), nullptr);
    EXPECT_EQ(Overlay()->label, "FPS :60");
    panel.ToggleFPS();
    Frame();
    EXPECT_EQ(Overlay(), nullptr);
    panel.ToggleFPS();
    Frame();
    ASSERT_NE(Overlay(), nullptr);
    // A single frame is too short to fill the label, so the empty text shows that this overlay is
    // new and did not keep "FPS :60".
    EXPECT_EQ(Overlay()->label, "");
}

}  // namespace
}  // namespace debugpaneltest
