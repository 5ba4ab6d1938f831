// Rigid bodies: motion, forces, type switches, transform sync both ways,
// activation and bad input.
#include <cmath>
#include <functional>
#include <limits>

#include "tests/physics/physics_fixture.h"
#include "tests/expect_log.h"

namespace physics_test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Moves its object in local space every frame, as a tween would.
struct LocalMover : Component {
    Vec3 step;
    // Adds to whatever local position the transform holds at that moment, so a write from
    // elsewhere between frames, such as from the body, would shift the rest of the path.
    void Update() override { transform()->SetLocalPosition(transform()->localPosition() + step); }
};

TEST_F(PhysicsTest, DynamicBodyFallsByItsGravityScaleAndWritesBackToItsTransform) {
    Rigidbody2D* rb = Body(Object("Rock", {0, 10}));
    rb->SetGravityScale(2);
    EXPECT_EQ(rb->body(), nullptr) << "the body is made at the first step, after the builder set it up";
    // Fifty steps of 0.02 s make one second, which is the 1.0f in the velocity check below.
    Steps(50);
    ASSERT_NE(rb->body(), nullptr);
    // Semi-implicit Euler: v = g t exactly, y drops by g dt^2 n(n+1)/2.
    EXPECT_NEAR(rb->velocity().y, -9.81f * 2 * 1.0f, 1e-3f);
    // The sum of 1 to 50 is 1275, so the drop is 19.62 * 0.0004 * 1275 = 10.006 and the rock ends
    // just below zero.
    EXPECT_NEAR(rb->position().y, 10 - 9.81f * 2 * 0.02f * 0.02f * 50 * 51 / 2, 1e-3f);
    EXPECT_EQ(rb->transform()->position().xy(), rb->position());
}

TEST_F(PhysicsTest, ContinuousForceActsOverExactlyOneStepAndImpulseAtOnce) {
    Physics2D::SetGravity({0, 0});
    Rigidbody2D* rb = Body(Object("Piece", {0, 0}));
    Box(rb->gameObject(), {3, 3});  // the mass stays the body's own, whatever the area
    rb->SetMass(2);
    // Makes the body first, so that the force acts on one that already exists in the world.
    Steps(1);
    rb->AddForce({0, 100});
    Steps(1);
    // 100 / 2 * 0.02 gives a speed of 1, the same value the check after three more steps expects.
    EXPECT_NEAR(rb->velocity().y, 100 / 2.f * Time::fixedDeltaTime(), 1e-5f);
    Steps(3);
    EXPECT_NEAR(rb->velocity().y, 1.0f, 1e-5f) << "the force is not applied again";

    rb->AddForce({4, 0}, ForceMode2D::Impulse);
    // No step runs in between: the impulse changes the velocity inside the call, by 4 / 2 = 2.
    EXPECT_NEAR(rb->velocity().x, 2.0f, 1e-5f);
}

TEST_F(PhysicsTest, AngularVelocityIsInDegreesPerSecondAndTurnsTheTransform) {
    Physics2D::SetGravity({0, 0});
    Rigidbody2D* rb = Body(Object("Spinner", {0, 0}));
    Box(rb->gameObject(), {1, 1});
    // Any drag would slow the spin, and the body would then fall short of 90 degrees after one
    // second.
    rb->SetAngularDrag(0);
    rb->SetAngularVelocity(90);
    Steps(50);
    EXPECT_NEAR(rb->angularVelocity(), 90, 1e-3f);
    EXPECT_NEAR(rb->rotation(), 90, 0.01f);
    EXPECT_NEAR(rb->transform()->rotation(), 90, 0.01f);
}

TEST_F(PhysicsTest, KinematicPieceHangsUntilMadeDynamicThenFallsWithItsScale) {
    Rigidbody2D* rb = Body(Object("Piece", {0, 5}), RigidbodyType2D::Kinematic);
    Box(rb->gameObject(), {0.5f, 0.2f});
    Steps(10);
    EXPECT_EQ(rb->position(), (Vec2{0, 5}));
    rb->SetIsKinematic(false);
    rb->SetGravityScale(2);
    Steps(10);
    EXPECT_FALSE(rb->isKinematic());
    // Only the ten steps since the switch count, 0.2 s in all, giving -3.924. Gravity gathered
    // while the piece was hanging would double that.
    EXPECT_NEAR(rb->velocity().y, -9.81f * 2 * 0.2f, 1e-3f);
}

