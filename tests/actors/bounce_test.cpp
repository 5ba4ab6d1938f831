// The ball's physics side: landings, one-way platforms, contacts while rising,
// the level line and the down wall triggers, haptics preparation.
#include "actors/DownWall.h"
#include "actors/Platform.h"
#include "game/LevelLine.h"
#include "tests/actors/actors_fixture.h"

namespace actors_test {
namespace {

using skybounce::Platform;

class BounceTest : public ActorsTest {};

TEST_F(BounceTest, LandingFromAboveThrowsTheBallUpAtTheLevelSpeedWithNoSidewaysMotion) {
    GameObject* platform = Pools::Take(config->platformID, {0, 0, 0});
    SpawnBall({0.3f, 1.5f, 0});
    // The sideways speed is there to be removed: the exact comparison below fails if the landing
    // keeps any of it.
    ball->myBody->SetVelocity({1.5f, 0});
    ASSERT_TRUE(FallUntilBounce());
    EXPECT_EQ(ball->myBody->velocity(), (Vec2{0, config->playerVelocityPerLevel[0]}));
    EXPECT_EQ(platform->GetComponent<Platform>()->ballCollisions, 1);
    EXPECT_EQ(InUse(Player::k_DustPoolId), 1) << "one bounce dust at the landing";
    GameObject* dust = Engine::Get().FindObjectOfType<skybounce::ParticleEffect>()->gameObject();
    EXPECT_NEAR(dust->transform()->position().y, ball->transform()->position().y, 0.3f);
}

TEST_F(BounceTest, BallRisesThroughAPlatformFromBelowAndLandsOnItFromAbove) {
    auto* platform = Pools::Take(config->platformID, {0, 0, 0})->GetComponent<Platform>();
    SpawnBall({0, -1, 0});
    ball->myBody->SetVelocity({0, 8});
    // The frame limit stops a ball that never turns from hanging the test. At gravity scale 1.5, a
    // speed of 8 carries it about 2.2 units, from -1 to roughly 1.17, clear of the 0.5 checked
    // below.
    for (int i = 0; i < 100 && ball->myBody->velocity().y > 0; ++i) Frames(1);
    EXPECT_GT(ball->transform()->position().y, 0.5f) << "passed up through the platform";
    EXPECT_EQ(platform->ballCollisions, 0);
    EXPECT_EQ(InUse(Player::k_DustPoolId), 0);
    ASSERT_TRUE(FallUntilBounce());
    EXPECT_EQ(platform->ballCollisions, 1);
    EXPECT_FLOAT_EQ(ball->myBody->velocity().y, config->playerVelocityPerLevel[0]);
}

TEST_F(BounceTest, ContactWhileRisingDoesNothingButAnyLandingBounces) {
    // A solid block with no platform behaviour.
    GameObject* block = GameObject::Create("block");
    block->transform()->SetPosition({0, 2, 0});
    block->AddComponent<BoxCollider2D>()->SetSize({3, 0.4f});
    SpawnBall({0, 0.5f, 0});
    ball->myBody->SetVelocity({0, 10});
    // Fifteen frames are 0.3 s. In free flight at gravity scale 1.5 the ball would still rise at
    // about 5.6, so a speed below 5 shows that the block stopped it and that no bounce was given.
    Frames(15);
    EXPECT_LT(ball->myBody->velocity().y, 5) << "the underside hit is left to the physics";
    EXPECT_EQ(InUse(Player::k_DustPoolId), 0);

    ball->myBody->SetPosition({0, 3});
    ball->myBody->SetVelocity({0, 0});
    ASSERT_TRUE(FallUntilBounce());
    EXPECT_FLOAT_EQ(ball->myBody->velocity().y, config->playerVelocityPerLevel[0]);
    EXPECT_EQ(InUse(Player::k_DustPoolId), 1);
}

// A contact counts while the ball moves up slower than 0.8, not only while it
// falls: the flag is taken from the velocity at the start of the physics step.
TEST_F(BounceTest, ContactCountsBelowAnUpwardSpeedOfPointEight) {
    struct Case {
        float vy;
        bool counts;
    };
    // It has no collider, since it only serves as the other object in a collision that is reported
    // by hand.
    GameObject* block = GameObject::Create("block");
    for (const Case c : {Case{-3, true}, Case{0, true}, Case{0.5f, true}, Case{0.79f, true}, Case{0.8f, false},
                         Case{2, false}}) {
        SCOPED_TRACE(c.vy);
        SpawnBall({0, 0, 0});
        // Dust from earlier cases may still be in use, so the check compares with this count
        // instead of with a fixed number.
        const int dust = InUse(Player::k_DustPoolId);
        ball->myBody->SetVelocity({0, c.vy});
        // Both callbacks are called directly, in the order the rule needs: FixedUpdate records the
        // speed, then the contact uses it. Without an engine step in between, gravity cannot shift
        // 0.79 or 0.8, and exact comparison works.
        ball->FixedUpdate();
        ball->OnCollisionEnter2D(engine::Collision2D{block});
        EXPECT_EQ(ball->myBody->velocity().y, c.counts ? config->playerVelocityPerLevel[0] : c.vy);
        EXPECT_EQ(InUse(Player::k_DustPoolId), dust + (c.counts ? 1 : 0));
        engine::Engine::Get().Destroy(ball->gameObject());
        Frames(1);
    }
}

TEST_F(BounceTest, LandingDistanceFromTheCentreIsTheSameOnBothSides) {
    // 0.42 is the centre-hit radius at level 0: inside it charges, outside it clears.
    struct Case {
        // The platform stands at x = 0, so the ball's x is its signed distance from the centre.
        // The radius is 0.45 - 0.03 = 0.42: 0.4 lies inside and raises two charges to three, while
        // 0.44 lies outside and drops them to zero.
        float x;
        int charges;
    } cases[] = {{-0.4f, 3}, {0.4f, 3}, {-0.44f, 0}, {0.44f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        GameObject* platform = Pools::Take(config->platformID, {0, 0, 0});
        SpawnBall({c.x, 1.2f, 0});
        // Starting from two makes both outcomes visible; from zero, a cleared count would look the
        // same as an unchanged one.
        ball->turboCharges = 2;
        ASSERT_TRUE(FallUntilBounce());
        EXPECT_EQ(ball->turboCharges, c.charges);
        Engine::Get().Destroy(ball->gameObject());
        // Returned so that the next case's ball meets one platform, not a stack of them.
        Pools::Return(platform);
        Frames(1);
    }
}

TEST_F(BounceTest, DownWallDeactivatesTheBallAndReleasesTheHaptics) {
    Haptics::recorder().Clear();
    SpawnBall({0, 0, 0});
    EXPECT_TRUE(Haptics::recorder().prepared());
    GameObject* wall = Build(skybounce::k_DownWallTemplate, {0, -2, 0});
    (void)wall;
    // One second is ample: at gravity scale 1.5 a fall of two units takes about 0.52 s.
    Seconds(1);
    EXPECT_FALSE(ball->gameObject()->activeSelf());
    // Must be fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(Haptics::recorder().entries().empty());
    EXPECT_EQ(Haptics::recorder().entries().back().kind, RecordingHaptics::Entry::Release);
}

TEST_F(BounceTest, LevelLinePushesUpWithTheOldGravityOnceAndStartsTheBurst) {
    GameObject* line = GameObject::Create("LevelLine");
    line->SetTag(skybounce::LevelLine::k_Tag);
    line->transform()->SetPosition({0, 2, 0});
    auto* box = line->AddComponent<BoxCollider2D>();
    box->SetSize({10, 0.2f});
    box->SetIsTrigger(true);
    auto* levelLine = line->AddComponent<skybounce::LevelLine>();
    SpawnBall({0, 0, 0});
    ball->myBody->SetVelocity({0, 10});
    // Read before the crossing, since the expected push is computed from the gravity scale the
    // ball had below the line.
    float g = ball->myBody->gravityScale();
    while (box->enabled() && ball->transform()->position().y < 4) Frames(1);
    EXPECT_FALSE(box->enabled()) << "the line triggers once";
    EXPECT_TRUE(levelLine->exploded);
    EXPECT_TRUE(ball->confettiEffectPlaying);
    // The push acts as a force in the step after the trigger, so the change is measured over one
    // more frame. With mass 1 and scale 1.5 it is 400 x 1.5 x 0.02 = 12, less 0.2943 of gravity,
    // or about 11.71.
    float before = ball->myBody->velocity().y;
    Frames(1);
    float push = 400 * g / ball->myBody->mass() * kDt;
    EXPECT_NEAR(ball->myBody->velocity().y - before, push - 9.81f * g * kDt, 1e-3f);
}

}  // namespace
}  // namespace actors_test
