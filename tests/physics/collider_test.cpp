// Colliders: shapes, triggers, enabling, layers, one-way colliders and the
// delivery of notifications.
#include <stdexcept>

#include "tests/physics/physics_fixture.h"
#include "tests/expect_log.h"

namespace physics_test {
namespace {

// Drives colliders through whole engine steps and checks the outcome in Box2D bounds, body
// positions and the Heard() log. Listener components write that log as "hearer: kind other", so
// comparing it whole checks order and number as well as content. Three small components deactivate
// their object, destroy it or throw from inside a collision callback, to show how delivery goes on
// afterwards. Their place among an object's components matters, because callbacks reach the
// components in the order they were added.
struct Deactivator : Component {
    void OnCollisionEnter2D(const Collision2D&) override { gameObject()->SetActive(false); }
};
struct SelfDestroyer : Component {
    void OnCollisionEnter2D(const Collision2D&) override { Engine::Get().Destroy(gameObject()); }
};
// The exception test looks for this message in the log, so the two texts must change together.
struct Thrower : Component {
    void OnCollisionEnter2D(const Collision2D&) override { throw std::runtime_error("contact went wrong"); }
};

// Needs a live fixture: a disabled collider has none and returns null.
b2AABB Bounds(const Collider2D* c) { return c->fixture()->GetAABB(0); }

TEST_F(PhysicsTest, ShapesFollowOffsetSizeAndTheTransformsScale) {
    GameObject* go = Object("Block", {5, 5});
    go->transform()->SetLocalScale({2, 3, 1});
    BoxCollider2D* box = Box(go, {1, 2});
    // The offset is scaled too: 0.5 times 2 moves the centre by 1, to x = 6. The size becomes 2 by
    // 6, hence the half extents 1 and 3 below.
    box->SetOffset({0.5f, 0});
    CircleCollider2D* circle = Circle(Object("Disc", {0, 0}), 0.5f);
    circle->transform()->SetLocalScale({2, 3, 1});
    Steps(1);
    // Box2D widens a polygon's bounds by this radius but not a circle's, so the circle's check
    // leaves it out.
    const float skin = b2_polygonRadius;
    EXPECT_NEAR(Bounds(box).lowerBound.x, 5 + 1 - 1 - skin, 1e-4f);
    EXPECT_NEAR(Bounds(box).upperBound.x, 5 + 1 + 1 + skin, 1e-4f);
    EXPECT_NEAR(Bounds(box).lowerBound.y, 5 - 3 - skin, 1e-4f);
    EXPECT_NEAR(Bounds(box).upperBound.y, 5 + 3 + skin, 1e-4f);
    EXPECT_NEAR(Bounds(circle).upperBound.y, 1.5f, 1e-4f) << "a circle takes the larger scale";

    // Scale and size change in one frame and both must show: the offset is back to 0.5 and half
    // the width is 2, giving 7.5 plus the skin.
    go->transform()->SetLocalScale({1, 1, 1});
    box->SetSize({4, 4});
    Steps(1);
    EXPECT_NEAR(Bounds(box).upperBound.x, 5 + 0.5f + 2 + skin, 1e-4f);
}

TEST_F(PhysicsTest, ColliderOnAChildMovesWithTheParentsBodyAtItsLocalPlace) {
    Physics2D::SetGravity({0, 0});
    GameObject* parent = Object("Cart", {0, 0});
    Rigidbody2D* rb = Body(parent);
    GameObject* child = Object("Bumper", {2, 0}, parent);
    BoxCollider2D* box = Box(child, {1, 1});
    rb->SetVelocity({1, 0});
    Steps(50);
    EXPECT_EQ(box->attachedRigidbody(), rb);
    // The child has no body of its own; its fixture hangs on the cart's, with the child's local
    // place built into the shape. The centre therefore stays at 2 however far the cart travels.
    EXPECT_EQ(box->fixture()->GetBody(), rb->body());
    b2Vec2 centre = static_cast<const b2PolygonShape*>(box->fixture()->GetShape())->m_centroid;
    EXPECT_NEAR(centre.x, 2, 1e-5f);
    EXPECT_NEAR(centre.y, 0, 1e-5f);
    EXPECT_NEAR(child->transform()->position().x, rb->position().x + 2, 1e-4f);
}

TEST_F(PhysicsTest, SolidContactBeginReachesBothSidesOnceWithItsDetails) {
    Platform("Floor", {0, 0});
    Rigidbody2D* ball = Ball({0, 2});
    Steps(100);
    ASSERT_EQ(Heard(), (std::vector<std::string>{"Floor: collision Ball", "Ball: collision Floor"}))
        << "older collider's side first, and once while the ball rests";
    EXPECT_NEAR(ball->position().y, 0.1f + 0.25f, 0.02f);

    const Collision2D& atBall = ball->GetComponent<Listener>()->last;
    EXPECT_EQ(atBall.gameObject->name(), "Floor");
    EXPECT_EQ(atBall.collider->name(), "Floor");
    EXPECT_EQ(atBall.otherCollider, ball->GetComponent<CircleCollider2D>());
    // The floor has no Rigidbody2D, so there is none to report.
    EXPECT_EQ(atBall.rigidbody, nullptr);
    EXPECT_NEAR(atBall.normal.y, 1, 1e-4f) << "points from the other collider toward ours";
    // The other's velocity minus ours: a fall of 1.65 reaches about 5.7 downward, which turns
    // positive against a floor at rest.
    EXPECT_GT(atBall.relativeVelocity.y, 5) << "the floor approached the falling ball from below";

    const Collision2D& atFloor = Engine::Get().Find("Floor")->GetComponent<Listener>()->last;
    EXPECT_EQ(atFloor.gameObject, ball->gameObject());
    EXPECT_EQ(atFloor.rigidbody, ball);
    EXPECT_NEAR(atFloor.normal.y, -1, 1e-4f);
    EXPECT_NEAR(atFloor.point.y, 0.1f, 0.02f);
}

TEST_F(PhysicsTest, ContactOfAChildColliderReachesTheChildThenTheBodysObject) {
    GameObject* cart = Object("Cart", {0, 2});
    Body(cart);
    cart->AddComponent<Listener>();
    GameObject* wheel = Object("Wheel", {0, 0}, cart);
    Circle(wheel, 0.25f);
    wheel->AddComponent<Listener>();
    Platform("Floor", {0, 0});
    Steps(100);
    // The cart's side comes first because its collider is older. The log names the collider's
    // object, Wheel, while the gameObject field checked next gives the body's holder, Cart.
    EXPECT_EQ(Heard(),
              (std::vector<std::string>{"Wheel: collision Floor", "Cart: collision Floor", "Floor: collision Wheel"}));
    EXPECT_EQ(Engine::Get().Find("Floor")->GetComponent<Listener>()->last.gameObject, cart)
        << "the other object is the one holding the body";
}

TEST_F(PhysicsTest, TriggerEntryReachesBothSidesOnceAndDoesNotStopTheBall) {
    GameObject* zone = Object("Zone", {0, 0});
    Box(zone, {2, 1}, true);
    zone->AddComponent<Listener>();
    Rigidbody2D* ball = Ball({0, 2});
    Steps(60);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Zone: trigger Ball", "Ball: trigger Zone"}));
    // The zone ends at -0.5, so a ball below -2 has fallen right through it.
    EXPECT_LT(ball->position().y, -2);
}

// Box2D makes no contact between two bodies of which neither is dynamic, yet a trigger must report
// such meetings as well.
TEST_F(PhysicsTest, TriggerMeetsStaticAndKinematicCollidersMovedIntoIt) {
    GameObject* wall = Object("Wall", {0, -10});  // like a strip carried up by the camera
    Box(wall, {20, 0.5f}, true);
    wall->AddComponent<Listener>();
    Platform("Plain", {-3, 0});
    GameObject* mover = Object("Mover", {3, 0});
    Body(mover, RigidbodyType2D::Kinematic);
    Box(mover, {2, 0.2f});
    mover->AddComponent<Listener>();
    BoxCollider2D* late = Platform("Late", {0, 20});
    Steps(60);  // long enough for everything to rest
    EXPECT_TRUE(Heard().empty());
    // The strip is 20 wide, so this one move reaches both the platform at -3 and the mover at 3.
    wall->transform()->SetPosition({0, 0});
    Steps(1);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Wall: trigger Plain", "Plain: trigger Wall", "Wall: trigger Mover",
                                                 "Mover: trigger Wall"}));
    Heard().clear();
    // The log is not cleared after these steps, so the comparison below also proves that resting
    // overlaps were not reported again.
    Steps(60);
    late->transform()->SetPosition({0, 0.2f});  // a pool placing a platform into the resting strip
    Steps(1);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Wall: trigger Late", "Late: trigger Wall"}));
}

