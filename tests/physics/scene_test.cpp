// A small headless climb: a bouncing ball, two one-way shelves, a line that
// triggers once and bursts into kinematic pieces. Run twice, it must end the same.
#include <cmath>
#include <limits>

#include "tests/physics/physics_fixture.h"
#include "tests/expect_log.h"

namespace physics_test {
namespace {

// Carries the line's four pieces, which BuildClimb creates and adds here as plain pointers.
// Bouncer calls Explode from its trigger handler, and the flag makes a second call do nothing, so
// forces are not added twice.
struct Burst : Component {
    std::vector<Rigidbody2D*> pieces;
    bool exploded = false;
    void Explode() {
        if (exploded) return;
        // With four pieces the spins are -90, -45, 0 and 45 and the upward forces 200, 250, 300
        // and 350. Each piece stops being kinematic before its force, because Box2D moves only
        // dynamic bodies by forces.
        for (size_t i = 0; i < pieces.size(); ++i) {
            pieces[i]->SetIsKinematic(false);
            pieces[i]->SetAngularVelocity(-90 + 45 * float(i));
            pieces[i]->SetGravityScale(2);
            pieces[i]->AddForce({0, 200 + 50 * float(i)});
        }
        exploded = true;
    }
};

// The game's bounce: a landing while coming down throws the ball up again.
struct Bouncer : Component {
    // BuildClimb must set this before the first step, since FixedUpdate reads through it without a
    // check.
    Rigidbody2D* body = nullptr;
    bool falling = false;
    std::vector<std::string> landings;  // "shelf at vy" for each counted landing
    int lineCrossings = 0;
    // The limit is above zero: a ball at rest or still rising at 0.5 counts as falling, one rising
    // at 0.8 or more does not.
    void FixedUpdate() override { falling = body->velocity().y < 0.8f; }
    void OnCollisionEnter2D(const Collision2D& c) override {
        if (!falling) return;
        // The name alone is kept, in landing order, because the climb test compares landings by
        // index.
        landings.push_back(c.gameObject->name());
        // Replaces the velocity instead of adding to it, so each bounce starts at 7 however hard
        // the ball came down.
        body->SetVelocity({0, 7});
    }
    void OnTriggerEnter2D(Collider2D* other) override {
        if (!other->gameObject()->CompareTag("levelLine")) return;
        ++lineCrossings;
        body->AddForce({0, body->gravityScale() * 50});
        // Switched off in the handler itself, so the ball falling back through the line neither
        // counts again nor gets a second kick.
        other->SetEnabled(false);
        if (auto* burst = other->GetComponent<Burst>()) burst->Explode();
    }
};

// The ball starts at 1, between the shelves at 0 and 1.5. Its first landing is therefore on the
// low one, and it must rise through the high one before it can land there. The line waits at 3.5.
void BuildClimb() {
    auto shelf = [](const char* name, float y) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition({0, y});
        auto* box = go->AddComponent<BoxCollider2D>();
        box->SetSize({2, 0.2f});
        box->SetOneWay(true);
        go->AddComponent<Listener>();
    };
    shelf("LowShelf", 0);
    shelf("HighShelf", 1.5f);

    GameObject* line = GameObject::Create("Line");
    line->SetTag("levelLine");
    line->transform()->SetPosition({0, 3.5f});
    auto* zone = line->AddComponent<BoxCollider2D>();
    zone->SetSize({6, 0.2f});
    zone->SetIsTrigger(true);
    line->AddComponent<Listener>();
    auto* burst = line->AddComponent<Burst>();
    // No piece sits at x = 0: the inner ones end at -0.8 and 0.8, so the ball of radius 0.25 rises
    // between them.
    for (float x : {-2.f, -1.f, 1.f, 2.f}) {
        GameObject* piece = GameObject::Create("Piece");
        piece->transform()->SetParent(line->transform(), false);
        piece->transform()->SetLocalPosition({x, 0});
        auto* rb = piece->AddComponent<Rigidbody2D>();
        rb->SetIsKinematic(true);
        piece->AddComponent<BoxCollider2D>()->SetSize({0.4f, 0.2f});
        burst->pieces.push_back(rb);
    }

