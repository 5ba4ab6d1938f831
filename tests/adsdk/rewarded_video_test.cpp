/*
 * Drives the rewarded-video SDK from initialisation to the single result each show reports:
 * finished, skipped or failed. Tests get a loaded video with Ready(), start it with Show(), whose
 * callback stores the outcome in `result`, and then move time on with Run (seconds) or Step
 * (frames). Most durations land just past a known delay, so changing a delay in the settings means
 * changing them too.
 */
#include <gmock/gmock.h>

#include <optional>

#include "tests/adsdk/fixture.h"
#include "tests/expect_log.h"

using namespace engine;
using namespace engine::sdk;
using adsdktest::AdsFixture;

namespace {

class RewardedVideo : public AdsFixture {
protected:
    // Initialised and the default placement loaded (0.5 s + 1 s).
    void Ready() {
        // A failed ASSERT leaves only this helper, so the calling test would still run on.
        ASSERT_TRUE(video.Initialize("1234567"));
        // The two delays add up to 1.5 s; the extra 0.1 s keeps the check off the exact boundary.
        Run(1.6);
        ASSERT_TRUE(video.IsReady());
    }
    void Show(const std::string& placement = "rewardedVideo") {
        // Clearing the old value lets the callback notice a second result for the same show.
        result.reset();
        ShowOptions options;
        options.resultCallback = [this](ShowResult r) {
            EXPECT_FALSE(result.has_value()) << "one result per show";
            result = r;
        };
        video.Show(placement, options);
    }
    std::optional<ShowResult> result;
};

}  // namespace

TEST_F(RewardedVideo, MalformedGameIdIsRefused) {
    sbtest::ExpectLogged logged("Error: RewardedVideoSdk: Initialize refused: the game id");
    // The last id is all digits but 33 characters long, so its length alone must get it refused.
    for (const char* id : {"", "12a45", " 1234", "-1", "123456789012345678901234567890123"}) {
        Log::ClearCaptured();
        EXPECT_FALSE(video.Initialize(id)) << id;
        EXPECT_EQ(CountLog("Error: RewardedVideoSdk: Initialize refused"), 1u) << id;
    }
    Run(5);
    EXPECT_FALSE(video.IsInitialized());
    EXPECT_FALSE(video.IsReady());
}

TEST_F(RewardedVideo, InitialisesThenLoadsTheDefaultPlacement) {
    ASSERT_TRUE(video.Initialize("1234567"));
    EXPECT_FALSE(video.Initialize("7654321")) << "already initialising";
    EXPECT_FALSE(video.IsInitialized());
    // At 0.55 s the 0.5 s initialisation is over but the 1 s load is not; one more second makes
    // 1.55 s, past both.
    Run(0.55);
    EXPECT_TRUE(video.IsInitialized());
    EXPECT_EQ(video.GameId(), "1234567");
    EXPECT_FALSE(video.IsReady());
    Run(1);
    EXPECT_TRUE(video.IsReady());
    EXPECT_EQ(video.DefaultPlacement(), "rewardedVideo");
    EXPECT_TRUE(video.IsReady("video"));
    EXPECT_FALSE(video.IsReady("elsewhere"));
}

TEST_F(RewardedVideo, FinishedAfterTheCountdown) {
    Ready();
    Show();
    HouseAdOverlay* ad = video.ShownVideo();
    ASSERT_NE(ad, nullptr);
    EXPECT_EQ(ad->gameObject()->name(), "house_video");
    EXPECT_FALSE(video.IsReady()) << "the video is on screen";
    // The video lasts 5 s, or 300 frames: after 299 there is no result yet, and the next frame
    // brings it.
    Step(299);
    EXPECT_FALSE(result.has_value());
    Step();
    EXPECT_EQ(result, ShowResult::Finished);
    EXPECT_EQ(video.ShownVideo(), nullptr);
    Run(1.1);
    EXPECT_TRUE(video.IsReady()) << "the next video loaded";
}

