// Setting a body's position between steps: the world must go on exactly as
// with Box2D's own b2Body::SetTransform, however the broad phase is kept.
#include <cstring>
#include <functional>
#include <memory>

#include "bench/bare_box2d.h"
#include "platform/physics/physics_world.h"
#include "tests/physics/physics_fixture.h"

namespace physics_test {
namespace {

bool SameBits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// The bare world's side of the comparison: contacts that begin, counted.
struct Begins final : b2ContactListener {
    int count = 0;
    void BeginContact(b2Contact*) override { ++count; }
};

// A copy of a body of our world, with its fixtures, in a bare world.
b2Body* Copy(b2World& bare, const b2Body* b) {
    const b2BodyDef d = bench::BodyDefOf(*b);
    b2Body* copy = bare.CreateBody(&d);
    for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
        const b2FixtureDef fd = bench::FixtureDefOf(*f);
        copy->CreateFixture(&fd);
    }
    b2MassData md;
    b->GetMassData(&md);
    copy->SetMassData(&md);
    return copy;
}

struct Steering {
    const char* what;
    // Where the ball is set before step i, from where it is.
    std::function<b2Vec2(int i, b2Vec2 at)> next;
};

// A falling ball is set anew before every step, as the steering does, and lands
// on a floor; beside it, a bare Box2D copy gets the same sets through
// SetTransform. Both must agree to the bit at every step, and the landing must
// begin in the same step.
TEST_F(PhysicsTest, BodySetBeforeEachStepMovesAndLandsAsWithBox2DsOwnSetTransform) {
    const Steering cases[] = {
        {"where it is", [](int, b2Vec2 at) { return at; }},
        {"small steps sideways", [](int i, b2Vec2 at) { return at + b2Vec2(i % 20 < 10 ? 0.03f : -0.03f, 0); }},
        {"one step past its box", [](int i, b2Vec2 at) { return i == 30 ? at + b2Vec2(0.6f, 0) : at; }},
        {"a jump to the far side", [](int i, b2Vec2 at) { return i == 40 ? b2Vec2(-at.x - 3, at.y) : at; }},
        {"a jump onto the floor", [](int i, b2Vec2 at) { return i == 20 ? b2Vec2(at.x, 0.505f) : at; }},
    };
    for (const Steering& s : cases) {
        SCOPED_TRACE(s.what);
        engine::Runtime::Reset();
        Heard().clear();
        Rigidbody2D* ball = Ball({1.5f, 12});
        Box(Object("Floor", {0, 0}), {12, 0.5f});
        Steps(1);

        b2World bare({0, -9.81f});
        Begins begins;
        bare.SetContactListener(&begins);
        b2Body* twin = Copy(bare, ball->body());
        for (const b2Body* b = PhysicsWorld::Get().world().GetBodyList(); b; b = b->GetNext())
            if (b != ball->body()) Copy(bare, b);

        int landedAt = -1, bareLandedAt = -1;
        for (int i = 0; i < 120; ++i) {
            const b2Vec2 at = s.next(i, ball->body()->GetPosition());
            ball->SetPosition({at.x, at.y});
            twin->SetTransform(at, twin->GetAngle());
            twin->SetAwake(true);
            Steps(1);
            const_cast<b2ContactManager&>(bare.GetContactManager()).FindNewContacts();
            bare.Step(Time::fixedDeltaTime(), Physics2D::kVelocityIterations, Physics2D::kPositionIterations);

            const b2Body* b = ball->body();
            ASSERT_TRUE(SameBits(&b->GetTransform(), &twin->GetTransform(), sizeof(b2Transform))) << "step " << i;
            ASSERT_TRUE(SameBits(&b->GetLinearVelocity(), &twin->GetLinearVelocity(), sizeof(b2Vec2))) << "step " << i;
            if (landedAt < 0 && ball->GetComponent<Listener>()->collisions > 0) landedAt = i;
            if (bareLandedAt < 0 && begins.count > 0) bareLandedAt = i;
        }
        EXPECT_GT(landedAt, 0) << "the ball lands within the run";
        EXPECT_EQ(landedAt, bareLandedAt);
    }
}

// A fast body's tree box is stretched along its motion; setting it where it
// already is must leave that box, and the body, as they were.
TEST_F(PhysicsTest, SettingAFastBodyWhereItIsLeavesItAndItsTreeBoxAsTheyWere) {
    Physics2D::SetGravity({0, 0});
    Rigidbody2D* ball = Ball({0, 0});
    ball->SetVelocity({0, 20});
    Steps(3);
    const b2Body* b = ball->body();
    const b2BroadPhase& broadPhase = PhysicsWorld::Get().world().GetContactManager().m_broadPhase;
    const int32 proxy = reinterpret_cast<const b2FixtureProxy&>(b->GetFixtureList()->GetAABB(0)).proxyId;
    const b2AABB box = broadPhase.GetFatAABB(proxy);
    const b2Transform xf = b->GetTransform();
    ASSERT_GT(box.upperBound.y - b->GetPosition().y, 1.0f) << "the box reaches ahead of the moving ball";

    ball->SetPosition(ball->position());
    EXPECT_TRUE(SameBits(&b->GetTransform(), &xf, sizeof xf));
    EXPECT_TRUE(SameBits(&broadPhase.GetFatAABB(proxy), &box, sizeof box));
    EXPECT_EQ(ball->velocity(), (Vec2{0, 20}));
}

}  // namespace
}  // namespace physics_test
