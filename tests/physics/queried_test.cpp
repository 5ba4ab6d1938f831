// Queried triggers: a trigger with no body of its own hears the same entries,
// at the same steps and in the same order, as a trigger carried by a body.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/physics/physics_fixture.h"

namespace physics_test {
namespace {

int& StepNow() {
    static int step = 0;
    return step;
}

// Every entry heard, as "step receiver < other".
struct Entries : Component {
    void OnTriggerEnter2D(Collider2D* other) override {
        Heard().push_back(std::to_string(StepNow()) + " " + name() + " < " + other->name());
    }
};

// The camera's strip: 40 wide and 1 high through its scale, 7 below the camera.
BoxCollider2D* Strip(GameObject* camera, bool queried) {
    GameObject* strip = GameObject::Create("Strip");
    strip->transform()->SetParent(camera->transform(), false);
    strip->transform()->SetLocalPosition({0, -7, 0});
    strip->transform()->SetLocalScale({40, 1, 1});
    auto* box = strip->AddComponent<BoxCollider2D>();
    box->SetIsTrigger(true);
    box->SetQueried(queried);
    strip->AddComponent<Entries>();
    return box;
}

class QueriedTriggerTest : public PhysicsTest {
protected:
    static GameObject* Block(const char* name, Vec2 position) {
        GameObject* go = Object(name, position);
        Box(go, {2, 0.2f});
        go->AddComponent<Entries>();
        return go;
    }
    static void Run(int steps) {
        for (int i = 0; i < steps; ++i) {
            ++StepNow();
            Steps(1);
        }
    }
    void SetUp() override {
        PhysicsTest::SetUp();
        StepNow() = 0;
    }
};

TEST_F(QueriedTriggerTest, StripEntersWhatItRisesOverAtThatStepAndAgainAfterLeavingIt) {
    Block("Low", {-5, -4});  // older than the strip: hears first
    GameObject* camera = Object("Camera", {0, 0});
    BoxCollider2D* strip = Strip(camera, true);
    Block("High", {5, -3});
    Run(1);
    EXPECT_EQ(strip->fixture(), nullptr) << "a queried trigger has no body in the world";
    // Strip from -7.5 to -6.5 (with Box2D's skin of 0.01 on each side): rising
    // 0.25 a step, it meets Low's bottom (-4.11) at step 11, High's at 15.
    for (int i = 0; i < 24; ++i) {
        camera->transform()->Translate({0, 0.25f, 0});
        Run(1);
    }
    EXPECT_EQ(Heard(), (std::vector<std::string>{"11 Low < Strip", "11 Strip < Low", "15 Strip < High", "15 High < Strip"}));
    Heard().clear();
    // Still inside: nothing; left below and met again: a new entry.
    Run(5);
    camera->transform()->SetPosition({0, 6, 0});
    Run(1);
    camera->transform()->SetPosition({0, 3, 0});
    Run(1);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"32 Low < Strip", "32 Strip < Low"}));
}

TEST_F(QueriedTriggerTest, JumpingStripEntersOnlyWhereItLands) {
    GameObject* camera = Object("Camera", {0, 0});
    Strip(camera, true);
    Block("Passed", {0, -2});
    Block("Landed", {3, 4});
    Run(1);
    camera->transform()->SetPosition({0, 11, 0});
    Run(1);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"2 Strip < Landed", "2 Landed < Strip"}));
}