TEST_F(PhysicsTest, TriggerGrowingWithItsScaleDoesNotEnterAgain) {
    GameObject* gem = Object("Gem", {0, 0});
    CircleCollider2D* trigger = Circle(gem, 0.5f);
    trigger->SetIsTrigger(true);
    gem->AddComponent<Listener>();
    Rigidbody2D* ball = Ball({0.4f, 0});
    // Without gravity the ball stays 0.4 from the centre, inside even the smallest radius of 0.5,
    // so it does not leave the trigger at any scale.
    ball->SetGravityScale(0);
    for (int i = 0; i < 20; ++i) {
        // The scale climbs from 1 to 1.18, drops back and climbs again. Each change alters the
        // shape, which must not count as a new entry; the last one, at i = 19, gives the radius
        // 0.59 checked below.
        gem->transform()->SetLocalScale(Vec3{1, 1, 1} * (1 + 0.02f * float(i % 10)));
        Steps(1);
    }
    EXPECT_EQ(gem->GetComponent<Listener>()->triggers, 1);
    EXPECT_NEAR(Bounds(trigger).upperBound.x, 0.5f * 1.18f, 1e-4f);
}

TEST_F(PhysicsTest, DisabledColliderReportsNothingAndLetsThingsPass) {
    BoxCollider2D* floor = Platform("Floor", {0, 0});
    floor->SetEnabled(false);
    Rigidbody2D* ball = Ball({0, 2});
    Steps(60);
    EXPECT_TRUE(Heard().empty());
    EXPECT_LT(ball->position().y, -1);
    EXPECT_EQ(floor->fixture(), nullptr);

    floor->SetEnabled(true);
    ball->SetPosition({0, 2});
    // The ball still has the speed of its first fall, which would spoil the second drop.
    ball->SetVelocity({0, 0});
    Steps(60);
    EXPECT_EQ(Heard().size(), 2u);
    EXPECT_GT(ball->position().y, 0.3f);
}