TEST_F(PhysicsTest, TransformMovesOfTheObjectOrItsParentReachTheBodyBeforeTheNextStep) {
    // Without gravity, only the transform writes can move the body.
    Physics2D::SetGravity({0, 0});
    GameObject* holder = Object("Holder", {0, 0});
    Rigidbody2D* rb = Body(Object("Child", {1, 0}, holder));
    Steps(1);
    rb->transform()->SetPosition({3, 4});
    Steps(1);
    EXPECT_EQ(rb->position(), (Vec2{3, 4}));
    // The child keeps its local offset of (3, 4), so it should land at (13, 4).
    holder->transform()->SetPosition({10, 0});
    Steps(1);
    EXPECT_NEAR(rb->position().x, 13, 1e-5f);
    EXPECT_NEAR(rb->position().y, 4, 1e-5f);
    holder->transform()->SetRotation(90);
    Steps(1);
    // A quarter turn takes the offset (3, 4) to (-4, 3), and adding the holder's (10, 0) gives (6,
    // 3). The child's body turns with the holder as well.
    EXPECT_NEAR(rb->position().x, 10 - 4, 1e-4f);
    EXPECT_NEAR(rb->position().y, 3, 1e-4f);
    EXPECT_NEAR(rb->rotation(), 90, 1e-3f);
}

TEST_F(PhysicsTest, BodyUnderAMovingBodyStaysWhereItsOwnBodyIs) {
    GameObject* parent = Object("Crate", {0, 10});
    GameObject* child = Object("Balloon", {1, 0}, parent);
    Body(child)->SetGravityScale(0);  // registered first, written after its parent all the same
    Rigidbody2D* crate = Body(parent);
    Steps(25);
    // After 0.5 s the crate has dropped 9.81 * 0.0004 * 325, about 1.28. A child written before
    // its parent would be dragged down by that much, which the exact checks below would show.
    EXPECT_LT(crate->position().y, 9);
    EXPECT_EQ(child->transform()->position().xy(), (Vec2{1, 10}));
    EXPECT_EQ(child->GetComponent<Rigidbody2D>()->position(), (Vec2{1, 10}));
}

TEST_F(PhysicsTest, SettingTheBodyPositionMovesItsTransformAtOnce) {
    Rigidbody2D* rb = Body(Object("Ball", {0, 0}));
    Steps(1);
    rb->SetPosition({2, 7});
    // No step runs after the call, so both the body and the transform must already hold the new
    // place.
    EXPECT_EQ(rb->position(), (Vec2{2, 7}));
    EXPECT_EQ(rb->transform()->position(), (Vec3{2, 7, 0}));
}

// A placement is a jump for the next step only: a body placed while dynamic and
// made kinematic steps later is driven by its next small move.
TEST_F(PhysicsTest, BodyPlacedWhileDynamicIsDrivenWhenKinematicLater) {
    Rigidbody2D* platform = Body(Object("Platform", {0, 0}), RigidbodyType2D::Kinematic);
    Box(platform->gameObject(), {4, 0.2f})->SetFriction(1);
    // The platform's top is at 0.1 and the crate's half height is 0.25, so at 0.35 the crate
    // starts just resting on it.
    Rigidbody2D* crate = Body(Object("Crate", {0, 0.35f}));
    Box(crate->gameObject(), {0.5f, 0.5f})->SetFriction(1);
    Steps(25);  // settle
    platform->SetBodyType(RigidbodyType2D::Dynamic);
    // Keeps the platform from falling during the step it spends as a dynamic body.
    platform->SetGravityScale(0);
    platform->SetPosition({0, 0});
    // This step uses up the jump left by SetPosition. If the mark outlived it, the later small
    // move would be a jump too and the crate would get no push.
    Steps(1);
    platform->SetBodyType(RigidbodyType2D::Kinematic);
    // Clears any motion picked up from the crate while dynamic, so the only drive left is the
    // translation below.
    platform->SetVelocity({0, 0});
    Steps(3);
    platform->transform()->Translate({0.05f, 0, 0});
    Steps(1);
    // Friction of 1 can add up to about 9.81 * 0.02 = 0.2 to the crate's speed in a single step,
    // so 0.05 is a loose bound that a platform that merely jumped would still miss.
    EXPECT_GT(crate->velocity().x, 0.05f) << "driven under it, the platform drags the crate along";
}

