// Diamonds, the down wall, the hazards and the pooled bursts.
#include <set>

#include "actors/Diamond.h"
#include "actors/DownWall.h"
#include "actors/Hazards.h"
#include "actors/Platform.h"
#include "game/LevelLine.h"
#include "tests/actors/actors_fixture.h"

namespace actors_test {
namespace {

using skybounce::CrackedPlatformActivated;
using skybounce::Diamond;

// Drives pickups, hazards and particle effects through the engine's real pools and frames, with a
// ball present only where a test needs one. Tests usually take an object from its pool, trigger it
// directly or let frames bring the contact about, then check both the object's active flag and the
// pool's in-use count. Randomness comes from one shared generator, so tests that depend on a roll
// seed it just before the draw. The last tests read particles slot by slot to compare where they
// are drawn with where their emitter is.
class PickupTest : public ActorsTest {
protected:
    // A null object and an object without a Text both give an empty string, so a missing label
    // shows up as a failed comparison and not as a crash.
    std::string TextOf(GameObject* go) const {
        auto* text = go ? go->GetComponentInChildren<Text>(true) : nullptr;
        return text ? text->text() : "";
    }
};

TEST_F(PickupTest, DiamondGrantsTenToNineteenOnceAndGoesBackToItsPool) {
    // The ball is 46 units above the diamond and the test steps no frames, so PlayerTrigger is the
    // only thing that can collect it.
    SpawnBall({3, 50, 0});
    std::set<int> amounts;
    // Sixty seeds are enough draws for all ten amounts to turn up, which the checks after the loop
    // rely on.
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        Random::InitState(seed);
        GameObject* go = Pools::Take(config->diamondID, {0.5f, 4, 0});
        auto* d = go->GetComponent<Diamond>();
        EXPECT_FALSE(d->firstCollision);
        d->PlayerTrigger();
        ASSERT_NE(d->textEffect, nullptr);
        GameObject* text = d->textEffect;
        EXPECT_EQ(TextOf(text), "+" + std::to_string(d->diamonds));
        EXPECT_EQ(text->transform()->position(), (Vec3{0.5f, 4, 0}));
        amounts.insert(d->diamonds);
        EXPECT_FALSE(go->activeSelf());
        EXPECT_EQ(InUse(config->diamondID), 0);
        // Counted after the first touch has already taken its text, so an equal count after the
        // second touch means that no second text was taken.
        int texts = InUse(k_TextPool);
        d->PlayerTrigger();  // a second touch before it is taken again
        EXPECT_EQ(InUse(k_TextPool), texts);
        // No frame runs in this loop to finish the text effect, so it is handed back here before
        // the next seed.
        Pools::Return(text);
    }
    // The set is ordered, so its first and last entries are the smallest and largest amounts. With
    // ten distinct integers between 10 and 19, every value has occurred.
    EXPECT_EQ(*amounts.begin(), 10);
    EXPECT_EQ(*amounts.rbegin(), 19);
    EXPECT_EQ(amounts.size(), 10u);
}

TEST_F(PickupTest, BallCollectsADiamondThroughItsTriggerAndTheBurstReturnsToItsPools) {
    GameObject* go = Pools::Take(config->diamondID, {0, 0, 0});
    Frames(1);
    EXPECT_TRUE(Tween::IsTweening(go->transform())) << "the pulse";
    SpawnBall({0, 1.5f, 0});
    // Long enough for the ball to fall 1.5 units through the diamond while the burst is still in
    // use.
    Seconds(0.6f);
    EXPECT_FALSE(go->activeSelf());
    EXPECT_LT(ball->myBody->velocity().y, 0) << "a trigger is no bounce";
    EXPECT_EQ(InUse(config->diamondParticlesID), 1);
    EXPECT_EQ(InUse(config->diamondSparkID), 1);
    EXPECT_TRUE(Tween::IsTweening(go->transform())) << "the pulse is never stopped";
    Seconds(1);
    EXPECT_EQ(InUse(config->diamondParticlesID), 0);
    EXPECT_EQ(InUse(config->diamondSparkID), 0);
}

TEST_F(PickupTest, DownWallReturnsPooledClimbObjectsAndDestroysTheRest) {
    // Built far below everything, so that nothing touches the wall until the loop moves it up.
    GameObject* wall = Build(skybounce::k_DownWallTemplate, {0, -50, 0});
    GameObject* plain = Pools::Take(config->platformID, {-3, 0, 0});
    GameObject* moving = Pools::Take(config->movingPlatformID, {3, 0, 0});
    GameObject* cracked = Pools::Take(config->crackedPlatfromID, {0, 3, 0});
    GameObject* broken = Build(skybounce::k_CrackedPlatformActivatedTemplate, {-3, 3, 0});
    GameObject* diamond = Pools::Take(config->diamondID, {3, 3, 0});
    // Makes a bare object with just a tag and a box collider, so the wall has nothing but the tag
    // to tell these objects apart. The "Untagged" one is the control and must survive.
    auto tagged = [](const char* tag, Vec3 at) {
        GameObject* go = GameObject::Create(tag);
        go->SetTag(tag);
        go->transform()->SetPosition(at);
        go->AddComponent<BoxCollider2D>();
        return go;
    };
    GameObject* line = tagged(skybounce::k_LineTag, {-3, -1, 0});
    GameObject* levelLine = tagged(skybounce::LevelLine::k_Tag, {3, -1, 0});
    GameObject* other = tagged("Untagged", {0, -1, 0});
    GameObject* pooledBroken = Pools::Take(CrackedPlatformActivated::k_PoolId, {0, 3, 0});
    // These three are expected to be destroyed, so they are watched through Ref, which tests false
    // afterwards, where a raw pointer would dangle.
    Ref<GameObject> refs[] = {broken, line, levelLine};
    // The wall stops at each height where objects stand: -1 for the tagged ones, 0 for the
    // platforms, 3 for the upper row. The frame comes before the move, so the last stop is handled
    // by the frames after the loop.
    for (float y : {-1.f, 0.f, 3.f}) {
        Frames(1);
        wall->transform()->SetPosition({0, y, 0});
    }
    Frames(8);
    EXPECT_FALSE(plain->activeSelf());
    EXPECT_FALSE(moving->activeSelf()) << "the moving platform's holder goes back";
    EXPECT_EQ(InUse(config->platformID), 0);
    EXPECT_EQ(InUse(config->movingPlatformID), 0);
    EXPECT_FALSE(cracked->activeSelf());
    EXPECT_EQ(InUse(config->crackedPlatfromID), 0) << "an unbroken cracked platform goes back";
    EXPECT_FALSE(pooledBroken->activeSelf()) << "the pieces went, and with them their holder";
    EXPECT_EQ(InUse(CrackedPlatformActivated::k_PoolId), 0);
    EXPECT_FALSE(refs[0]) << "from no pool: destroyed";
    EXPECT_FALSE(refs[1]);
    EXPECT_FALSE(refs[2]);
    // The wall reached this diamond's height, yet a diamond is not returned on contact as
    // platforms are.
    EXPECT_TRUE(diamond->activeSelf());
    EXPECT_TRUE(other->activeSelf());
}

TEST_F(PickupTest, DownWallReturnsDiamondsOnlyOnceTheyAreAViewHeightBelowIt) {
    GameObject* camObject = GameObject::Create("Main Camera");
    auto* cam = camObject->AddComponent<Camera>();
    cam->orthographicSize = 5;  // a view 10 high
    GameObject* wall = Build(skybounce::k_DownWallTemplate, {0, -50, 0});
    // The wall becomes a child of the camera at local zero, so moving the camera to a height moves
    // the wall to the same height.
    wall->transform()->SetParent(camObject->transform());
    wall->transform()->SetLocalPosition({0, 0, 0});
    GameObject* missed = Pools::Take(config->diamondID, {3, 0, 0});
    GameObject* reused = Pools::Take(config->diamondID, {-3, 0, 0});
    // The wall climbs past both; one is then collected and placed again above.
    for (float y : {-1.f, 0.f, 1.f}) {
        Frames(1);
        camObject->transform()->SetPosition({0, y, 0});
    }
    Frames(2);
    reused->GetComponent<Diamond>()->PlayerTrigger();
    // The wall has already passed this diamond once. Collecting it and taking one again at height
    // 30 checks that the earlier pass does not count against its new place.
    reused = Pools::Take(config->diamondID, {-3, 30, 0});
    struct Step {
        float wallY;
        bool missedStays;
    };
    // The missed diamond stays at height 0 and the view is 10 high. With the wall at 9 it is 9
    // below and stays; at 10.5 it is more than a view height below and goes back.
    for (const Step& step : {Step{9, true}, Step{10.5f, false}}) {
        SCOPED_TRACE(step.wallY);
        camObject->transform()->SetPosition({0, step.wallY, 0});
        Pools::Take(config->platformID, {0, step.wallY, 0});  // reaches the wall
        Frames(2);
        EXPECT_EQ(missed->activeSelf(), step.missedStays);
        EXPECT_TRUE(reused->activeSelf());
    }
}

TEST_F(PickupTest, EnemyDriftsByItsRollAndTurnsBackAtTheBand) {
    SpawnBall({0, 50, 0});
    ball->SetBounds(-2, 2);
    // Tries seeds from 1 upward until the first draw from 0 to 99 equals the wanted roll. The
    // search uses up that draw, so the caller must seed again with the result.
    auto seedFor = [](int roll) {
        for (uint64_t s = 1;; ++s) {
            Random::InitState(s);
            if (Random::Range(0, 100) == roll) return s;
        }
    };
    struct Case {
        int roll;
        // Rolls 50 and 51 lie on either side of the split: 50 must give a speed from 0.2 to 1.0,
        // and 51 one from -1.0 to 0.2.
        float lo, hi;
    } cases[] = {{50, 0.2f, 1.0f}, {51, -1.0f, 0.2f}};
    for (const Case& c : cases) {
        GameObject* go = GameObject::Create("Enemy");
        auto* body = go->AddComponent<Rigidbody2D>();
        body->SetGravityScale(0);
        auto* enemy = go->AddComponent<skybounce::Enemy>();
        Frames(1);
        EXPECT_GE(go->transform()->localScale().x, 0.6f);
        EXPECT_LE(go->transform()->localScale().y, 0.7f);
        // Seeded after the first frame, so that any draws made during it cannot shift the roll
        // that OnBecameVisible reads.
        Random::InitState(seedFor(c.roll));
        enemy->OnBecameVisible();
        // The turning points lie 0.3 inside the ball's bounds: -2 and 2 become -1.7 and 1.7.
        EXPECT_FLOAT_EQ(enemy->leftWall, -1.7f);
        EXPECT_FLOAT_EQ(enemy->rightWall, 1.7f);
        EXPECT_GE(body->velocity().x, c.lo) << c.roll;
        EXPECT_LE(body->velocity().x, c.hi) << c.roll;
        Engine::Get().Destroy(go);
    }

    GameObject* go = GameObject::Create("Enemy");
    go->transform()->SetPosition({-1.9f, 50, 0});
    auto* body = go->AddComponent<Rigidbody2D>();
    body->SetGravityScale(0);
    auto* enemy = go->AddComponent<skybounce::Enemy>();
    enemy->leftWall = -1.7f;
    enemy->rightWall = 1.7f;
    Frames(1);
    // The enemy is at -1.9, already past the left wall, and still heading out. One frame must turn
    // -0.5 into 0.5 and also clear the vertical 0.7.
    body->SetVelocity({-0.5f, 0.7f});
    Frames(1);
    EXPECT_EQ(body->velocity(), (Vec2{0.5f, 0}));
}

TEST_F(PickupTest, BounceDustReturnsToItsPoolAfterItsPuff) {
    GameObject* dust = Pools::Take(Player::k_DustPoolId, {0, 0, 0});
    auto* fx = dust->GetComponent<skybounce::ParticleEffect>();
    EXPECT_EQ(fx->aliveCount(), fx->settings.burst);
    Seconds(fx->settings.lifetimeMax + 0.05f);
    EXPECT_FALSE(dust->activeSelf());
    // Getting the same pointer proves reuse, and the alive count below then shows that the burst
    // plays again on a reused object.
    EXPECT_EQ(Pools::Take(Player::k_DustPoolId, {1, 1, 0}), dust) << "reused";
    EXPECT_EQ(fx->aliveCount(), fx->settings.burst);
}

TEST_F(PickupTest, EffectsLeaveTheGameRandomSequenceAlone) {
    Random::InitState(5);
    // The first number after seed 5. If an effect drew even once from the shared generator, the
    // number read at the end would be a later one.
    const uint32_t expected = Random::Next();
    Random::InitState(5);
    Pools::Take(Player::k_DustPoolId, {0, 0, 0});
    Pools::Take(config->confettiID, {0, 0, 0});
    Pools::Take(config->diamondParticlesID, {0, 0, 0});
    Frames(10);
    EXPECT_EQ(Random::Next(), expected);
}

// A still particle keeps its place in the world and its turn while its emitter
// moves and turns under a parent, whatever the parent's turn and scale.
TEST_F(PickupTest, StillParticleKeepsItsWorldPlaceWhileItsEmitterMovesAndTurns) {
    struct Case {
        float rotation;
        Vec3 scale;
    };
    // The cases cover a plain parent, a turned and unevenly stretched one, and one mirrored by a
    // negative x scale.
    for (const Case& c : {Case{0, {1, 1, 1}}, Case{90, {2, 0.5f, 1}}, Case{-30, {-1, 1.5f, 1}}}) {
        SCOPED_TRACE(c.rotation);
        GameObject* holder = GameObject::Create("Holder");
        holder->transform()->SetLocalPosition({1, 2, 0});
        holder->transform()->SetLocalRotation(c.rotation);
        holder->transform()->SetLocalScale(c.scale);
        GameObject* emitter = GameObject::Create("Emitter");
        emitter->transform()->SetParent(holder->transform(), false);
        auto* fx = emitter->AddComponent<skybounce::ParticleEffect>();
        // A life of 10 seconds keeps the particle alive through the frames below. The offset moves
        // it off the emitter's origin, so a turn of the emitter would shift it if it were still
        // attached.
        fx->settings.lifetimeMin = fx->settings.lifetimeMax = 10;
        fx->settings.emitOffset = {0.5f, 0.25f};
        fx->Build();
        fx->Emit(1);
        SpriteInstance at, later;
        ASSERT_TRUE(fx->Instance(0, at));
        holder->transform()->SetLocalPosition({4, -3, 0});
        holder->transform()->SetLocalRotation(c.rotation + 45);
        emitter->transform()->SetLocalPosition({0.5f, 1, 0});
        Frames(3);
        ASSERT_TRUE(fx->Instance(0, later));
        EXPECT_NEAR(later.position.x, at.position.x, 1e-4f);
        EXPECT_NEAR(later.position.y, at.position.y, 1e-4f);
        EXPECT_NEAR(later.rotation, at.rotation, 1e-3f);
    }
}

// Particles draw in slot order between the sprites made before and after their
// effect, each as a child of its emitter would: carried by a move of the
// emitter until the next update leaves it at its place in the world.
TEST_F(PickupTest, ParticlesDrawInSlotOrderAndAreCarriedByTheEmitterUntilTheNextUpdate) {
    GameObject* eye = GameObject::Create("Main Camera");
    eye->SetTag("MainCamera");
    eye->transform()->SetPosition({0, 0, -10});
    auto* camera = eye->AddComponent<Camera>();
    auto sprite = [](const char* name) {
        auto* r = GameObject::Create(name)->AddComponent<SpriteRenderer>();
        // Sprites and effect share sorting order 40, which leaves creation order and slot number
        // to decide the sequence.
        r->sortingOrder = 40;
        return r;
    };
    SpriteRenderer* before = sprite("before");
    GameObject* emitter = GameObject::Create("Emitter");
    emitter->transform()->SetPosition({1, 2, 0});
    auto* fx = emitter->AddComponent<skybounce::ParticleEffect>();
    fx->sortingOrder = 40;
    SpriteRenderer* after = sprite("after");
    fx->Emit(3);

    std::vector<WorldDrawItem> items, order;
    CollectWorldDrawList(*camera, items);
    for (const WorldDrawItem& item : items)
        if (item.sortingOrder == 40) order.push_back(item);
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[0].sprite, before);
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(order[size_t(1 + slot)].list, fx);
        EXPECT_EQ(order[size_t(1 + slot)].slot, slot);
    }
    EXPECT_EQ(order[4].sprite, after);

    SpriteInstance drawn;
    ASSERT_TRUE(fx->Instance(0, drawn));
    const Vec2 at = drawn.position;
    emitter->transform()->SetPosition({2, 2, 0});
    ASSERT_TRUE(fx->Instance(0, drawn));
    // No frame has run since the emitter moved by 1, so the particle is drawn 1 further along. The
    // next frame puts it back at its old world position.
    EXPECT_NEAR(drawn.position.x, at.x + 1, 1e-5f);
    Frames(1);
    ASSERT_TRUE(fx->Instance(0, drawn));
    EXPECT_NEAR(drawn.position.x, at.x, 1e-5f);
    EXPECT_NEAR(drawn.position.y, at.y, 1e-5f);
}