TEST_F(QueriedTriggerTest, RestingStripHearsWhatIsSwitchedOnOrFallsIntoIt) {
    GameObject* camera = Object("Camera", {0, 0});
    Strip(camera, true);
    GameObject* pooled = Block("Pooled", {0, 20});
    pooled->SetActive(false);
    GameObject* ballObject = Object("Ball", {-8, 20});
    Rigidbody2D* ball = Body(ballObject);
    Circle(ballObject, 0.25f);
    ball->SetGravityScale(0);
    ballObject->AddComponent<Entries>();
    Run(100);  // two seconds at rest: Box2D would have put a carrier to sleep
    pooled->transform()->SetPosition({2, -7, 0});
    pooled->SetActive(true);
    Run(1);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"101 Strip < Pooled", "101 Pooled < Strip"}));
    Heard().clear();
    ball->SetGravityScale(1);
    Run(150);
    ASSERT_EQ(Heard().size(), 2u);
    EXPECT_EQ(Heard()[0].substr(Heard()[0].find(' ')), " Strip < Ball");
    EXPECT_EQ(Heard()[1].substr(Heard()[1].find(' ')), " Ball < Strip");
}

// Contacts of two resting bodies, which Box2D neither updates nor ends until
// one of them wakes: the same entries either way, and the case's own.
struct RestingCase {
    const char* name;
    void (*script)(int step, GameObject* camera, GameObject* slab, GameObject* mover);
    std::vector<std::string> heard;  // after the first step's entries
};

std::vector<std::string> PlayResting(const RestingCase& rc, bool queried) {
    engine::Runtime::Reset();
    Heard().clear();
    GameObject* camera = GameObject::Create("Camera");
    Strip(camera, queried);
    GameObject* slab = GameObject::Create("Slab");
    slab->transform()->SetPosition({0, -7, 0});
    slab->AddComponent<BoxCollider2D>()->SetSize({2, 0.2f});
    GameObject* mover = GameObject::Create("Mover");
    mover->transform()->SetPosition({5, -7, 0});
    mover->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
    mover->AddComponent<BoxCollider2D>()->SetSize({2, 0.2f});
    for (int step = 1; step <= 120; ++step) {
        rc.script(step, camera, slab, mover);
        StepNow() = step;
        Engine::Get().Step(Time::fixedDeltaTime());
    }
    return Heard();
}

TEST_F(QueriedTriggerTest, RestingContactsAreKeptAndEndedAsBox2DKeepsAndEndsThem) {
    const RestingCase cases[] = {
        {"a slab moved out of the resting strip and back keeps its contact",
         [](int step, GameObject* camera, GameObject* slab, GameObject*) {
             if (step == 40) slab->transform()->SetPosition({0, 5, 0});
             if (step == 50) slab->transform()->SetPosition({0, -7, 0});
             if (step == 70) camera->transform()->Translate({0, 0.05f, 0});
         },
         {}},
        {"a resting mover switched off and on enters again once the strip moves",
         [](int step, GameObject* camera, GameObject*, GameObject* mover) {
             if (step == 40) mover->SetActive(false);
             if (step == 45) mover->SetActive(true);
             if (step == 80) camera->transform()->Translate({0, 0.05f, 0});
         },
         {"80 Strip < Mover"}},
        {"a resting mover that becomes dynamic wakes and enters again",
         [](int step, GameObject*, GameObject*, GameObject* mover) {
             if (step != 40) return;
             auto* rb = mover->GetComponent<Rigidbody2D>();
             rb->SetGravityScale(0);
             rb->SetBodyType(RigidbodyType2D::Dynamic);
         },
         {"40 Strip < Mover"}},
        {"a slab switched off and on in the resting strip enters at once",
         [](int step, GameObject*, GameObject* slab, GameObject*) {
             if (step == 40) slab->SetActive(false);
             if (step == 45) slab->SetActive(true);
         },
         {"45 Strip < Slab"}},
    };
    for (const RestingCase& rc : cases) {
        SCOPED_TRACE(rc.name);
        std::vector<std::string> carried = PlayResting(rc, false);
        std::vector<std::string> asked = PlayResting(rc, true);
        EXPECT_EQ(asked, carried);
        std::vector<std::string> first{"1 Strip < Slab", "1 Strip < Mover"};
        first.insert(first.end(), rc.heard.begin(), rc.heard.end());
        EXPECT_EQ(asked, first);
    }
}

