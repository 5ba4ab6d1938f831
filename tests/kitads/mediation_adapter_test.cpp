/*
 * Checks HeyZapMediation below the rules of AdsManager: how it turns the SDK's state texts into
 * log lines, events and its own notification, and what it does with nothing loaded, before
 * initialisation, in the editor and with a malformed publisher id. One test calls the listeners
 * directly, while the others launch the app and let the SDK answer over game time. The network
 * name comes in through the network listener and is kept, because the banner, interstitial and
 * video listeners receive just a state and a tag.
 */
#include <gmock/gmock.h>

#include "ads_fixture.h"
#include "tests/expect_log.h"

namespace kitadstest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class MediationAdapter : public AdsTest {
protected:
    // The log without the analytics service's own lines.
    static std::vector<std::string> AdapterLines() {
        // Searching with rfind from position 0 is a prefix test, so a line that mentions analytics
        // further on is kept.
        std::vector<std::string> out;
        for (const std::string& line : engine::Log::Captured())
            if (line.rfind("Log: Analytics.", 0) != 0) out.push_back(line);
        return out;
    }
};

// The SDK's state texts, fed to the listeners directly.
TEST_F(MediationAdapter, StateTextsBecomeLogLinesAndEvents) {
    struct Case {
        const char* listener;
        const char* state;
        std::vector<std::string> logs;
        std::vector<std::string> events;
    };
    // A state can give log lines, an event, both or neither. For interstitials, failed is logged
    // without an event, whereas fetch_failed also sends an Ads_NoFill event.
    const Case cases[] = {
        {"network", "show", {"Log: Ad: Shown Ad from network: partner"}, {"Ads / HeyZap_NetworkFill / partner"}},
        {"network", "available", {}, {}},
        {"banner", "banner-fetch_failed",
         {"Error: AdsMediation: Banner, State: banner-fetch_failed, Tag: t, Network: partner",
          "Log: Ad: Failed to show Banner from network: partner"},
         {"Ads_NoFill / HeyZap Banner NoFill / partner"}},
        {"banner", "hide", {"Error: AdsMediation: Banner, State: hide, Tag: t, Network: partner"}, {}},
        {"interstitial", "available",
         {"Error: AdsMediation: Interstitial, State: available, Tag: t, Network: partner",
          "Log: Ad: Interstitial is available from network: partner"},
         {}},
        {"interstitial", "show",
         {"Error: AdsMediation: Interstitial, State: show, Tag: t, Network: partner",
          "Log: Ad: Shown Interstitial from network: partner"},
         {"Ads / HeyZap_Interstitial / partner"}},
        {"interstitial", "failed",
         {"Error: AdsMediation: Interstitial, State: failed, Tag: t, Network: partner",
          "Log: Ad: Failed to show Interstitial from network: partner"},
         {}},
        {"interstitial", "fetch_failed",
         {"Error: AdsMediation: Interstitial, State: fetch_failed, Tag: t, Network: partner",
          "Log: Ad: Failed to fetch Interstitial from network: partner"},
         {"Ads_NoFill / HeyZap Interstitial Fetch Failed / partner"}},
        {"interstitial", "hide", {"Error: AdsMediation: Interstitial, State: hide, Tag: t, Network: partner"}, {}},
        {"video", "show", {}, {}},
    };
    Start();
    HeyZapMediation& adapter = Ads()->HeyZapMediation;
    int available = 0;
    adapter.OnInterstitialAvailable.Add([&] { ++available; });
    // Sets the name that the banner and interstitial rows expect in their lines. A failure report
    // does this just as a show does.
    adapter.networkCallbackListener("partner", "fetch_failed");
    EXPECT_EQ(adapter.Network(), "partner") << "any network event names the network";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.listener) + " " + c.state);
        // Both records are compared as a whole, so each row has to start with empty ones.
        engine::Log::ClearCaptured();
        ClearEvents();
        const std::string listener = c.listener;
        if (listener == "network") adapter.networkCallbackListener("partner", c.state);
        if (listener == "banner") adapter.bannerCallback(c.state, "t");
        if (listener == "interstitial") adapter.interstitialCallback(c.state, "t");
        if (listener == "video") adapter.rewardCallback(c.state, "t");
        EXPECT_EQ(AdapterLines(), c.logs);
        EXPECT_EQ(Events(), c.events);
    }
    // The interstitial row with the state available accounts for the one call. No frame runs after
    // Start, so the SDK's own load, due after 1 s, cannot add to it.
    EXPECT_EQ(available, 1);
    EXPECT_FALSE(adapter.IsBannerVisible()) << "only a loaded report shows it";
}

