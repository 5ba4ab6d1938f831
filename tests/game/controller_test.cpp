/*
 * Steps the Gameplay scene through the stages of a run: the wait on the start platform, the first
 * touch, the fall, the continue offer, then a revive or a reload. A test launches the game, drives
 * it with taps, frames or direct calls on the controller, and reads the outcome from controller
 * fields, storage, HUD texts and the captured log. Preferences and ad settings live in shared
 * objects outside the scene, so a test sets them before Launch. A scene reload replaces the
 * controller, so a pointer to it is good until the next reload.
 */
#include "game/CameraController.h"
#include "game_fixture.h"
#include "platform/engine/audio.h"
#include "platform/engine/ui.h"
#include "platform/physics/physics2d.h"
#include "platform/desktop/ad_mediation.h"
#include "platform/desktop/ads_config.h"
#include "platform/desktop/rewarded_video.h"
#include "tests/expect_log.h"

namespace gametest {
namespace {

using engine::Vec2;

// The helpers ask Controller() again on every call, so they keep working after a reload has put a
// new controller in place.
class ControllerTest : public GameTest {
protected:
    // Presses low on the screen start the run; the top 350 pixels do not.
    static constexpr Vec2 kLow{540, 400};
    // With y counted upwards on a 1920 pixel screen the band starts at 1570, so 1571 lies just
    // inside it.
    static constexpr Vec2 kTop{540, 1920 - 349};