// A random climb: the camera rests, rises slowly, fast, or jumps; blocks are
// switched off and on again (inside the strip too, and in the same frame, as
// a pool does) or moved; movers drift; balls fall; bodies are switched off for
// a while; pulsing gems grow and shrink; the strip sends what enters it back up. Box2D's carrier and the query must agree.
struct Climb {
    std::mt19937 rng;
    GameObject* camera = nullptr;
    BoxCollider2D* strip = nullptr;
    std::vector<GameObject*> blocks;
    std::vector<GameObject*> gems;
    std::vector<GameObject*> bodies;
    int still = 0;             // steps the camera has rested
    int restingEntries = 0;    // entries into a strip at rest for longer than Box2D's time to sleep
    int jumpEntries = 0;

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    float StripY() const { return strip->transform()->position().y; }
};

Climb* s_climb = nullptr;

// Sends blocks and balls that enter it back above, or blocks off, as the
// game's strip sends platforms back to their pool.
struct Recycler : Component {
    void OnTriggerEnter2D(Collider2D* other) override {
        Climb& c = *s_climb;
        GameObject* go = other->gameObject();
        auto* rb = go->GetComponent<Rigidbody2D>();
        if (rb && rb->bodyType() == RigidbodyType2D::Dynamic) {
            rb->SetPosition({c.Uniform(-15, 15), c.StripY() + c.Uniform(3, 12)});
            rb->SetVelocity({0, 0});
        } else if (go->name().rfind("block", 0) == 0) {
            if (c.Pick(2) == 0) go->transform()->SetPosition({c.Uniform(-18, 18), c.StripY() + c.Uniform(0.4f, 10)});
            else go->SetActive(false);
        }
    }
};

