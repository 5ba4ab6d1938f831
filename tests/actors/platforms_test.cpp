// Platforms: reset on reuse, the ghost pulse, the moving sweep, the breaking
// cracked platform.
#include <cmath>

#include "actors/Platform.h"
#include "tests/actors/actors_fixture.h"

namespace actors_test {
namespace {

using skybounce::CrackedPlatformActivated;
using skybounce::Platform;

// Checks platforms taken from their pools for clean state on reuse, for motion over time and for
// how the ball meets them. SetUp parks a kinematic ball high above the scene so that it neither
// falls nor interferes. Tests about a platform's own state call its methods or step time, while
// tests about landing switch the ball to dynamic and place it just above the target. Reuse is
// proved by returning an object and getting the same pointer from the next take.
class PlatformTest : public ActorsTest {
protected:
    void SetUp() override {
        ActorsTest::SetUp();
        SpawnBall({3, 50, 0});
        ball->myBody->SetBodyType(RigidbodyType2D::Kinematic);
    }
};

TEST_F(PlatformTest, TakingAPlatformAgainResetsCountPictureAndGhost) {
    GameObject* go = Pools::Take(config->platformID, {0, 0, 0});
    auto* p = go->GetComponent<Platform>();
    EXPECT_EQ(p->myRenderer->sprite, p->empty);
    p->IncreaseBounces(0);
    // An off-centre bounce of 0.6 counts just like the centred one, giving two collisions.
    p->IncreaseBounces(0.6f);
    EXPECT_EQ(p->ballCollisions, 2);
    EXPECT_TRUE(p->hasChanged);
    EXPECT_TRUE(p->firstBounce);
    EXPECT_EQ(p->myRenderer->sprite, p->full);
    Pools::Return(go);
    // The checks below mean something only if the pool hands back the very object that was
    // dirtied, hence the assertion.
    ASSERT_EQ(Pools::Take(config->platformID, {0, 3, 0}), go);
    EXPECT_EQ(p->ballCollisions, 0);
    EXPECT_FALSE(p->hasChanged);
    EXPECT_FALSE(p->firstBounce);
    EXPECT_EQ(p->myRenderer->sprite, p->empty);
}

TEST_F(PlatformTest, GhostPulsesOnceAtTheFirstBounceEvenOffCentre) {
    auto* p = Pools::Take(config->platformID, {1, 2, 0})->GetComponent<Platform>();
    ASSERT_NE(p->ghost, nullptr);
    EXPECT_EQ(p->ghost, p->transform()->GetChild(0)->gameObject());
    EXPECT_FALSE(p->ghost->activeSelf());
    p->IncreaseBounces(0.8f);
    EXPECT_TRUE(p->ghost->activeSelf());
    EXPECT_EQ(p->ghost->transform()->position(), p->transform()->position());
    // The pulse takes 0.3 s to grow to 1.4 and as long to shrink. The second wait brings the total
    // to 0.62 s, just past its end.
    Seconds(0.3f);
    EXPECT_NEAR(p->ghost->transform()->localScale().x, 1.4f, 0.03f) << "grows for 0.3 s";
    Seconds(0.32f);
    EXPECT_FALSE(p->ghost->activeSelf()) << "and is gone after shrinking back";
    p->IncreaseBounces(0);
    EXPECT_FALSE(p->ghost->activeSelf()) << "once per enable";
}

TEST_F(PlatformTest, MovingPlatformSweepsAndRestartsFromTheBottomWhenTakenAgain) {
    // The pool hands out a holder, and the platform is a child that moves relative to it.
    // Positions below are therefore local, and it is the holder that must be returned.
    GameObject* holder = Pools::Take(config->movingPlatformID, {0, 4, 0});
    auto* p = holder->GetComponentInChildren<Platform>();
    ASSERT_TRUE(p->isMovingPlatform);
    EXPECT_NE(p->gameObject(), holder);
    EXPECT_TRUE(p->gameObject()->CompareTag(skybounce::k_PlatformTag));
    EXPECT_FLOAT_EQ(p->transform()->localPosition().y, -1);
    // Despite its name, movingPlatformSpeed is used as a duration: the seconds for one sweep from
    // local height -1 to 1. Half as long again brings the platform back down to 0.
    Seconds(config->movingPlatformSpeed);
    EXPECT_NEAR(p->transform()->localPosition().y, 1, 0.02f);
    Seconds(config->movingPlatformSpeed / 2);
    EXPECT_NEAR(p->transform()->localPosition().y, 0, 0.02f) << "yoyo, linear";
    Pools::Return(holder);
    ASSERT_EQ(Pools::Take(config->movingPlatformID, {1, 9, 0}), holder);
    EXPECT_FLOAT_EQ(p->transform()->localPosition().y, -1);
    // The holder is at 9 and the platform at local -1, so its world height is 8. The sweep was cut
    // off halfway down and must not carry on from there.
    EXPECT_NEAR(p->transform()->position().y, 8, 1e-4f);
    // A quarter of the sweep covers a quarter of the 2 units, so the platform goes from -1 to
    // -0.5.
    Seconds(config->movingPlatformSpeed / 4);
    EXPECT_NEAR(p->transform()->localPosition().y, -0.5f, 0.02f);
}

TEST_F(PlatformTest, BallLandsOnAMovingPlatformAsOnAPlatform) {
    GameObject* holder = Pools::Take(config->movingPlatformID, {0, 1, 0});
    auto* p = holder->GetComponentInChildren<Platform>();
    ball->myBody->SetBodyType(RigidbodyType2D::Dynamic);
    ball->myBody->SetPosition({0, 2.5f});
    ASSERT_TRUE(FallUntilBounce());
    EXPECT_EQ(p->ballCollisions, 1);
    EXPECT_EQ(ball->turboCharges, 1);
}

// Every take of the pooled breaking platform bursts as a new one would: the
// same object serves every seed once the down wall has put its pieces away.
TEST_F(PlatformTest, CrackedPlatformBurstsItsPiecesUpwardAfterATenthOfASecond) {
    GameObject* first = nullptr;
    std::vector<Vec3> places;
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        Random::InitState(seed);
        GameObject* go = Pools::Take(CrackedPlatformActivated::k_PoolId, {1, 2, 0});
        ASSERT_NE(go, nullptr);
        std::vector<Rigidbody2D*> pieces;
        go->GetComponentsInChildren(pieces);
        ASSERT_EQ(pieces.size(), 3u);
        // The first round records where the pieces sit. Later rounds must start from the same
        // places, though the pieces were thrown about in between.
        if (!first) {
            first = go;
            for (Rigidbody2D* piece : pieces) places.push_back(piece->transform()->position());
        }
        EXPECT_EQ(go, first);
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i]->transform()->position(), places[i]);
            EXPECT_FLOAT_EQ(pieces[i]->transform()->rotation(), 0);
            EXPECT_EQ(pieces[i]->velocity(), Vec2(0, 0));
        }
        // At 0.08 s the pieces must still be held in place; the next wait reaches 0.18 s, past the
        // tenth of a second at which they are let go.
        Seconds(0.08f);
        for (Rigidbody2D* piece : pieces) {
            EXPECT_TRUE(piece->isKinematic());
            EXPECT_TRUE(piece->gameObject()->CompareTag(skybounce::k_CrackedPlatformTag));
        }
        EXPECT_EQ(go->GetComponent<AudioSource>()->playCount(), 0u) << "sound off without a controller";
        Seconds(0.1f);
        for (Rigidbody2D* piece : pieces) {
            EXPECT_FALSE(piece->isKinematic());
            EXPECT_GT(piece->velocity().y, 0) << "the vertical force is at least 50";
            EXPECT_LE(std::fabs(piece->velocity().x), 200 * kDt + 1e-4f);
            EXPECT_LE(std::fabs(piece->angularVelocity()), 180.f);
        }
        for (Rigidbody2D* piece : pieces) piece->gameObject()->SetActive(false);  // as the down wall does
        // The holder goes back by itself once its pieces are inactive, and it needs a frame to do
        // so.
        Frames(1);
        EXPECT_FALSE(go->activeSelf());
        EXPECT_EQ(InUse(CrackedPlatformActivated::k_PoolId), 0);
    }
}