TEST_F(PickupTest, TrailStaysBehindTheRisingBallAndVanishesWithTheReset) {
    SpawnBall({0, 0, 0});
    ball->myBody->SetGravityScale(0);
    ball->myBody->SetVelocity({0, 12});
    ball->TurboCharge();
    auto* smoke = ball->smokeLight->GetComponent<skybounce::ParticleEffect>();
    Seconds(0.3f);
    // More than three particles must be alive for the count of those below the ball to mean
    // anything. At speed 12 without gravity, the ball has risen about 3.6 units by now.
    ASSERT_GT(smoke->aliveCount(), 3);
    EXPECT_LE(smoke->aliveCount(), smoke->settings.maxParticles);
    int below = 0;
    for (int slot = 0; slot < smoke->slotCount(); ++slot) {
        SpriteInstance drawn;
        // Instance returns false for a slot with nothing to draw, and such slots are skipped. The
        // half unit keeps particles right at the ball from counting as trail.
        if (smoke->Instance(slot, drawn) && drawn.position.y < ball->transform()->position().y - 0.5f) ++below;
    }
    EXPECT_GT(below, 2);
    ball->ZeroCharges();
    // Checked without a frame in between, so the reset itself must clear the smoke.
    EXPECT_EQ(smoke->aliveCount(), 0);
}

}  // namespace
}  // namespace actors_test