TEST_F(RewardedVideo, GameTimeStandsStillWhileTheVideoIsOnScreen) {
    // A scale other than 1 tells restoring the saved value apart from simply setting 1.
    Time::timeScale() = 0.5f;
    Ready();
    const double before = Time::time();
    Show();
    Run(2);
    EXPECT_EQ(Time::timeScale(), 0.f);
    EXPECT_NEAR(Time::time(), before, 1e-9) << "no countdown of the game runs behind the ad";
    // With the 2 s above this makes 5.1 s, past the 5 s video: its countdown runs although game
    // time stands still.
    Run(3.1);
    EXPECT_EQ(result, ShowResult::Finished);
    EXPECT_EQ(Time::timeScale(), 0.5f) << "the game's own time scale comes back";
    Time::timeScale() = 1;
}

TEST_F(RewardedVideo, SkippedWhenSkipIsTapped) {
    Ready();
    Show();
    Run(1);
    Tap(video.ShownVideo()->SkipRect());
    EXPECT_EQ(result, ShowResult::Skipped);
    EXPECT_EQ(video.ShownVideo(), nullptr);
}

TEST_F(RewardedVideo, FailedWhenNothingCanPlay) {
    sbtest::ExpectLogged logged("Error: RewardedVideoSdk: Show(");
    struct Case {
        const char* name;
        bool initialise;
        // Rates of 0 and 1 make the outcome certain, so no case depends on the random seed.
        float fillRate;
        float playFailRate;
        const char* placement;
        const char* log;
    } cases[] = {
        {"not initialised", false, 1, 0, "rewardedVideo", "not initialised"},
        {"no fill", true, 0, 0, "rewardedVideo", "no video ready"},
        {"unknown placement", true, 1, 0, "banner", "unknown placement"},
        {"failed to play", true, 1, 1, "rewardedVideo", "the video did not play"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdsSettings s;
        s.rewardedVideo.fillRate = c.fillRate;
        s.rewardedVideo.playFailRate = c.playFailRate;
        video.Reset();
        Configure(s);
        if (c.initialise) video.Initialize("1234567");
        // Two seconds cover the 1.5 s start, so a case with fill fails for its own reason and not
        // because loading is unfinished.
        Run(2);
        Log::ClearCaptured();
        Show(c.placement);
        EXPECT_EQ(result, ShowResult::Failed) << "before Show returns";
        EXPECT_EQ(video.ShownVideo(), nullptr);
        EXPECT_EQ(CountLog(std::string("Error: RewardedVideoSdk: Show(") + c.placement + ") failed: " + c.log), 1u);
    }
}

TEST_F(RewardedVideo, ASecondShowWhileOneIsUpFailsAndLeavesTheFirst) {
    sbtest::ExpectLogged logged("Error: RewardedVideoSdk: Show(rewardedVideo) failed: another video is on screen");
    Ready();
    Show();
    std::optional<ShowResult> second;
    // Its own callback keeps this result apart; the Show() helper would clear and share `result`
    // with the first video.
    video.Show("rewardedVideo", ShowOptions{[&](ShowResult r) { second = r; }});
    EXPECT_EQ(second, ShowResult::Failed);
    Run(5.1);
    EXPECT_EQ(result, ShowResult::Finished);
}

TEST_F(RewardedVideo, SimulatedSkipAndAResultWithoutCallback) {
    AdsSettings s;
    s.simulateUser = SimulatedUser::Skip;
    s.simulateAfter = 2;
    Configure(s);
    Ready();
    Show();
    Run(2.1);
    EXPECT_EQ(result, ShowResult::Skipped);
    // The next video needs its 1 s load before it can be shown.
    Run(1.1);
    video.Show("video", ShowOptions{});  // no callback: nothing to call
    Run(2.1);
    EXPECT_EQ(video.ShownVideo(), nullptr);
}
