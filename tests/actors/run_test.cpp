// The actors inside the game's "Gameplay" scene, where the controller answers:
// the run's end at the down wall, replacements, the breaking platform,
// diamonds, level completion, sound and haptics toggles, the per-level tables,
// and an autopilot run.
#include <algorithm>

#include "actors/Diamond.h"
#include "actors/Platform.h"
#include "game/Autopilot.h"
#include "game/CameraController.h"
#include "game/LevelLine.h"
#include "platform/engine/audio.h"
#include "platform/engine/haptics.h"
#include "platform/engine/ui.h"
#include "tests/game/game_fixture.h"

namespace gametest {
namespace {

using engine::GameObject;
using engine::Rigidbody2D;
using engine::Vec3;
using skybounce::Player;

// Tests that use the pointers below must call Start() first, because it fills them in from the
// running scene. They are plain pointers to that scene's objects, so a scene reload would leave
// them pointing at the old ones. The autopilot run therefore skips Start() and asks for the
// controller again on every frame.
class RunTest : public GameTest {
protected:
    // The scene with its first platforms laid out; the camera stays put.
    void Start() {
        Launch();
        Frames(2);
        gc = Controller();
        ball = gc->thePlayer;
        body = ball->myBody;
        config = GameConfiguration::Instance();
        engine::Engine::Get().FindObjectOfType<skybounce::CameraController>()->SetEnabled(false);
    }
    // The ball at rest at `at`, falling again from there.
    void Drop(Vec3 at) {
        body->SetPosition(at.xy());
        // SetPosition alone would keep the old speed. In the sound test the second pass begins
        // with the ball still rising after a bounce, and FallUntilBounce could take that for a new
        // one.
        body->SetVelocity({0, 0});
    }
    // A free spot of the climb: halfway between the two lowest platforms above height 0.
    Vec3 Gap() const {
        // Needs at least two "platform" objects above height 0, since ys[0] and ys[1] are read
        // directly. Heights 1.5 and 3 give a spot at 2.25, with x at 0. The scene is searched on
        // each call, so a platform added in the gap can change the next answer; tests keep the
        // result in a local.
        std::vector<float> ys;
        for (GameObject* p : engine::Engine::Get().FindGameObjectsWithTag("platform"))
            if (p->transform()->position().y > 0) ys.push_back(p->transform()->position().y);
        std::sort(ys.begin(), ys.end());
        return {0, (ys[0] + ys[1]) / 2, 0};
    }
    // Adds the unbroken cracked platforms to the ordinary ones. A broken platform's remains can
    // carry the cracked tag too, so names containing "Activated" and objects named exactly "piece"
    // are left out.
    int LivePlatforms() const {
        int n = int(engine::Engine::Get().CountWithTag("platform"));
        for (GameObject* go : engine::Engine::Get().FindGameObjectsWithTag(skybounce::k_CrackedPlatformTag))
            if (go->name().find("Activated") == std::string::npos && go->name() != "piece") ++n;
        return n;
    }
    // A bounce is recognised only by an upward speed above 5, so the ball must not already be
    // rising that fast when this is called. Drop() guarantees that.
    bool FallUntilBounce(int limit = 120) {
        return FramesUntil([&] { return body->velocity().y > 5; }, limit);
    }