    static engine::GameObject* Ball() { return Controller()->thePlayer->gameObject(); }
    // This is the button's own active flag. ContinueGame and NoThanksTapped clear it at once, but
    // after a watched video it stays set until the button has slid away.
    static bool Offered() { return Controller()->continueButton->activeSelf(); }
    // Compares with the clip reported at this moment, not with a history, so the check has to
    // follow closely on the sound.
    static bool Played(engine::AudioClip clip) { return Controller()->SFX->playingClip() == clip; }
    // The player drags the ball off; the first fall opens the continue offer.
    static void FallToOffer() { ASSERT_TRUE(DragOff()); }
};

TEST_F(ControllerTest, UntouchedBallWithNothingBelowFallsToTheOfferAndReloadsAfterTheCountdown) {
    Launch();
    // Read after Launch, so the checks below count reloads from here on and not the first load.
    const int loads = engine::Engine::Get().sceneLoads();
    EXPECT_EQ(Controller()->levelText->text(), "LEVEL 0");
    Frame();  // the platforms are laid out and the ball waits over the start platform
    // The start platform carries a tag of its own; switching off "platform" alone would leave the
    // ball something to rest on.
    for (const char* tag : {"platform", "startPlatform"})
        for (engine::GameObject* p : engine::Engine::Get().FindGameObjectsWithTag(tag)) p->SetActive(false);
    ASSERT_TRUE(FramesUntil(Offered, 60 * 5));
    GameController* gc = Controller();
    // The Ref turns false once its controller is destroyed, which the raw gc pointer cannot show.
    engine::Ref<GameController> old(gc);
    EXPECT_TRUE(gc->continueUsed);
    // Nothing was pressed, so the offer came from the fall alone and not from a run the player had
    // started.
    EXPECT_FALSE(gc->firstTouch);
    EXPECT_FALSE(Ball()->activeSelf());
    EXPECT_GT(gc->distance, 0);
    EXPECT_FLOAT_EQ(Storage()->CurrentDistance, gc->distance);
    EXPECT_FLOAT_EQ(Storage()->BestDistance(), gc->distance);
    // The cast cuts the fraction off: a distance of 12.9 reads "12m".
    EXPECT_EQ(gc->currentDistanceText->text(), std::to_string(int(gc->distance)) + "m");
    EXPECT_EQ(gc->bestDistanceText->text(), std::to_string(int(gc->distance)) + "m");
    EXPECT_TRUE(gc->Fader->gameObject()->activeSelf());
    EXPECT_NEAR(gc->Fader->alpha(), 160 / 255.f, 1e-4);

    // The countdown runs out: lose sound, fade, then the reload half a second later.
    Frames(int(2.5f * 60) + 2);
    // 152 frames are the 2.5 seconds plus two of slack, which falls between the end of the
    // countdown and the reload, so the ending state can still be seen.
    EXPECT_TRUE(gc->runEnding());
    EXPECT_FALSE(Offered());
    EXPECT_TRUE(Played(gc->loseClip));
    EXPECT_EQ(engine::Engine::Get().sceneLoads(), loads);
    // Half a second is 30 frames, so 32 more carry the run past the reload.
    Frames(32);
    EXPECT_EQ(engine::Engine::Get().sceneLoads(), loads + 1);
    ASSERT_NE(Controller(), nullptr);
    // The old controller is gone from here on; gc must not be read any more.
    EXPECT_FALSE(old);
    EXPECT_FALSE(Controller()->continueUsed);
}

// Three taps, the first two each breaking one condition: too early, then too high. The last one
// meets both and starts the run.
TEST_F(ControllerTest, FirstTouchNeedsTheSplashToFinishAndAPressBelowTheTopBand) {
    Launch();
    Tap(kLow);  // during the splash
    EXPECT_FALSE(Controller()->firstTouch);
    Frames(kSplashFrames);
    Tap(kTop);
    EXPECT_FALSE(Controller()->firstTouch);
    Tap(kLow);
    EXPECT_TRUE(Controller()->firstTouch);
    // The settings button leaves the layout, the tutorial fades out.
    Frames(70);
    EXPECT_FLOAT_EQ(Controller()->settingsButtonRect->anchoredPosition.y, 400);
    EXPECT_FLOAT_EQ(Controller()->diamondsRect->anchoredPosition.y, 300);
    EXPECT_FALSE(Controller()->tutorial->activeSelf());
}

TEST_F(ControllerTest, DecliningEndsTheRunWithoutTheLoseSound) {
    Launch();
    FallToOffer();
    GameController* gc = Controller();
    // Taken before the decline, so the final check counts every load the decline leads to.
    const int loads = engine::Engine::Get().sceneLoads();
    gc->NoThanksTapped();
    EXPECT_FALSE(Offered());
    EXPECT_FALSE(gc->dynamicLight->activeSelf());
    EXPECT_TRUE(gc->runEnding());
    Frames(20);
    EXPECT_FALSE(Played(gc->loseClip));
    // With the 20 frames before, this is 200 frames, longer than the 150 of the countdown. Exactly
    // one more load therefore also shows that the declined countdown did not cause a second
    // reload.
    Frames(int(3 * 60));
    EXPECT_EQ(engine::Engine::Get().sceneLoads(), loads + 1);
}

TEST_F(ControllerTest, BestDistanceGrowsOnlyOnTheFirstFallOfARun) {
    // Stored before Launch and far beyond what the short drag-off reaches, so that fall cannot
    // beat it.
    engine::Prefs().SetFloat("BestDistance", 100.f);
    Launch();
    FallToOffer();
    EXPECT_FLOAT_EQ(Storage()->BestDistance(), 100.f);  // a shorter fall keeps the best
    EXPECT_EQ(Controller()->bestDistanceText->text(), "100m");

    // After a continue, a fall from higher up changes nothing.
    GameController* gc = Controller();
    // Called directly, so the revive happens without an ad and takes effect before the next line.
    gc->ContinueGame();
    EXPECT_TRUE(Ball()->activeSelf());
    const std::string current = gc->currentDistanceText->text();
    // 300 is well above the stored 100: if this second fall were counted, the best distance and
    // both texts would change.
    Ball()->transform()->SetPosition({0, 300, 0});
    gc->InvokeGameOver();
    EXPECT_FLOAT_EQ(Storage()->BestDistance(), 100.f);
    EXPECT_EQ(gc->currentDistanceText->text(), current);
    EXPECT_EQ(gc->bestDistanceText->text(), "100m");
}

TEST_F(ControllerTest, ReviveLandsAboveTheLowestPlatformOrTheBottomOfTheView) {
    Launch();
    FallToOffer();
    GameController* gc = Controller();
    // The drag-off left no platform: two are laid anew, the higher one first.
    for (float y : {6.f, 3.f}) engine::Pools::Take(GameConfiguration::Instance()->platformID, {y / 6, y, 0});
    // Starts above any platform height used here, so the first platform found replaces it.
    float lowest = 1e9f, lowestX = 0;
    for (engine::GameObject* p : engine::Engine::Get().FindGameObjectsWithTag("platform"))
        if (p->transform()->position().y < lowest) {
            lowest = p->transform()->position().y;
            lowestX = p->transform()->position().x;
        }
    gc->ContinueGame();
    EXPECT_FALSE(Offered());
    // Confirms the setup: the platforms stand at (1, 6) and (0.5, 3), so the ball is due at (0.5,
    // 4.5). Taking the first platform laid instead of the lowest would give (1, 7.5).
    EXPECT_FLOAT_EQ(lowest, 3.f);
    EXPECT_NEAR(Ball()->transform()->position().y, lowest + 1.5f, 1e-4);
    EXPECT_NEAR(Ball()->transform()->position().x, lowestX, 1e-4);

    // No platform left at all: the ball starts just above the bottom of the view.
    for (engine::GameObject* p : engine::Engine::Get().FindGameObjectsWithTag("platform")) p->SetActive(false);
    // The ball is switched off by hand, so that finding it active again proves the second revive.
    Ball()->SetActive(false);
    gc->ContinueGame();
    engine::Camera* cam = engine::Camera::main();
    EXPECT_TRUE(Ball()->activeSelf());
    // orthographicSize is half the height of the view. With the camera at y 10 and a size of 6.5
    // the bottom is at 3.5 and the ball starts at 5.
    EXPECT_NEAR(Ball()->transform()->position().y,
                cam->transform()->position().y - cam->orthographicSize + 1.5f, 1e-4);
    EXPECT_TRUE(LoggedContaining("no platform to revive on"));
}

TEST_F(ControllerTest, LevelsAndDiamondsUpdateStorageAndTheHud) {
    engine::Prefs().SetInt("BestLevel", 3);
    engine::Prefs().SetInt("Diamonds", 7);
    Launch();
    GameController* gc = Controller();
    EXPECT_EQ(gc->highestleveltext->text(), "Level 3");
    EXPECT_EQ(gc->diamondText->text(), "x7");
    gc->LevelCompleted();
    EXPECT_EQ(gc->level, 1);
    EXPECT_EQ(gc->levelText->text(), "LEVEL 1");
    EXPECT_EQ(Storage()->CurrentLevel, 1);
    // Level 1 is below the stored 3, so the best level stays.
    EXPECT_EQ(Storage()->BestLevel(), 3);
    EXPECT_TRUE(Played(gc->levelCompletedClip));
    for (int i = 0; i < 3; ++i) gc->LevelCompleted();
    // One completion above and three here make level 4, the first to pass the stored 3.
    EXPECT_EQ(Storage()->BestLevel(), 4);
    EXPECT_EQ(gc->highestleveltext->text(), "Level 3");  // not updated during the run

    gc->AddDiamonds(15);
    EXPECT_EQ(Storage()->Diamonds(), 22);
    EXPECT_EQ(gc->diamondText->text(), "x22");
    Frames(30);  // the counter pulses and comes back
    // The pulse scales the parent of the text, so the scale has to be read there; the text's own
    // local scale would not show it.
    EXPECT_GT(gc->diamondText->transform()->parent()->localScale().x, 1.0f);
    Frames(30);
    EXPECT_NEAR(gc->diamondText->transform()->parent()->localScale().x, 1.0f, 1e-3);
}

TEST_F(ControllerTest, TheCameraNeverFollowsAFallingBall) {
    Launch();
    auto* cam = engine::Camera::main();
    float highest = cam->transform()->position().y;
    for (int i = 0; i < 120; ++i) {
        Frame();
        const float y = cam->transform()->position().y;
        // Compared with the highest point so far, not the starting height, so a dip after a climb
        // fails too. The margin absorbs float rounding.
        EXPECT_GE(y, highest - 1e-5f);
        highest = std::max(highest, y);
    }
    // A ball rising at exactly 1 unit per second leaves the zoom alone.
    auto* follow = cam->GetComponent<skybounce::CameraController>();
    auto* body = Ball()->GetComponent<engine::Rigidbody2D>();
    // A known size to compare with. LateUpdate is then called directly, so no physics step can
    // alter the velocity set just before it.
    cam->orthographicSize = 6.5f;
    body->SetVelocity({0, 1});
    follow->LateUpdate();
    EXPECT_FLOAT_EQ(cam->orthographicSize, 6.5f);
    body->SetVelocity({0, 5});
    follow->LateUpdate();
    EXPECT_GT(cam->orthographicSize, 6.5f);
}

}  // namespace
}  // namespace gametest