TEST_F(PhysicsTest, LayerMatrixDecidesWhichCollidersMeet) {
    // Announces the error that the call with layer 40 provokes at the end of the test.
    sbtest::ExpectLogged logged("Error: Physics2D.IgnoreLayerCollision: layers must be 0 to 31, got 40 and 1");
    Physics2D::IgnoreLayerCollision(8, 9);
    // Set as 8 and 9 but asked as 9 and 8: the order of the pair must not matter.
    EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(9, 8));
    EXPECT_FALSE(Physics2D::GetIgnoreLayerCollision(8, 8));
    Platform("Ghost", {0, 0})->gameObject()->SetLayer(9);
    Platform("Solid", {0, -3})->gameObject()->SetLayer(10);
    Rigidbody2D* ball = Ball({0, 2});
    ball->gameObject()->SetLayer(8);
    Steps(120);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Solid: collision Ball", "Ball: collision Solid"}));
    EXPECT_NEAR(ball->position().y, -3 + 0.35f, 0.02f);

    Physics2D::IgnoreLayerCollision(40, 1);
    EXPECT_TRUE(LoggedError("layers must be 0 to 31"));
}

// A ball thrown up from below a platform, read once it has come down again.
struct OneWayCase {
    bool oneWay;
    bool endsOnTop;
    // Two in both cases, one begin told to both sides: the landing for a one-way shelf, the bump
    // from below for a solid one.
    size_t heard;  // notifications in all
};

class OneWayTest : public PhysicsTest, public ::testing::WithParamInterface<OneWayCase> {};

TEST_P(OneWayTest, RisingBallPassesUpThroughAOneWayColliderAndLandsOnIt) {
    const OneWayCase& c = GetParam();
    Platform("Shelf", {0, 0}, c.oneWay);
    Rigidbody2D* ball = Ball({0, -1});
    // A speed of 8 lifts the ball about 3.3, well above the shelf unless the shelf stops it.
    ball->SetVelocity({0, 8});
    Steps(150);
    if (c.endsOnTop) {
        EXPECT_NEAR(ball->position().y, 0.35f, 0.02f);
    } else {
        EXPECT_LT(ball->position().y, -0.3f);
    }
    EXPECT_EQ(Heard().size(), c.heard) << "passing through from below is no contact";
}

