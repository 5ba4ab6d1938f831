/*
 * Follows a rewarded video from AdsManager through mediation or, without fill there, through the
 * UnityAds fallback, to the caller's callbacks. A video that is let through calls start, then
 * success if it was watched to the end, then end; a refusal or a lack of fill calls none of them.
 * Sounds that can be heard are muted before start and restored once the video is over. On a device
 * a finished video raises the stored count, while a skipped or failed one leaves it. The tests
 * check what is loaded before they show anything, so that a refusal is not confused with missing
 * fill.
 */
#include <gmock/gmock.h>

#include "ads_fixture.h"
#include "tests/expect_log.h"

namespace kitadstest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class RewardedVideo : public AdsTest {};

TEST_F(RewardedVideo, FinishedMediationVideoRewardsWithTheNetworkAndCountsIt) {
    Start();
    Run(1.5);
    ASSERT_TRUE(Ads()->IsRewardVideoLoaded());
    // Drops what was sent while the ads loaded, so the events compared below belong to the show
    // alone.
    ClearEvents();
    VideoCalls v;
    Ads()->ShowRewardVideo(v.Success(), v.Start(), v.End());
    EXPECT_THAT(v.calls, ElementsAre("start"));
    EXPECT_TRUE(Logged("Error: AdsManager-ShowRewardVideo(): Showing an HeyZap reward video..."));
    ASSERT_NE(Mediation().ShownAd(), nullptr);
    // Start runs inside the call above, while success and end wait for the 2 s video to finish.
    Run(2.1);
    EXPECT_THAT(v.calls, ElementsAre("start", "success house", "end"));
    EXPECT_EQ(Storage()->TotalVideosWatched(), 1);
    EXPECT_TRUE(Logged("Log: Ad: Finished Showing RewardVideo from network: house"));
    // The label carries the count after it was raised, so the first reward reads 1. The skipped
    // video in the next test reads 0.
    EXPECT_THAT(EventsOf("Ads"), ElementsAre("Ads / HeyZap_NetworkFill / house",
                                             "Ads / HeyZap_RewardVideo / TotalVideosWatched: 1 Network: house"));
    EXPECT_EQ(Video().ShownVideo(), nullptr) << "the fallback is not asked";
}

TEST_F(RewardedVideo, SkippedMediationVideoOnlyEnds) {
    Start();
    Run(1.5);
    ClearEvents();
    VideoCalls v;
    Ads()->ShowRewardVideo(v.Success(), v.Start(), v.End());
    ASSERT_NE(Mediation().ShownAd(), nullptr);
    // One frame is far shorter than the 2 s video, so the end callback is owed to the skip and not
    // to the video running out.
    Mediation().ShownAd()->PressSkip();
    Frame();
    EXPECT_THAT(v.calls, ElementsAre("start", "end"));
    EXPECT_EQ(Storage()->TotalVideosWatched(), 0);
    EXPECT_THAT(EventsOf("Ads"), ElementsAre("Ads / HeyZap_NetworkFill / house",
                                             "Ads / HeyZap_RewardVideo_Incomplete / TotalVideosWatched: 0 Network: house"));
}

TEST_F(RewardedVideo, AudibleSoundsAreMutedForTheVideoOnly) {
    Start();
    Run(1.5);
    engine::AudioSource* music = Sound("music");
    engine::AudioSource* silenced = Sound("silenced", true, true);
    engine::AudioSource* stopped = Sound("stopped", false);
    engine::AudioSource* stopsDuring = Sound("stopsDuring");
    VideoCalls v;
    Ads()->ShowRewardVideo(v.Success(), v.Start(), v.End());
    EXPECT_TRUE(music->mute);
    EXPECT_TRUE(stopsDuring->mute);
    // Stopped while it is muted. Restoring has to go by the sounds muted at the start and not by
    // those playing at the end, or this one would stay mute.
    stopsDuring->Stop();
    // This sound and the one played on the next line begin during the video. The video did not
    // mute them, and they have to be unmuted afterwards as well.
    engine::AudioSource* startedDuring = Sound("startedDuring");
    stopped->Play();
    Run(2.1);
    ASSERT_THAT(v.calls, ElementsAre("start", "success house", "end"));
    EXPECT_FALSE(music->mute);
    EXPECT_FALSE(stopsDuring->mute);
    EXPECT_TRUE(silenced->mute) << "it was muted before the video";
    EXPECT_FALSE(startedDuring->mute);
    EXPECT_FALSE(stopped->mute);

    // A refused video touches no sound.
    Storage()->SetRemovedAds(true);
    // The refusal comes before any muting, so the music stays audible and the sound that was mute
    // beforehand keeps its own setting.
    Ads()->ShowRewardVideo(v.Success(), v.Start(), v.End());
    EXPECT_FALSE(music->mute);
    EXPECT_TRUE(silenced->mute);
}