namespace gametest {
namespace {

// The chosen steering lives in the configuration, not in the controller, which is why it outlasts
// a scene load.
TEST_F(ControllerTest, RemoteInputTypeSwitchesTheSteeringUntilTheAppCloses) {
    using Type = skybounce::MovementXData::TypeMovement;
    Launch();
    GameConfiguration* config = GameConfiguration::Instance();
    const Type authored = config->MovementXData.Movement;
    auto fetched = [](const char* inputType) {
        // The value has to be in place before the event fires, because the listener reacts during
        // Invoke.
        PelmoraSDKSlim::Managers::Instance()->RemoteSettings->FirebaseRemoteConfig.InputType = inputType;
        PelmoraSDKSlim::RemoteSettingsManager::OnFirebaseRemotConfigUpdated.Invoke();
    };
    fetched("Velocity");
    EXPECT_EQ(config->MovementXData.Movement, authored);
    EXPECT_TRUE(Logged("Log: GameController-FirebaseRemoteFetch: Completed."));
    fetched("Damping");
    EXPECT_EQ(config->MovementXData.Movement, Type::DampingV2);
    fetched("Simple");
    EXPECT_EQ(config->MovementXData.Movement, Type::Simple);

    engine::Engine::Get().LoadScene("Gameplay");
    // The load is given two frames to happen before the new scene is looked at.
    Frames(2);
    EXPECT_EQ(GameConfiguration::Instance()->MovementXData.Movement, Type::Simple);
    // Only the live controller listens.
    engine::Log::ClearCaptured();
    fetched("Damping");
    size_t completions = 0;
    // Adds one for each matching line. If the replaced controller were still subscribed, the
    // single event would log two completions.
    for (const auto& l : engine::Log::Captured()) completions += l == "Log: GameController-FirebaseRemoteFetch: Completed.";
    EXPECT_EQ(completions, 1u);
}

}  // namespace
}  // namespace gametest