TEST_F(PlatformTest, BallFallsThroughThePiecesOfABrokenPlatform) {
    Build(skybounce::k_CrackedPlatformActivatedTemplate, {0, 0, 0});
    ball->myBody->SetBodyType(RigidbodyType2D::Dynamic);
    ball->myBody->SetPosition({0, 0.5f});
    Seconds(0.5f);
    // Still falling, and more than a unit below its start at 0.5, so the pieces did not stop it or
    // throw it back up.
    EXPECT_LT(ball->myBody->velocity().y, 0);
    EXPECT_LT(ball->transform()->position().y, -0.5f);
    EXPECT_EQ(InUse(Player::k_DustPoolId), 0);
}

TEST_F(PlatformTest, BallBreaksACrackedPlatformWithoutTouchingItsCharges) {
    GameObject* cracked = Pools::Take(config->crackedPlatfromID, {0, 0, 0});
    EXPECT_NE(cracked->name().find("crackedPlatform"), std::string::npos);
    ball->myBody->SetBodyType(RigidbodyType2D::Dynamic);
    ball->myBody->SetPosition({0, 1.2f});
    // Starting from 2 exposes both possible mistakes: a gained charge would give 3, and a reset
    // would give 0.
    ball->turboCharges = 2;
    ASSERT_TRUE(FallUntilBounce());
    EXPECT_FALSE(cracked->activeSelf());
    EXPECT_EQ(InUse(config->crackedPlatfromID), 0) << "back in its pool";
    EXPECT_EQ(ball->turboCharges, 2);
    EXPECT_FLOAT_EQ(ball->myBody->velocity().y, config->playerVelocityPerLevel[0]);
}

}  // namespace
}  // namespace actors_test