TEST_F(PhysicsTest, KinematicPlatformMovedInLocalSpaceCarriesWhatStandsOnIt) {
    GameObject* holder = Object("Holder", {0, 0});
    GameObject* platform = Object("Platform", {0, 0}, holder);
    Body(platform, RigidbodyType2D::Kinematic);
    Box(platform, {4, 0.2f})->SetFriction(1);
    Rigidbody2D* crate = Body(Object("Crate", {0, 0.35f}));
    Box(crate->gameObject(), {0.5f, 0.5f})->SetFriction(1);
    Steps(25);  // settle
    // Taken after settling, so that only the ride itself is measured.
    float crateStart = crate->position().x;
    auto* mover = platform->AddComponent<LocalMover>();
    mover->step = {0.02f, 0, 0};  // 1 unit per second at one step per frame
    Steps(50);
    float moved = platform->transform()->position().x;
    // Fifty moves of 0.02 add up only if the body's own updates leave the mover's transform alone.
    EXPECT_NEAR(moved, 1.0f, 1e-4f);
    EXPECT_NEAR(platform->GetComponent<Rigidbody2D>()->position().x, moved - 0.02f, 1e-3f)
        << "the body follows its transform, one step behind the frame's move";
    // The crate slips until friction brings it to the platform's speed of 1. At 9.81 that costs
    // about 1 / (2 * 9.81) = 0.05 of distance, which the tolerance of 0.1 leaves room for.
    EXPECT_NEAR(crate->position().x - crateStart, moved - 0.02f, 0.1f) << "the crate rode along";
    EXPECT_NEAR(crate->position().y, 0.35f, 0.02f);
}

TEST_F(PhysicsTest, KinematicBodyFarFromItsTransformJumpsInsteadOfSweeping) {
    Rigidbody2D* rb = Body(Object("Platform", {0, 0}), RigidbodyType2D::Kinematic);
    Box(rb->gameObject(), {2, 0.2f});
    Steps(1);
    rb->transform()->SetPosition({0, 20});  // a pool placing it elsewhere
    Steps(1);
    EXPECT_EQ(rb->position(), (Vec2{0, 20}));
    // Sweeping 20 units in 0.02 s would take a speed of 1000 and throw whatever it touched; a jump
    // leaves the velocity at zero.
    EXPECT_EQ(rb->velocity(), (Vec2{0, 0}));
}

TEST_F(PhysicsTest, MovePositionDrivesAKinematicBodyThroughTheStep) {
    Rigidbody2D* rb = Body(Object("Lift", {0, 0}), RigidbodyType2D::Kinematic);
    Box(rb->gameObject(), {2, 0.2f});
    Steps(1);
    rb->MovePosition({0, 0.1f});
    Steps(1);
    // The move needs a speed of 0.1 / 0.02 = 5 during the step, and that speed must not remain
    // afterwards.
    EXPECT_NEAR(rb->position().y, 0.1f, 1e-5f);
    EXPECT_NEAR(rb->transform()->position().y, 0.1f, 1e-5f);
    EXPECT_EQ(rb->velocity(), (Vec2{0, 0})) << "its own velocity is back after the drive";
}

TEST_F(PhysicsTest, DeactivationDisablesTheBodyKeepingItsStateAndDestructionRemovesIt) {
    Platform("Floor", {0, -100});
    Rigidbody2D* rb = Ball({0, 0});
    Steps(10);
    Vec2 velocity = rb->velocity();
    Vec2 position = rb->position();
    rb->gameObject()->SetActive(false);
    // The body is switched off but still exists, which is how it can keep its velocity for
    // reactivation.
    EXPECT_FALSE(rb->body()->IsEnabled());
    Steps(10);
    EXPECT_EQ(rb->position(), position);
    rb->gameObject()->SetActive(true);
    // Checked before the next step, because gravity would change the value there.
    EXPECT_EQ(rb->velocity(), velocity);
    Steps(1);
    EXPECT_LT(rb->position().y, position.y);

    int bodies = Physics2D::world()->GetBodyCount();
    Engine::Get().Destroy(rb->gameObject());
    Steps(1);
    // Compared after a further step, so the test does not demand that the body goes during the
    // Destroy call itself.
    EXPECT_EQ(Physics2D::world()->GetBodyCount(), bodies - 1);
}