    GameController* gc = nullptr;
    Player* ball = nullptr;
    Rigidbody2D* body = nullptr;
    GameConfiguration* config = nullptr;
};

TEST_F(RunTest, BallReachingTheDownWallOpensTheContinueOfferAndLeavesTheClimb) {
    Start();
    GameObject* wall = engine::Engine::Get().FindWithTag("downWall");
    ASSERT_NE(wall, nullptr);
    // Only two frames follow, too few for a real fall, so the ball starts almost on the wall.
    Drop(wall->transform()->position() + Vec3{0, 0.2f, 0});
    Frames(2);
    // The offer counts as used as soon as it opens, before anyone presses the button.
    EXPECT_TRUE(gc->continueUsed);
    EXPECT_TRUE(gc->continueButton->activeSelf());
    EXPECT_FALSE(ball->gameObject()->activeSelf());
}

TEST_F(RunTest, PlatformReachingTheDownWallIsReplacedByExactlyOneAtTheTop) {
    Start();
    GameObject* wall = engine::Engine::Get().FindWithTag("downWall");
    auto platforms = engine::Engine::Get().FindGameObjectsWithTag("platform");
    GameObject* lowest = *std::min_element(platforms.begin(), platforms.end(), [](GameObject* a, GameObject* b) {
        return a->transform()->position().y < b->transform()->position().y;
    });
    const int live = LivePlatforms();
    // Read before the move, because this is the height where the next platform will go. The
    // replacement must land exactly here, while lastPlatformPos itself moves on upward.
    const float top = gc->lastPlatformPos;
    // Count minus free count is the number of platforms taken out of the pool: 10 made with 4 free
    // means 6 in use. One return and one take must leave that number unchanged.
    const int inUse = engine::Pools::Count(config->platformID) - engine::Pools::FreeCount(config->platformID);
    lowest->transform()->SetPosition(wall->transform()->position());
    Frames(2);
    // Back to its pool, and the pool's next platform is the replacement.
    EXPECT_FLOAT_EQ(lowest->transform()->position().y, top);
    EXPECT_EQ(LivePlatforms(), live);
    EXPECT_EQ(engine::Pools::Count(config->platformID) - engine::Pools::FreeCount(config->platformID), inUse);
    EXPECT_GT(gc->lastPlatformPos, top);
}

TEST_F(RunTest, UnbrokenCrackedPlatformLeavingTheViewIsReplacedSoTheClimbNeverRunsDry) {
    Start();
    GameObject* wall = engine::Engine::Get().FindWithTag("downWall");
    GameObject* cracked = engine::Pools::Take(config->crackedPlatfromID, Gap());
    // Counted after the Take, so it includes the platform about to leave. Its replacement does not
    // come from the cracked pool, which is why the count below drops by one instead of staying
    // level.
    const int inUse = engine::Pools::Count(config->crackedPlatfromID) - engine::Pools::FreeCount(config->crackedPlatfromID);
    const float top = gc->lastPlatformPos;
    cracked->transform()->SetPosition(wall->transform()->position());
    Frames(2);
    EXPECT_FALSE(cracked->activeSelf()) << "back in its pool";
    EXPECT_EQ(engine::Pools::Count(config->crackedPlatfromID) - engine::Pools::FreeCount(config->crackedPlatfromID),
              inUse - 1);
    EXPECT_GT(gc->lastPlatformPos, top) << "and one new platform placed at the top";
}

TEST_F(RunTest, CrackedPlatformBreaksWhereItStoodAndAsksForOneReplacement) {
    Start();
    // The sideways offset gives the later position check its force: a broken copy placed at x = 0
    // would not match.
    const Vec3 at = Gap() + Vec3{0.3f, 0, 0};
    GameObject* cracked = engine::Pools::Take(config->crackedPlatfromID, at);
    // The cracked platform is already in this count. Breaking removes it, its "Activated" copy is
    // not counted, and the new platform at the top brings the total back.
    const int live = LivePlatforms();
    const float top = gc->lastPlatformPos;
    // Starting from 2 exposes both possible mistakes. The ball lands dead centre, yet this kind of
    // platform must neither add a charge (3) nor clear them (0).
    ball->turboCharges = 2;
    Drop(at + Vec3{0, 0.6f, 0});
    ASSERT_TRUE(FallUntilBounce());
    EXPECT_FALSE(cracked->activeSelf());
    GameObject* broken = engine::Engine::Get().Find(std::string(skybounce::k_CrackedPlatformActivatedTemplate) + "(Clone)");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->transform()->position(), at);
    EXPECT_EQ(LivePlatforms(), live) << "the broken one out, one new one in";
    EXPECT_GT(gc->lastPlatformPos, top);
    EXPECT_EQ(ball->turboCharges, 2);
}

TEST_F(RunTest, DiamondAddsItsAmountToTheStoredCountAndTheCounter) {
    Start();
    // The saved count may not be zero, so the checks below compare against this starting value.
    const int stored = Storage()->Diamonds();
    const Vec3 at = Gap();
    auto* diamond = engine::Pools::Take(config->diamondID, at)->GetComponent<skybounce::Diamond>();
    Drop(at + Vec3{0, 0.5f, 0});
    ASSERT_TRUE(FramesUntil([&] { return diamond->firstCollision; }, 60));
    // The amount can be anything from 10 to 19, so the remaining checks read it from the diamond
    // instead of expecting a fixed number.
    EXPECT_GE(diamond->diamonds, 10);
    EXPECT_LE(diamond->diamonds, 19);
    EXPECT_EQ(Storage()->Diamonds(), stored + diamond->diamonds);
    EXPECT_EQ(gc->diamondText->text(), "x" + std::to_string(stored + diamond->diamonds));
    EXPECT_EQ(diamond->textEffect->GetComponentInChildren<engine::Text>(true)->text(),
              "+" + std::to_string(diamond->diamonds));
}

TEST_F(RunTest, CrossingALevelLineCompletesTheLevelOnceAndAppliesItsGravity) {
    Start();
    const Vec3 at = Gap();
    GameObject* line = engine::Instantiate(*gc->levelLinePrefab, at, 0);
    Drop(at - Vec3{0, 0.8f, 0});
    // Must come after Drop(), which zeroes the velocity. The ball has to cross the line from
    // below: 0.8 at a speed of 6 takes about 0.13 s, a little more with gravity pulling back.
    body->SetVelocity({0, 6});
    ASSERT_TRUE(FramesUntil([&] { return gc->level == 1; }, 30));
    EXPECT_FLOAT_EQ(body->gravityScale(), config->gravityScalePerLevel[1]);
    EXPECT_TRUE(line->GetComponent<skybounce::LevelLine>()->exploded);
    // Within the burst a second line does nothing.
    ball->PlayConfetti();
    EXPECT_EQ(gc->level, 1);
    // PlayConfetti is what raises the level, and it ignores calls while confettiEffectPlaying is
    // set. Sixty frames are enough for the flag to clear, so the next call counts again.
    Frames(60);
    EXPECT_FALSE(ball->confettiEffectPlaying);
    ball->PlayConfetti();
    EXPECT_EQ(gc->level, 2);
    EXPECT_FLOAT_EQ(body->gravityScale(), config->gravityScalePerLevel[2]);
}

TEST_F(RunTest, HapticPulsesFollowTheVibrationToggle) {
    Start();
    using engine::HapticType;
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        gc->vibrationOn = on;
        // Without this the second pass would start from the 4 charges left by the first. The
        // recorder is cleared afterwards, so only the four TurboCharge calls below are compared.
        ball->ZeroCharges();
        engine::Haptics::recorder().Clear();
        for (int i = 0; i < 4; ++i) ball->TurboCharge();
        std::vector<HapticType> pulses;
        for (const auto& e : engine::Haptics::recorder().entries())
            if (e.kind == engine::RecordingHaptics::Entry::Pulse) {
                pulses.push_back(e.type);
                EXPECT_FALSE(e.fallbackToVibrate);
            }
        // The pulse grows with the charge number up to the third and stays heavy after that. With
        // vibration off the list must be empty, but the charges still add up to 4.
        std::vector<HapticType> expected = {HapticType::LightImpact, HapticType::MediumImpact,
                                            HapticType::HeavyImpact, HapticType::HeavyImpact};
        EXPECT_EQ(pulses, on ? expected : std::vector<HapticType>{});
        EXPECT_EQ(ball->turboCharges, 4);
    }
}