namespace gametest {
namespace {

TEST_F(ControllerTest, ARewardedVideoRevivesOnlyWhileTheOfferStands) {
    Launch();
    FallToOffer();
    GameController* gc = Controller();
    // Stands in for the end of a video: the callback is called directly and no ad is shown.
    gc->OnRewardedVideoSuccess();
    Frames(40);  // the button slides away, then the ball is back
    EXPECT_FALSE(Offered());
    EXPECT_TRUE(Ball()->activeSelf());
    EXPECT_FALSE(gc->Fader->gameObject()->activeSelf());
    EXPECT_FALSE(gc->runEnding());
    EXPECT_TRUE(gc->continueUsed);
}

TEST_F(ControllerTest, ARewardedVideoThatFinishesAfterTheRunEndedIsIgnored) {
    // The run can end in two ways, by the countdown or by "No thanks"; a late reward must be
    // refused after both.
    for (bool declined : {false, true}) {
        Launch();
        FallToOffer();
        GameController* gc = Controller();
        if (declined) gc->NoThanksTapped();
        else Frames(int(2.5f * 60) + 2);  // the countdown ends the run
        ASSERT_TRUE(gc->runEnding());
        // Read while the run is ending but before its reload, so the reload is still to be
        // counted.
        const int loads = engine::Engine::Get().sceneLoads();
        gc->OnRewardedVideoSuccess();
        // Ten frames stay inside the half second before the reload, so gc is still alive and a
        // wrong revive would show. The 30 after them pass the reload.
        Frames(10);
        EXPECT_FALSE(Ball()->activeSelf());
        EXPECT_FALSE(Offered());
        EXPECT_TRUE(LoggedContaining("rewarded video finished after the run ended"));
        Frames(30);
        EXPECT_EQ(engine::Engine::Get().sceneLoads(), loads + 1) << "declined " << declined;
    }
}

}  // namespace
}  // namespace gametest

