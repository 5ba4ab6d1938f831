// A step syncs only the bodies and colliders that changed since the last one:
// every kind of change must still reach the world, however it was made.
#include <functional>
#include <string>
#include <vector>

#include "tests/physics/physics_fixture.h"

namespace physics_test {
namespace {

// Changes scene objects between steps and checks that the Box2D world follows. The tests build a
// small scene, let it run, alter transforms, layers, sizes, forces or the on/off state, step
// again, and then read fixtures, bodies or logged notifications. The two table-driven tests run
// their cases twice, the second time with a far platform added in the same frame so that the live
// lists are rebuilt; the later of them demands equal results from both runs. ShapeCentre reads a
// polygon's centre in its body's own frame, so a moving body does not alter it.
Vec2 ShapeCentre(const Collider2D* c) {
    b2Vec2 p = static_cast<const b2PolygonShape*>(c->fixture()->GetShape())->m_centroid;
    return {p.x, p.y};
}

// Reads the Box2D body rather than the transform, so it shows what the world was told. The
// collider needs a live fixture; one without a Rigidbody2D still has a body under it, as the shelf
// below does.
Vec2 BodyPlace(const Collider2D* c) {
    b2Vec2 p = c->fixture()->GetBody()->GetPosition();
    return {p.x, p.y};
}

// A moving body's write-back leaves the poses below it unread; a change above
// such a pose must still be heard.
TEST_F(PhysicsTest, ChangesAboveTransformsNobodyReadReachTheirColliders) {
    // Without gravity the cart keeps a steady sideways speed, and its write-back runs at each of
    // the steps below.
    Physics2D::SetGravity({0, 0});
    GameObject* cart = Object("Cart", {0, 0});
    Body(cart)->SetVelocity({1, 0});
    GameObject* arm = Object("Arm", {2, 0}, cart);
    BoxCollider2D* tip = Box(Object("Tip", {1, 0}, arm), {0.5f, 0.5f});
    GameObject* rack = Object("Rack", {0, 5});
    BoxCollider2D* shelf = Box(Object("Shelf", {1, 0}, rack), {1, 0.2f});
    Steps(3);

    // The arm at 3 plus the tip at 1 puts the box's centre at 4 in the cart's frame, where it was
    // 2 + 1 = 3 before. The cart's own travel does not enter into it.
    arm->transform()->SetLocalPosition({3, 0});
    Steps(1);
    EXPECT_NEAR(ShapeCentre(tip).x, 4, 1e-5f);

    // First child and parent move in one frame, then the parent moves alone. Nothing here reads
    // the shelf's pose in between, so the second move must reach the collider on its own: 2 + 0
    // across and 0 + 7 up.
    shelf->transform()->SetLocalPosition({2, 0});
    rack->transform()->SetLocalPosition({0, 6});
    Steps(1);
    rack->transform()->SetLocalPosition({0, 7});
    Steps(1);
    EXPECT_EQ(BodyPlace(shelf), (Vec2{2, 7}));
}

// The change is applied once the ball sleeps on the floor; heard is asked thirty steps later and
// must be false for a change that got lost.
struct QuietChange {
    const char* what;
    std::function<void(Rigidbody2D* ball, BoxCollider2D* floor)> change;
    std::function<bool(Rigidbody2D* ball, BoxCollider2D* floor)> heard;
};

// Changes that move no transform: each is seen at the next step, also when
// another collider joins the world in the same frame (the system then rebuilds
// its lists of what is live).
TEST_F(PhysicsTest, ChangesThatMoveNoTransformReachTheWorldAtTheNextStep) {
    // The thresholds lie between the old state and the new: a ball resting on the floor has its
    // centre near 0.35, so below -1 means it fell through and above 1 means it was thrown up. A
    // floor 6 wide reaches to 3, past the 2.9 asked for.
    const QuietChange cases[] = {
        {"a layer the ball ignores",
         [](Rigidbody2D*, BoxCollider2D* floor) {
             Physics2D::IgnoreLayerCollision(0, 7);
             floor->gameObject()->SetLayer(7);
         },
         [](Rigidbody2D* ball, BoxCollider2D*) { return ball->position().y < -1; }},
        {"a floor grown wider",
         [](Rigidbody2D*, BoxCollider2D* floor) { floor->SetSize({6, 0.2f}); },
         [](Rigidbody2D*, BoxCollider2D* floor) { return floor->fixture()->GetAABB(0).upperBound.x > 2.9f; }},
        {"a force on a resting ball",
         [](Rigidbody2D* ball, BoxCollider2D*) { ball->AddForce({0, 2000}); },
         [](Rigidbody2D* ball, BoxCollider2D*) { return ball->position().y > 1; }},
        {"a move target for a resting ball",
         [](Rigidbody2D* ball, BoxCollider2D*) { ball->MovePosition({0.5f, 0.4f}); },
         [](Rigidbody2D* ball, BoxCollider2D*) { return ball->position().x > 0.4f; }},
        {"a resting ball's transform moved",
         [](Rigidbody2D* ball, BoxCollider2D*) { ball->transform()->SetPosition({3, 0.4f, 0}); },
         [](Rigidbody2D* ball, BoxCollider2D*) { return ball->position().x > 2.9f && ball->position().y < -1; }},
    };
    for (bool rebuilt : {false, true})
        for (const QuietChange& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (rebuilt ? ", lists rebuilt" : ""));
            engine::Runtime::Reset();
            BoxCollider2D* floor = Platform("Floor", {0, 0});
            Rigidbody2D* ball = Ball({0, 0.4f});
            Steps(60);
            // Sleep is the precondition of the cases: Box2D does not move a sleeping body, so a
            // change that fails to wake the ball would leave it where it is.
            ASSERT_FALSE(ball->IsAwake()) << "the ball comes to rest on the floor";
            c.change(ball, floor);
            // Placed 50 up, the newcomer touches nothing here; it just changes the set of live
            // colliders.
            if (rebuilt) Platform("Far", {0, 50});
            // The extra steps give a fall or a push time to show in the ball's position.
            Steps(30);
            EXPECT_TRUE(c.heard(ball, floor));
        }
}

struct OffAndOn {
    const char* what;
    // Between two steps: the crate (a dynamic box), the ring (a trigger with no
    // body), the lift (a kinematic ledge carrying a ball) and that ball.
    std::function<void(GameObject* crate, GameObject* ring, GameObject* lift, Rigidbody2D* rider)> change;
};

// A pooled object switched off and on again before the next step leaves the
// lists of what is live as they were, and the system then keeps its links:
// whatever changed in that frame must reach the world exactly as when another
// object joins in the same frame and the lists are rebuilt.
TEST_F(PhysicsTest, ObjectsSwitchedOffAndOnInOneFrameAreSyncedAsWhenTheListsAreRebuilt) {
    auto flip = [](GameObject* go) {
        go->SetActive(false);
        go->SetActive(true);
    };
    const OffAndOn cases[] = {
        {"the crate moved while off",
         [](GameObject* crate, GameObject*, GameObject*, Rigidbody2D*) {
             // The move falls between off and on, so it happens while the crate is inactive and
             // has to be picked up when it returns.
             crate->SetActive(false);
             crate->transform()->SetPosition({-3, 2, 0});
             crate->SetActive(true);
         }},
        {"the crate's box made a trigger while off",
         [](GameObject* crate, GameObject*, GameObject*, Rigidbody2D*) {
             crate->SetActive(false);
             crate->GetComponent<BoxCollider2D>()->SetIsTrigger(true);
             crate->SetActive(true);
         }},
        {"the crate's box made one-way while off",
         [](GameObject* crate, GameObject*, GameObject*, Rigidbody2D*) {
             crate->SetActive(false);
             crate->GetComponent<BoxCollider2D>()->SetOneWay(true);
             crate->SetActive(true);
         }},
        {"the crate's body alone switched off and on",
         [](GameObject* crate, GameObject*, GameObject*, Rigidbody2D*) {
             // The box stays enabled here, so the collider loses its body and gets it back within
             // one frame.
             auto* rb = crate->GetComponent<Rigidbody2D>();
             rb->SetEnabled(false);
             rb->SetEnabled(true);
         }},
        {"the ring grown and moved onto the crate while off",
         [](GameObject* crate, GameObject* ring, GameObject*, Rigidbody2D*) {
             ring->SetActive(false);
             // A radius of 1.5 around the crate's centre covers the whole 1 by 1 box, whose
             // corners are about 0.71 away, so the trigger has a new overlap to report.
             ring->GetComponent<CircleCollider2D>()->SetRadius(1.5f);
             ring->transform()->SetPosition(crate->transform()->position());
             ring->SetActive(true);
         }},
        {"the ring switched off and on",
         [flip](GameObject*, GameObject* ring, GameObject*, Rigidbody2D*) { flip(ring); }},
        {"the lift switched off and on as it rises",
         [flip](GameObject*, GameObject*, GameObject* lift, Rigidbody2D*) {
             // Moved first and switched afterwards; a later case does the same two things in the
             // opposite order, since either order must give the same result as a rebuild.
             lift->transform()->Translate({0, 0.3f, 0});
             flip(lift);
         }},
        {"the lift switched off and on as it waits", [flip](GameObject*, GameObject*, GameObject* lift, Rigidbody2D*) { flip(lift); }},
        {"the lift switched off and on, then it rises",
         [flip](GameObject*, GameObject*, GameObject* lift, Rigidbody2D*) {
             flip(lift);
             lift->transform()->Translate({0, 0.3f, 0});
         }},
        {"a force on the rider and the crate switched off and on",
         [flip](GameObject* crate, GameObject*, GameObject*, Rigidbody2D* rider) {
             // The force is still pending when another object is switched, and must not be lost or
             // applied twice.
             rider->AddForce({0, 600});
             flip(crate);
         }},
        {"a move target for the crate, then its box off and on",
         [](GameObject* crate, GameObject*, GameObject*, Rigidbody2D*) {
             crate->GetComponent<Rigidbody2D>()->MovePosition({0.5f, 0.6f});
             auto* box = crate->GetComponent<BoxCollider2D>();
             box->SetEnabled(false);
             box->SetEnabled(true);
         }},
    };
    struct Outcome {
        std::vector<std::string> heard;
        std::vector<Vec2> places;  // each step: every body's place and velocity
    };
    // Builds the same scene in the same order for both runs, so the far platform is the one
    // difference between them and the results can be compared exactly, without a tolerance.
    auto run = [](const OffAndOn& c, bool rebuilt) {
        engine::Runtime::Reset();
        Heard().clear();
        Platform("Floor", {0, 0});
        GameObject* crate = Object("Crate", {0, 0.6f});
        Rigidbody2D* crateBody = Body(crate);
        Box(crate, {1, 1});
        crate->AddComponent<Listener>();
        GameObject* ring = Object("Ring", {3, 1});
        ring->AddComponent<CircleCollider2D>()->SetRadius(0.5f);
        ring->GetComponent<CircleCollider2D>()->SetIsTrigger(true);
        ring->AddComponent<Listener>();
        GameObject* lift = Object("Lift", {-6, 1});
        Rigidbody2D* liftBody = Body(lift, RigidbodyType2D::Kinematic);
        Box(lift, {2, 0.2f});
        // The lift's top is at 1.1 and the ball's radius 0.25, so the rider starts 0.05 above its
        // resting place.
        Rigidbody2D* rider = Ball({-6, 1.4f}, "Rider");
        Rigidbody2D* faller = Ball({3, 4}, "Faller");
        // Forty moves of 0.02 bring the lift from 1 to 1.8 before the change, so it strikes a
        // scene already in motion.
        for (int i = 0; i < 40; ++i) {
            lift->transform()->Translate({0, 0.02f, 0});
            Steps(1);
        }
        c.change(crate, ring, lift, rider);
        if (rebuilt) Platform("Far", {0, 50});
        Outcome out;
        for (int i = 0; i < 40; ++i) {
            // Skipping the first move leaves the case's own change as the lift's sole motion in
            // that step.
            if (i > 0) lift->transform()->Translate({0, 0.02f, 0});  // it waits a step
            Steps(1);
            for (Rigidbody2D* rb : {crateBody, liftBody, rider, faller}) {
                out.places.push_back(rb->position());
                out.places.push_back(rb->velocity());
            }
        }
        out.heard = Heard();
        return out;
    };
    for (const OffAndOn& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome kept = run(c, false);
        Outcome rebuilt = run(c, true);
        EXPECT_EQ(kept.heard, rebuilt.heard);
        // The loop below indexes both lists by the first one's size, so a difference in length has
        // to end the test here.
        ASSERT_EQ(kept.places.size(), rebuilt.places.size());
        // Four bodies with two entries each make eight per step: index 13 is step 1, body 2, the
        // rider, and being odd it is a velocity.
        for (size_t i = 0; i < kept.places.size(); ++i)
            ASSERT_EQ(kept.places[i], rebuilt.places[i]) << "step " << i / 8 << ", body " << i % 8 / 2;
    }
}

TEST_F(PhysicsTest, ComponentsDestroyedAfterTheirTransformMovedLeaveTheRestInStep) {
    Physics2D::SetGravity({0, 0});
    GameObject* crate = Object("Crate", {0, 0});
    Rigidbody2D* rb = Body(crate);
    BoxCollider2D* lid = Box(crate, {1, 1});
    BoxCollider2D* wall = Box(Object("Wall", {5, 0}), {1, 1});
    Steps(2);

    // Both objects have a move waiting for the next step when a component or the whole object is
    // destroyed. The step must cope with the missing colliders and still move the crate's body,
    // which outlives its box.
    crate->transform()->SetPosition({1, 0});
    Engine::Get().Destroy(lid);
    wall->transform()->SetPosition({6, 0});
    Engine::Get().Destroy(wall->gameObject());
    Steps(2);
    EXPECT_EQ(rb->position(), (Vec2{1, 0}));
    EXPECT_EQ(crate->GetComponent<BoxCollider2D>(), nullptr);

    // A second move shows that the body still follows its transform after its collider has gone.
    crate->transform()->SetPosition({2, 0});
    Steps(1);
    EXPECT_EQ(rb->position(), (Vec2{2, 0}));
}

}  // namespace
}  // namespace physics_test