TEST_F(RunTest, BounceAndDiamondSoundsFollowTheSoundToggle) {
    Start();
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        gc->soundOn = on;
        // Play counts carry over between passes, so the test compares increases, not totals.
        const uint32_t bounces = ball->SFX->playCount();
        const uint32_t diamonds = ball->secondSFX->playCount();
        const Vec3 at = Gap();
        // The ball starts 1 above the platform and meets the diamond at 0.4 on the way down, so
        // one fall exercises both sounds. They use separate sources and can be checked
        // independently.
        engine::Pools::Take(config->diamondID, at + Vec3{0, 0.4f, 0});
        GameObject* platform = engine::Pools::Take(config->platformID, at);
        Drop(at + Vec3{0, 1, 0});
        ASSERT_TRUE(FallUntilBounce());
        EXPECT_EQ(ball->SFX->playCount() - bounces, on ? 1u : 0u);
        EXPECT_EQ(ball->secondSFX->playCount() - diamonds, on ? 1u : 0u);
        if (on) {
            EXPECT_EQ(ball->SFX->playingClip(), ball->jumpClip);
            EXPECT_EQ(ball->secondSFX->playingClip(), ball->diamondClip);
        }
        // Clears the gap for the next pass; left standing, this platform could become one of the
        // two that Gap() measures between.
        engine::Pools::Return(platform);
    }
}