TEST_F(RewardedVideo, WithoutMediationFillTheFallbackServesEachResult) {
    sbtest::ExpectLogged logged({"Error: RewardedVideoSdk: Show(rewardedVideo) failed: the video did not play",
                                 "Error: UnityAds-HandleShowResult(),"});
    struct Case {
        const char* name;
        bool skip;
        float playFailRate;
        std::vector<std::string> calls;
        int watched;
        const char* label;
        const char* log;
    };
    // Finishing brings success and raises the count. Skipping and failing both go straight from
    // start to end, and differ in the event label and the log line.
    const Case cases[] = {
        {"finished", false, 0, {"start", "success UnityAds", "end"}, 1, "VideoRewarded",
         "Error: UnityAds-HandleShowResult(), [Finished] Video rewarded event received"},
        {"skipped", true, 0, {"start", "end"}, 0, "VideoClosed",
         "Error: UnityAds-HandleShowResult(), [Skip] Video closed event received"},
        {"failed", false, 1, {"start", "end"}, 0, "VideoFailedToLoad",
         "Error: UnityAds-HandleShowResult(), [Fail] Video Failed to load event received"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the fill from mediation alone, so the fallback is the one that serves. This and
        // the fail rate have to be set before Start passes them to the SDKs.
        MediationFills(0);
        networks.rewardedVideo.playFailRate = c.playFailRate;
        Start();
        Run(1.5);
        ASSERT_FALSE(Ads()->HeyZapMediation.IsRewardVideoAvailable());
        ASSERT_TRUE(Ads()->IsRewardVideoLoaded());
        ClearEvents();
        engine::Log::ClearCaptured();
        engine::AudioSource* music = Sound("music");
        VideoCalls v;
        // Records whether the music is mute at the moment start runs, so a plain start in the
        // table means that muting came first.
        Ads()->ShowRewardVideo(v.Success(), [&] { v.calls.push_back(music->mute ? "start" : "start unmuted"); },
                               v.End());
        EXPECT_TRUE(Logged("Error: AdsManager-ShowRewardVideo(): Showing a UnityAds reward video..."));
        if (c.skip) {
            ASSERT_NE(Video().ShownVideo(), nullptr);
            Video().ShownVideo()->PressSkip();
        }
        Run(2.1);
        EXPECT_EQ(v.calls, c.calls);
        EXPECT_FALSE(music->mute);
        EXPECT_EQ(Storage()->TotalVideosWatched(), c.watched);
        EXPECT_THAT(EventsOf("Ads"), ElementsAre(std::string("Ads / UnityAds / ") + c.label));
        EXPECT_TRUE(Logged(c.log));
        // The stored count outlasts a launch. Without this reset the 1 from the finished row would
        // still be there in the skipped row, which expects 0.
        Storage()->SetTotalVideosWatched(0);
    }
}

TEST_F(RewardedVideo, NoFillAnywhereSendsOneEventAndCallsNothing) {
    sbtest::ExpectLogged logged("Error: AdsManager-ShowRewardVideo(): HeyZap + UnityAds return with no-fill");
    MediationFills(0);
    networks.rewardedVideo.fillRate = 0;
    Start();
    Run(1.5);
    // The failed fetches sent their own events while loading. They are dropped because the whole
    // journal is compared below: one combined event, not one for each network.
    ClearEvents();
    engine::AudioSource* music = Sound("music");
    VideoCalls v;
    Ads()->ShowRewardVideo(v.Success(), v.Start(), v.End());
    Run(3);
    EXPECT_THAT(v.calls, IsEmpty());
    EXPECT_FALSE(music->mute);
    EXPECT_THAT(Events(), ElementsAre("Ads_NoFill / HeyZap + UnityAds RewardVideo NoFill / None"));
    EXPECT_EQ(CountLogged("Error: AdsManager-ShowRewardVideo(): HeyZap + UnityAds return with no-fill"), 1u);
}

TEST_F(RewardedVideo, RefusalsCallNothing) {
    sbtest::ExpectLogged logged("Error: AdsManager-ShowRewardVideo(): RewardVideo is disabled by RemoteSettings");
    struct Case {
        const char* name;
        nlohmann::json remote;
        bool removedAds;
        const char* log;
    };
    const Case cases[] = {
        {"disabled remotely", {{"IsVideosEnabled", false}}, false,
         "Error: AdsManager-ShowRewardVideo(): RewardVideo is disabled by RemoteSettings"},
        {"removed ads", {{"IsVideosEnabled", true}}, true,
         "Error: AdsManager-ShowRewardVideo(): HeyZap + UnityAds, not showing video, player bought Removed Ads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.remote);
        Run(1.5);
        // Makes sure the refusal cannot come from missing fill.
        ASSERT_TRUE(Ads()->IsRewardVideoLoaded());
        Storage()->SetRemovedAds(c.removedAds);
        ClearEvents();
        engine::Log::ClearCaptured();
        VideoCalls v;
        Ads()->ShowRewardVideo(v.Success(), v.Start(), v.End());
        Run(3);
        EXPECT_THAT(v.calls, IsEmpty());
        EXPECT_EQ(Mediation().ShownAd(), nullptr);
        EXPECT_EQ(Video().ShownVideo(), nullptr);
        EXPECT_TRUE(Logged(c.log));
        // A refusal by rule sends no event at all, whereas a lack of fill sends one under
        // Ads_NoFill.
        EXPECT_THAT(Events(), IsEmpty());
    }
}

TEST_F(RewardedVideo, InTheEditorEveryCallbackRunsAtOnceWithNone) {
    engine::Application::isEditor() = true;
    Start();
    Storage()->SetRemovedAds(true);  // not consulted in the editor
    engine::AudioSource* music = Sound("music");
    std::vector<std::string> calls;
    // All three callbacks run before the call returns. Even so, the music is mute when start runs
    // and audible again afterwards.
    Ads()->ShowRewardVideo([&](const std::string& n) { calls.push_back("success " + n); },
                           [&] { calls.push_back(music->mute ? "start muted" : "start"); },
                           [&] { calls.push_back("end"); });
    EXPECT_THAT(calls, ElementsAre("start muted", "success None", "end"));
    EXPECT_FALSE(music->mute);
    EXPECT_TRUE(Logged("Log: AdsManager-ShowRewardVideo(): Showing a reward video..."));
    EXPECT_EQ(Mediation().ShownAd(), nullptr);
    EXPECT_EQ(Video().ShownVideo(), nullptr);
    // The manager's own path in the editor rewards without counting. The fallback adapter called
    // directly below does count, which is why the last check expects 1.
    EXPECT_EQ(Storage()->TotalVideosWatched(), 0);

    // The adapters on their own: mediation shows nothing, the fallback
    // finishes at once.
    calls.clear();
    // The start and end callbacks are left empty, and success must not run.
    Ads()->HeyZapMediation.ShowRewardVideo([&](const std::string&) { calls.push_back("success"); }, {}, {});
    EXPECT_THAT(calls, IsEmpty());
    // The fallback needs 0.2 s to initialise and 0.5 s to load, so it is ready after 0.7 s.
    Run(1);
    ASSERT_TRUE(Ads()->UnityVideo.IsRewardVideoAvailable());
    Ads()->UnityVideo.ShowReward([&](const std::string& n) { calls.push_back("success " + n); },
                                 [&] { calls.push_back("start"); }, [&] { calls.push_back("end"); });
    EXPECT_THAT(calls, ElementsAre("start", "success UnityAds", "end"));
    EXPECT_EQ(Storage()->TotalVideosWatched(), 1);
}

TEST_F(RewardedVideo, BeforeRemoteSettingsAreReadyItIsANoFill) {
    sbtest::ExpectLogged logged("Error: AdsManager-ShowRewardVideo(): HeyZap + UnityAds return with no-fill");
    Prepare();
    // Well short of the start-up timeout of about 10 s, so the networks are not initialised yet
    // and the request is reported as a lack of fill.
    Run(2);
    VideoCalls v;
    Ads()->ShowRewardVideo(v.Success(), v.Start(), v.End());
    EXPECT_THAT(v.calls, IsEmpty());
    EXPECT_THAT(EventsOf("Ads_NoFill"), ElementsAre("Ads_NoFill / HeyZap + UnityAds RewardVideo NoFill / None"));
}

// The mediation SDK refuses to show an offered video while another
// full-screen ad is up; the sounds muted at its start must come back.
TEST_F(RewardedVideo, VideoRefusedBySdkStillEndsAndUnmutes) {
    Start({{"IsInterstitialEnabled", true}});
    Run(1.5);
    Ads()->ShowInterstitial();
    ASSERT_NE(Mediation().ShownAd(), nullptr);
    engine::AudioSource* music = Sound("music");
    VideoCalls v;
    Ads()->ShowRewardVideo(v.Success(), v.Start(), v.End());
    // No frame runs between the call and this check: the SDK's refusal ends the video within the
    // call, without success, and the sound is restored at once.
    EXPECT_THAT(v.calls, ElementsAre("start", "end"));
    EXPECT_FALSE(music->mute);
    EXPECT_EQ(Storage()->TotalVideosWatched(), 0);
}

}  // namespace
}  // namespace kitadstest