    GameObject* ball = GameObject::Create("Ball");
    ball->transform()->SetPosition({0, 1});
    auto* rb = ball->AddComponent<Rigidbody2D>();
    rb->SetFreezeRotation(true);
    ball->AddComponent<CircleCollider2D>()->SetRadius(0.25f);
    ball->AddComponent<Bouncer>()->body = rb;
}

// The defaulted comparison is exact, float by float, with no tolerance: the smallest drift between
// two runs shows.
struct Snapshot {
    std::vector<float> values;
    bool operator==(const Snapshot&) const = default;
};

// Appends four floats per body in the order the engine lists them, so equal snapshots also need
// the same listing order. The climb's five bodies give 20 values.
Snapshot Take() {
    Snapshot s;
    for (auto* rb : Engine::Get().FindObjectsOfType<Rigidbody2D>()) {
        s.values.push_back(rb->position().x);
        s.values.push_back(rb->position().y);
        s.values.push_back(rb->rotation());
        s.values.push_back(rb->velocity().y);
    }
    return s;
}

class ClimbTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Engine::Get().RegisterScene("Climb", BuildClimb);
        ASSERT_TRUE(Engine::Get().LoadSceneNow("Climb"));
    }
    // Loads the scene anew each time, so a run starts from BuildClimb's positions and not from
    // where the last one ended.
    static Snapshot RunClimb(int steps) {
        Engine::Get().LoadSceneNow("Climb");
        Steps(steps);
        return Take();
    }
};

TEST_F(ClimbTest, BallLandsPassesUpThroughAShelfTriggersTheLineOnceAndBurstsIt) {
    GameObject* ball = Engine::Get().Find("Ball");
    auto* bouncer = ball->GetComponent<Bouncer>();
    auto* burst = Engine::Get().Find("Line")->GetComponent<Burst>();
    float highest = -1e9f;
    float pieceHighest = -1e9f;
    for (int i = 0; i < 200; ++i) {
        // Peaks are sampled after every single step, since the state after 200 steps would no
        // longer show how high the ball and the pieces went.
        Steps(1);
        highest = std::max(highest, bouncer->body->position().y);
        for (auto* piece : burst->pieces) pieceHighest = std::max(pieceHighest, piece->position().y);
    }
    // An ASSERT, because the lines below index the first three landings.
    ASSERT_GE(bouncer->landings.size(), 3u);
    EXPECT_EQ(bouncer->landings[0], "LowShelf") << "fell onto the low shelf from above";
    EXPECT_EQ(bouncer->landings[1], "HighShelf") << "rose up through the high shelf, then landed on it";
    EXPECT_EQ(bouncer->landings[2], "HighShelf");
    EXPECT_GT(highest, 3.5f);

    auto heard = [](const char* name) { return Engine::Get().Find(name)->GetComponent<Listener>(); };
    EXPECT_EQ(heard("LowShelf")->collisions, 1) << "the ball's contact reaches the shelf too";
    EXPECT_GE(heard("HighShelf")->collisions, 2);
    EXPECT_EQ(heard("LowShelf")->last.gameObject, ball);

    EXPECT_EQ(bouncer->lineCrossings, 1) << "the line's trigger is off after the first crossing";
    EXPECT_EQ(heard("Line")->triggers, 1);
    EXPECT_TRUE(burst->exploded);
    for (auto* piece : burst->pieces) {
        EXPECT_FALSE(piece->isKinematic());
        EXPECT_LT(piece->position().y, 3.5f) << "pieces fall once thrown";
        EXPECT_NE(piece->rotation(), 0.f);
    }
    EXPECT_GT(pieceHighest, 3.5f + 0.2f) << "the burst threw the pieces upward first";
    EXPECT_FALSE(LoggedError(""));
}

TEST_F(ClimbTest, SameRunTwiceEndsInTheSamePlacesWhateverRanBefore) {
    Snapshot first = RunClimb(300);
    // Something else in between, in the same world.
    Engine::Get().Reset();
    GameObject* stray = GameObject::Create("Stray");
    stray->AddComponent<Rigidbody2D>();
    stray->AddComponent<CircleCollider2D>();
    Steps(30);
    Snapshot second = RunClimb(300);
    // Two empty snapshots would be equal too, so this makes sure the comparison has something to
    // compare.
    ASSERT_FALSE(first.values.empty());
    EXPECT_EQ(first, second);
}

TEST_F(ClimbTest, NonFiniteInputDuringTheClimbIsRefusedAndTheClimbGoesOn) {
    sbtest::ExpectLogged logged({"Error: Rigidbody2D.AddForce refused a non-finite or invalid value on 'Ball'",
                                 "Error: Rigidbody2D.SetVelocity refused a non-finite or invalid value on 'Ball'"});
    auto* bouncer = Engine::Get().Find("Ball")->GetComponent<Bouncer>();
    Steps(20);
    // The bad values arrive in mid-flight. Both calls must leave the body as it was, or the NaN
    // would spread through its position and the later landings would not happen.
    bouncer->body->SetVelocity({std::numeric_limits<float>::quiet_NaN(), 7});
    bouncer->body->AddForce({0, std::numeric_limits<float>::infinity()});
    EXPECT_TRUE(LoggedError("Rigidbody2D.SetVelocity refused"));
    EXPECT_TRUE(LoggedError("Rigidbody2D.AddForce refused"));
    Steps(100);
    EXPECT_TRUE(bouncer->body->position().IsFinite());
    EXPECT_GE(bouncer->landings.size(), 2u);
}

}  // namespace
}  // namespace physics_test