TEST_F(RunTest, TablesPastTheirEndUseTheLastEntryAndTheCentreRadiusStopsAtItsFloor) {
    Start();
    gc->level = 40;
    ball->SetGravityScale();
    EXPECT_FLOAT_EQ(body->gravityScale(), config->gravityScalePerLevel.back());
    const Vec3 at = Gap();
    auto* platform = engine::Pools::Take(config->platformID, at)->GetComponent<skybounce::Platform>();
    Drop(at + Vec3{0.14f, 1, 0});
    body->SetGravityScale(config->gravityScalePerLevel.back());
    ASSERT_TRUE(FallUntilBounce());
    // The match can be exact because the wait ends on the frame where the bounce first shows,
    // before gravity takes anything from the new speed.
    EXPECT_FLOAT_EQ(body->velocity().y, config->playerVelocityPerLevel.back());
    EXPECT_FLOAT_EQ(platform->feverPoint, 0.15f);
    EXPECT_EQ(ball->turboCharges, 1) << "0.14 from the centre is inside the floor radius";
}

TEST_F(RunTest, AutopilotRunBuildsChargesAndClearsThem) {
    Launch();
    skybounce::Autopilot pilot;
    int most = 0, clearedFrom = 0, last = 0;
    engine::Ref<Player> lastBall;
    // Gives up after 7200 frames, but stops as soon as a run of at least 3 charges has been
    // cleared.
    for (int i = 0; i < 60 * 120 && clearedFrom < 3; ++i) {
        // The order matters: the last frame's input flags are cleared, the pilot adds its input,
        // and then the step consumes it.
        engine::Input::BeginFrame();
        pilot.BeforeFrame();
        engine::Engine::Get().Step(kFrame);
        Player* now = Controller() ? Controller()->thePlayer : nullptr;
        const int charges = now ? now->turboCharges : 0;
        most = std::max(most, charges);
        // Charges going 1, 2, 3, 0 on the same ball record 3 and end the loop, while 1, 2, 0
        // records 2 and play goes on. A new ball starting at 0 is not a clearing.
        if (now && lastBall.get() == now && last > 0 && charges == 0)  // not a reload's new ball
            clearedFrom = std::max(clearedFrom, last);
        last = charges;
        lastBall = now;
    }
    EXPECT_GE(most, 3);
    EXPECT_GE(clearedFrom, 3) << "a run of charges ends with a counted landing off the centre";
}

}  // namespace
}  // namespace gametest