namespace gametest {
namespace {

TEST_F(ControllerTest, OneTapOnContinueShowsOneVideo) {
    // A video at once, watched to its end, so the button is still sliding away
    // when the second tap comes.
    engine::sdk::AdsSettings ads;
    ads.simulateUser = engine::sdk::SimulatedUser::Watch;
    ads.simulateAfter = 0;
    ads.mediation.loadDelay = 0;
    // 0.1 s is about six frames, so the video is over well before the second tap, 16 frames after
    // the first.
    ads.mediation.videoLength = 0.1f;
    engine::sdk::AdMediationSdk::Shared().Configure(ads);
    Launch();
    PelmoraSDKSlim::RemoteSettingsManager::OnUnityRemotConfigUpdated.Invoke();  // local defaults: ads start
    FallToOffer();
    const int watched = Storage()->TotalVideosWatched();
    auto* button = Controller()->continueButton->GetComponent<engine::RectTransform>();
    // Worked out anew for each tap, because the button has moved by the second one.
    auto center = [button] {
        engine::Rect r = button->GetScreenRect();
        return Vec2{r.x + r.width / 2, r.y + r.height / 2};
    };
    Tap(center());
    Frames(16);  // 0.3 s after the first tap
    ASSERT_TRUE(Offered()) << "the button is still there to be tapped";
    Tap(center());

    ASSERT_TRUE(FramesUntil([] { return Ball()->activeSelf(); }, 60 * 3));
    // Parked far away: a second revive would bring it back over the lowest platform.
    HoldBall();
    // The transform and the body are given the same place, so that they agree when physics steps
    // again.
    Ball()->transform()->SetPosition({0, 500, 0});
    Ball()->GetComponent<engine::Rigidbody2D>()->SetPosition({0, 500});
    // Leaves a late second revive 90 frames to show itself before the position is checked.
    Frames(90);
    EXPECT_NEAR(Ball()->transform()->position().y, 500, 1e-3);
    EXPECT_EQ(Storage()->TotalVideosWatched(), watched + 1);
}

// The ad networks as a test sets them, back to their defaults afterwards.
struct AdNetworks {
    // Both SDKs are shared objects, so what is set here would otherwise stay in force for later
    // tests.
    explicit AdNetworks(const engine::sdk::AdsSettings& ads) {
        engine::sdk::AdMediationSdk::Shared().Configure(ads);
        engine::sdk::RewardedVideoSdk::Shared().Configure(ads);
    }
    // Runs also when a failed ASSERT leaves the test early, so the defaults come back either way.
    ~AdNetworks() {
        engine::sdk::AdMediationSdk::Shared().Reset();
        engine::sdk::AdMediationSdk::Shared().Configure({});
        engine::sdk::RewardedVideoSdk::Shared().Reset();
        engine::sdk::RewardedVideoSdk::Shared().Configure({});
    }
};

// Counts captured lines holding the text, not occurrences within a line. The capture keeps growing
// through a test, so a later count includes the earlier matches.
size_t CountLogged(const std::string& part) {
    size_t n = 0;
    for (const auto& l : engine::Log::Captured()) n += l.find(part) != std::string::npos;
    return n;
}

TEST_F(ControllerTest, ContinueAsksAgainAfterANoFillAndNotWhileAVideoPlaysOrAfterOneWasWatched) {
    sbtest::ExpectLogged logged("Error: AdsManager-ShowRewardVideo(): HeyZap + UnityAds return with no-fill");
    engine::sdk::AdsSettings ads;
    ads.simulateUser = engine::sdk::SimulatedUser::Watch;
    ads.simulateAfter = 0;
    ads.mediation.loadDelay = 0.2f;
    ads.mediation.videoLength = 0.5f;
    // The second network never fills, so any video here has to come through the mediation, and its
    // log line names the source.
    ads.rewardedVideo.fillRate = 0;
    AdNetworks networks(ads);
    Launch();
    FallToOffer();
    GameController* gc = Controller();
    const int watched = Storage()->TotalVideosWatched();
    // The networks have not started: no fill.
    gc->ContinueTapped();
    EXPECT_EQ(CountLogged("return with no-fill"), 1u);
    // An unanswered request must leave the flag clear, or the next tap would be refused.
    EXPECT_FALSE(gc->continueTaken);
    // A moment later a video has loaded: the next tap asks again and shows it.
    PelmoraSDKSlim::RemoteSettingsManager::OnUnityRemotConfigUpdated.Invoke();
    // Loading takes 0.2 s, about 12 frames. The limit of 60 keeps the wait within the 2.5 s for
    // which the offer stands.
    ASSERT_TRUE(FramesUntil([] { return PelmoraSDKSlim::Managers::Instance()->Ads->IsRewardVideoLoaded(); }, 60));
    ASSERT_TRUE(Offered());
    gc->ContinueTapped();
    EXPECT_EQ(CountLogged("Showing an HeyZap reward video"), 1u);
    // While it plays, taps ask for nothing.
    gc->ContinueTapped();
    gc->ContinueTapped();
    ASSERT_TRUE(FramesUntil([] { return Ball()->activeSelf(); }, 60 * 3));
    EXPECT_TRUE(gc->continueTaken);
    EXPECT_EQ(Storage()->TotalVideosWatched(), watched + 1);
    // After one was watched, neither.
    gc->ContinueTapped();
    Frames(30);
    // Five taps in all: the first found no fill, the second showed the video, the other three
    // asked for nothing.
    EXPECT_EQ(CountLogged("Showing an HeyZap reward video"), 1u);
    EXPECT_EQ(CountLogged("return with no-fill"), 1u);
    EXPECT_EQ(CountLogged("RewardVideo is not available"), 0u);
}

TEST_F(ControllerTest, ContinueAsksAgainAfterAVideoThatCouldNotPlay) {
    sbtest::ExpectLogged logged({"Error: RewardedVideoSdk: Show(rewardedVideo) failed: the video did not play",
                                 "Error: UnityAds-HandleShowResult(), [Fail] Video Failed to load event received"});
    engine::sdk::AdsSettings ads;
    // Takes the video away from the first mediation network, so the request goes to the other SDK,
    // where every play fails.
    ads.mediation.networks[0].video = 0;
    ads.rewardedVideo.initDelay = 0;
    ads.rewardedVideo.loadDelay = 0;
    ads.rewardedVideo.playFailRate = 1;
    AdNetworks networks(ads);
    Launch();
    PelmoraSDKSlim::RemoteSettingsManager::OnUnityRemotConfigUpdated.Invoke();
    FallToOffer();
    GameController* gc = Controller();
    ASSERT_TRUE(FramesUntil([] { return PelmoraSDKSlim::Managers::Instance()->Ads->IsRewardVideoLoaded(); }, 60));
    gc->ContinueTapped();
    ASSERT_TRUE(FramesUntil([] { return LoggedContaining("[Fail] Video Failed"); }, 60));
    // The failed video is used up; another has to load before a second tap can show one.
    ASSERT_TRUE(FramesUntil([] { return PelmoraSDKSlim::Managers::Instance()->Ads->IsRewardVideoLoaded(); }, 60));
    ASSERT_TRUE(Offered());
    gc->ContinueTapped();
    // One showing per tap: the failure did not block the second request.
    EXPECT_EQ(CountLogged("Showing a UnityAds reward video"), 2u);
    EXPECT_FALSE(gc->continueTaken);
}

}  // namespace
}  // namespace gametest