TEST_F(PhysicsTest, CollidersMoveOntoABodyAddedLaterAndBackToStaticWhenItGoes) {
    GameObject* go = Object("Crate", {0, 5});
    BoxCollider2D* box = Box(go, {1, 1});
    Steps(5);
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    EXPECT_EQ(box->transform()->position().y, 5) << "a collider without a body is static";

    Rigidbody2D* rb = Body(go);
    Steps(5);
    EXPECT_EQ(box->attachedRigidbody(), rb);
    // The fixture must really sit on the new body; the attachedRigidbody check alone would not
    // show that.
    EXPECT_EQ(box->fixture()->GetBody(), rb->body());
    EXPECT_LT(go->transform()->position().y, 5);

    // Destroys only the component. The object and its collider live on and must become static
    // again.
    Engine::Get().Destroy(rb);
    Steps(2);
    // Read two steps after the removal, so the height is taken once the change has settled; from
    // here on the crate must not move at all.
    float y = go->transform()->position().y;
    Steps(5);
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    // Stops the test here if there is no fixture, since the next line dereferences it.
    ASSERT_NE(box->fixture(), nullptr);
    EXPECT_EQ(box->fixture()->GetBody()->GetType(), b2_staticBody);
    EXPECT_EQ(go->transform()->position().y, y);
}

TEST_F(PhysicsTest, NonFiniteInputIsRefusedWithAnErrorNamingTheObject) {
    sbtest::ExpectLogged logged({"Error: Physics2D refused the non-finite position of 'Hero'",
                                 "Error: Rigidbody2D.AddForce refused a non-finite or invalid value on 'Hero'",
                                 "Error: Rigidbody2D.MovePosition refused a non-finite or invalid value on 'Hero'",
                                 "Error: Rigidbody2D.SetAngularVelocity refused a non-finite or invalid value on 'Hero'",
                                 "Error: Rigidbody2D.SetGravityScale refused a non-finite or invalid value on 'Hero'",
                                 "Error: Rigidbody2D.SetMass refused a non-finite or invalid value on 'Hero'",
                                 "Error: Rigidbody2D.SetPosition refused a non-finite or invalid value on 'Hero'",
                                 "Error: Rigidbody2D.SetRotation refused a non-finite or invalid value on 'Hero'",
                                 "Error: Rigidbody2D.SetVelocity refused a non-finite or invalid value on 'Hero'"});
    Rigidbody2D* rb = Ball({1, 2}, "Hero");
    Steps(1);
    Vec2 position = rb->position();
    Vec2 velocity = rb->velocity();
    struct Case {
        const char* call;
        std::function<void()> act;
    };
    // Both force modes are covered, and SetMass gets a finite zero, since a value can be invalid
    // without being NaN or infinite.
    const Case cases[] = {
        {"SetPosition", [&] { rb->SetPosition({kNaN, 0}); }},
        {"MovePosition", [&] { rb->MovePosition({0, kInf}); }},
        {"SetVelocity", [&] { rb->SetVelocity({kInf, 0}); }},
        {"AddForce", [&] { rb->AddForce({0, kNaN}); }},
        {"AddForce", [&] { rb->AddForce({-kInf, 0}, ForceMode2D::Impulse); }},
        {"SetAngularVelocity", [&] { rb->SetAngularVelocity(kNaN); }},
        {"SetGravityScale", [&] { rb->SetGravityScale(kInf); }},
        {"SetMass", [&] { rb->SetMass(0); }},
        {"SetRotation", [&] { rb->SetRotation(kNaN); }},
    };
    for (const Case& c : cases) {
        // AddForce appears twice and every message names 'Hero', so older lines could pass for the
        // current call's error.
        Log::ClearCaptured();
        c.act();
        EXPECT_TRUE(LoggedError(std::string("Rigidbody2D.") + c.call)) << c.call;
        EXPECT_TRUE(LoggedError("'Hero'")) << c.call;
        // NaN is unequal even to itself, so the exact comparison would also fail if one had
        // slipped into the position.
        EXPECT_EQ(rb->position(), position) << c.call;
        EXPECT_EQ(rb->velocity(), velocity) << c.call;
    }

    // A transform set to a non-finite place never reaches the body.
    Log::ClearCaptured();
    rb->transform()->SetPosition({kNaN, 0});
    // The transform is read when the step runs, so the error is looked for only after it.
    Steps(1);
    EXPECT_TRUE(LoggedError("non-finite position of 'Hero'"));
    EXPECT_TRUE(rb->body()->GetPosition().IsValid());
    EXPECT_TRUE(rb->transform()->position().IsFinite()) << "the body's motion wrote a sound position back";
}

}  // namespace
}  // namespace physics_test