INSTANTIATE_TEST_SUITE_P(Platforms, OneWayTest,
                         ::testing::Values(OneWayCase{true, true, 2}, OneWayCase{false, false, 2}));

// The one-way rule reads the ball's velocity relative to the platform's: a
// platform rising faster than a ball above it catches and lifts it, and a
// ball rising through a platform that rises slower still passes.
TEST_F(PhysicsTest, OneWayRuleOnAMovingPlatformReadsTheRelativeVelocity) {
    struct Case {
        const char* name;
        float ballY, ballRise, platformRise;
        bool onTop;  // the ball ends riding on the platform
    };
    // Relative to the platform the balls start at 2 - 4 = -2, 0 - 4 = -4 and 9 - 2 = 7. The first
    // is caught although it rises in the world, because it sinks toward the platform.
    for (const Case& c : {Case{"overtaken while rising slower", 0.6f, 2.f, 4.f, true},
                          Case{"overtaken while at rest", 0.6f, 0.f, 4.f, true},
                          Case{"rising through it faster", -0.6f, 9.f, 2.f, false}}) {
        SCOPED_TRACE(c.name);
        engine::Runtime::Reset();
        // Set after the reset, so that the 25 steps below make half a second.
        Time::fixedDeltaTime() = 0.02f;
        BoxCollider2D* shelf = Platform("Shelf", {0, 0}, true);
        Rigidbody2D* platform = Body(shelf->gameObject(), RigidbodyType2D::Kinematic);
        platform->SetVelocity({0, c.platformRise});
        Rigidbody2D* ball = Ball({0, c.ballY});
        ball->SetVelocity({0, c.ballRise});
        Steps(25);
        const float above = ball->position().y - platform->position().y;
        if (c.onTop) {
            EXPECT_NEAR(above, 0.35f, 0.03f);
            // A ball carried by the platform has taken over its speed; one merely passing that
            // height would not have.
            EXPECT_NEAR(ball->velocity().y, c.platformRise, 0.2f);
        } else {
            EXPECT_GT(above, 0.35f) << "it passed up through the platform and flies above it";
        }
    }
}

TEST_F(PhysicsTest, CallbackExceptionIsReportedAndTheOthersStillHear) {
    sbtest::ExpectLogged logged("Exception: std.runtime_error: contact went wrong");
    Platform("Floor", {0, 0});
    Rigidbody2D* ball = Ball({0, 2});
    // Ball() has already added a Listener, so the thrower sits between two of them. Both "Ball"
    // entries expected below show that neither the earlier nor the later one is affected.
    ball->gameObject()->AddComponent<Thrower>();
    ball->gameObject()->AddComponent<Listener>();
    Steps(100);
    bool reported = false;
    for (const auto& line : Log::Captured()) reported |= line.find("contact went wrong") != std::string::npos;
    EXPECT_TRUE(reported);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Floor: collision Ball", "Ball: collision Floor", "Ball: collision Floor"}));
}

// An object that stops in its own notification silences the rest of that begin.
template <class Stopper>
void ExpectDeliveryStops() {
    // Built by hand because Ball() would put a Listener ahead of the stopper. The ball is created
    // before the floor, so its side is delivered first.
    GameObject* ball = GameObject::Create("Ball");
    ball->transform()->SetPosition({0, 2});
    ball->AddComponent<Rigidbody2D>();
    ball->AddComponent<CircleCollider2D>()->SetRadius(0.25f);
    ball->AddComponent<Stopper>();
    ball->AddComponent<Listener>();
    GameObject* floor = GameObject::Create("Floor");
    floor->AddComponent<BoxCollider2D>()->SetSize({2, 0.2f});
    floor->AddComponent<Listener>();
    for (int i = 0; i < 100; ++i) Engine::Get().Step(Time::fixedDeltaTime());
    // Empty means that neither the ball's later component nor the floor on the other side was
    // told.
    EXPECT_TRUE(Heard().empty());
}

TEST_F(PhysicsTest, ObjectDeactivatedDuringDeliveryHearsNoMoreOfThatStep) { ExpectDeliveryStops<Deactivator>(); }
TEST_F(PhysicsTest, ObjectDestroyedDuringDeliveryHearsNoMoreOfThatStep) { ExpectDeliveryStops<SelfDestroyer>(); }

}  // namespace
}  // namespace physics_test