std::vector<std::string> PlayClimb(int seed, bool queried, Climb& c) {
    engine::Runtime::Reset();
    Heard().clear();
    StepNow() = 0;
    c = Climb{};
    c.rng.seed(uint32_t(seed));
    s_climb = &c;
    Physics2D::IgnoreLayerCollision(0, 9);
    c.camera = GameObject::Create("Camera");
    c.camera->AddComponent<BoxCollider2D>();  // the strip's parent: never met
    c.strip = Strip(c.camera, queried);
    c.strip->gameObject()->AddComponent<Recycler>();
    for (int i = 0; i < 24; ++i) {
        // Slabs stay where the strip meets them, as the game's diamonds do.
        GameObject* go = GameObject::Create((i % 2 ? "slab" : "block") + std::to_string(i));
        go->transform()->SetPosition({c.Uniform(-18, 18), c.Uniform(-9, 30)});
        auto* box = go->AddComponent<BoxCollider2D>();
        box->SetSize({c.Uniform(0.5f, 3), c.Uniform(0.1f, 0.6f)});
        if (i % 8 == 7) go->SetLayer(9);  // a layer the strip ignores
        go->AddComponent<Entries>();
        c.blocks.push_back(go);
    }
    for (int i = 0; i < 4; ++i) {
        GameObject* go = GameObject::Create("mover" + std::to_string(i));
        go->transform()->SetPosition({c.Uniform(-15, 15), c.Uniform(-5, 25)});
        auto* rb = go->AddComponent<Rigidbody2D>();
        rb->SetBodyType(RigidbodyType2D::Kinematic);
        // Half of them rest, so Box2D lets them sleep.
        if (i % 2) rb->SetVelocity({c.Uniform(-2, 2), c.Uniform(-1.5f, 0.5f)});
        go->AddComponent<BoxCollider2D>()->SetSize({2, 0.2f});
        go->AddComponent<Entries>();
        c.bodies.push_back(go);
    }
    for (int i = 0; i < 3; ++i) {
        GameObject* go = GameObject::Create("ball" + std::to_string(i));
        go->transform()->SetPosition({c.Uniform(-15, 15), c.Uniform(0, 25)});
        auto* rb = go->AddComponent<Rigidbody2D>();
        rb->SetGravityScale(c.Uniform(0.1f, 1));
        go->AddComponent<CircleCollider2D>()->SetRadius(0.25f);
        go->AddComponent<Entries>();
        c.bodies.push_back(go);
    }
    for (int i = 0; i < 6; ++i) {
        GameObject* go = GameObject::Create("gem" + std::to_string(i));
        go->transform()->SetPosition({c.Uniform(-15, 15), c.Uniform(-8, 25)});
        auto* gem = go->AddComponent<CircleCollider2D>();
        gem->SetRadius(0.3f);
        gem->SetIsTrigger(true);
        go->AddComponent<Entries>();
        c.gems.push_back(go);
    }
    enum { Rest, Slow, Fast, Jump } phase = Rest;
    int phaseLeft = 0;
    float rise = 0;
    for (int step = 1; step <= 500; ++step) {
        if (--phaseLeft <= 0) {
            phase = decltype(phase)(c.Pick(4));
            phaseLeft = 5 + c.Pick(50);
            rise = phase == Slow ? c.Uniform(0.005f, 0.09f) : phase == Fast ? c.Uniform(0.1f, 0.6f) : 0;
        }
        float dy = phase == Jump ? (phaseLeft == 1 ? c.Uniform(1, 8) : 0) : rise;
        if (dy > 0) c.camera->transform()->Translate({0, dy, 0});
        c.still = dy > 0 ? 0 : c.still + 1;
        // A pool at work: switched on anywhere near the strip, inside it too.
        if (c.Pick(20) == 0) {
            GameObject* go = c.blocks[size_t(c.Pick(int(c.blocks.size())))];
            if (!go->activeSelf() || c.Pick(3) == 0) {
                go->SetActive(false);
                go->transform()->SetPosition({c.Uniform(-18, 18), c.StripY() + c.Uniform(-1.5f, 1.5f)});
                go->SetActive(true);
            }
        }
        // Moved away from a resting strip, or back into it, without a switch.
        if (c.Pick(15) == 0) {
            GameObject* go = c.blocks[size_t(c.Pick(int(c.blocks.size())))];
            go->transform()->SetPosition({c.Uniform(-18, 18), c.StripY() + c.Uniform(-2, 5)});
        }
        // Bodies switched off for a while, wherever they are.
        if (c.Pick(30) == 0) {
            GameObject* go = c.bodies[size_t(c.Pick(int(c.bodies.size())))];
            go->SetActive(!go->activeSelf());
        }
        for (size_t i = 0; i < c.gems.size(); ++i)
            c.gems[i]->transform()->SetLocalScale(Vec3{1, 1, 1} * (1 + 0.3f * std::sin(0.2f * float(step + int(i)))));
        size_t before = Heard().size();
        StepNow() = step;
        Engine::Get().Step(Time::fixedDeltaTime());
        for (size_t i = before; i < Heard().size(); ++i)
            if (Heard()[i].find(" Strip < ") != std::string::npos) {
                if (c.still > 30) ++c.restingEntries;
                if (phase == Jump && dy > 0) ++c.jumpEntries;
            }
    }
    EXPECT_EQ(c.strip->fixture() == nullptr, queried);
    s_climb = nullptr;
    return Heard();
}

TEST_F(QueriedTriggerTest, StripHearsWhatACarriedOneHearsAtTheSameStepsOnEveryClimb) {
    int entries = 0, resting = 0, jumps = 0;
    for (int seed = 1; seed <= 120; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Climb carried, asked;
        std::vector<std::string> expected = PlayClimb(seed, false, carried);
        std::vector<std::string> heard = PlayClimb(seed, true, asked);
        ASSERT_EQ(heard, expected);
        entries += int(expected.size());
        resting += asked.restingEntries;
        jumps += asked.jumpEntries;
    }
    // The climbs reach every case the query must answer like Box2D.
    EXPECT_GT(entries, 5000);
    EXPECT_GT(resting, 20);
    EXPECT_GT(jumps, 20);
}

}  // namespace
}  // namespace physics_test