TEST_F(MediationAdapter, ShowsWithNothingAvailableLogSendAndCallNothing) {
    sbtest::ExpectLogged logged({"Error: HeyZapMediation-ShowInterstitial: Interstitial is not available",
                                 "Error: HeyZapMediation-ShowRewardVideo: RewardVideo is not available"});
    MediationFills(0);
    Start();
    Run(1.5);
    HeyZapMediation& adapter = Ads()->HeyZapMediation;
    MediationFills(1);  // for fetches from now on
    // Changing the member alone does not reach the SDK, so it is configured again. That loads
    // nothing by itself, and both shows below still find no ad.
    Mediation().Configure(networks);
    ClearEvents();
    engine::Log::ClearCaptured();
    VideoCalls v;
    adapter.ShowRewardVideo(v.Success(), v.Start(), v.End());
    adapter.ShowInterstitial();
    EXPECT_THAT(v.calls, IsEmpty());
    EXPECT_TRUE(Logged("Error: HeyZapMediation-ShowRewardVideo: RewardVideo is not available"));
    EXPECT_TRUE(Logged("Error: HeyZapMediation-ShowInterstitial: Interstitial is not available"));
    EXPECT_THAT(Events(), ElementsAre("Ads_NoFill / HeyZap RewardVideo NoFill / house",
                                      "Ads_NoFill / HeyZap Interstitial NoFill / house"));

    // The refused video asked for a new one.
    Run(1.1);
    // The 1.1 s covers one fetch of 1 s. It was started by the refused ShowRewardVideo and
    // succeeds with the new fill rate.
    EXPECT_TRUE(adapter.IsRewardVideoAvailable());
    EXPECT_FALSE(adapter.IsInterstitialAvailable()) << "a refused interstitial fetches nothing";
}

TEST_F(MediationAdapter, NothingIsAvailableOrShownBeforeInit) {
    sbtest::ExpectLogged logged("Error: HeyZapMediation-ShowInterstitial Editor...");
    Prepare();
    // Both waits of 2 s together stay well short of the start-up timeout of about 10 s, so the
    // adapter is not initialised behind the test's back.
    Run(2);
    HeyZapMediation& adapter = Ads()->HeyZapMediation;
    EXPECT_FALSE(adapter.IsInit());
    EXPECT_FALSE(adapter.IsInterstitialAvailable());
    EXPECT_FALSE(adapter.IsRewardVideoAvailable());
    // Neither call may be kept for later or start a fetch. The 2 s that follow would be enough for
    // a 1 s banner fetch to finish and show.
    adapter.ShowBanner();
    adapter.HideBanner();
    Run(2);
    EXPECT_EQ(Mediation().ShownBanner(), nullptr);
    EXPECT_FALSE(Mediation().IsStarted());

    // In the editor the SDK is never started, yet everything reads as available.
    engine::Application::isEditor() = true;
    // The editor flag has to be set before this event, because the adapter initialises here and,
    // in the editor, leaves the SDK unstarted.
    Ready();
    EXPECT_TRUE(adapter.IsInit());
    EXPECT_FALSE(Mediation().IsStarted());
    EXPECT_TRUE(adapter.IsInterstitialAvailable());
    EXPECT_TRUE(adapter.IsRewardVideoAvailable());
    adapter.ShowInterstitial();
    EXPECT_TRUE(Logged("Error: HeyZapMediation-ShowInterstitial Editor..."));
    EXPECT_EQ(Mediation().ShownAd(), nullptr);
}

TEST_F(MediationAdapter, MalformedPublisherIdLeavesTheNetworkEmptyWithoutEchoingIt) {
    sbtest::ExpectLogged logged({"Error: AdMediationSdk: Start refused: the publisher id",
                                 "Error: AdMediationSdk: fetching an"});
    // Replaces the well-formed id from SetUp, and has to come before Start, during which the SDK
    // is given the id.
    GameSettings::Instance().AdsMediation.HeyZapID = "not-a-publisher-id";
    Start();
    // Time enough for both networks: mediation would load after 1 s, the fallback after 0.2 s of
    // initialisation and 0.5 s of loading.
    Run(2);
    EXPECT_FALSE(Mediation().IsStarted());
    EXPECT_FALSE(Ads()->IsInterstitialLoaded());
    EXPECT_TRUE(Ads()->IsRewardVideoLoaded()) << "the fallback still serves";
    EXPECT_FALSE(LoggedContaining("not-a-publisher-id"));
}

}  // namespace
}  // namespace kitadstest
