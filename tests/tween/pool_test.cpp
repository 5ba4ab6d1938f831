/*
 * Tests object pools by registering templates, taking and returning objects, then checking counts,
 * positions, callbacks and logged errors. Templates come in two kinds: one whose component records
 * its lifecycle callbacks in a shared list, and one that stays silent for tests about counts or
 * allocations. Pools, templates, captured log lines and the call list outlive a single test, so
 * the fixture resets them before each body runs. Tests that need engine time to pass step one
 * frame by hand.
 */
#include "platform/engine/pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alloc_counter.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/runtime/runtime.h"
#include "tests/expect_log.h"

using namespace engine;

namespace {

// Shared by all Lifecycle components and compared as a whole list, so a test must clear it before
// the calls it wants to check.
std::vector<std::string> g_calls;

// The enable entry holds the object's y, cut to an int, at the moment of the callback. That shows
// whether placement came first: an object taken at y 40 must record 40 and not the template's 7.
struct Lifecycle : Component {
    void Awake() override { g_calls.push_back(gameObject()->name() + " awake"); }
    void OnEnable() override {
        g_calls.push_back(gameObject()->name() + " enable at " + std::to_string(int(transform()->position().y)));
    }
    void OnDisable() override { g_calls.push_back(gameObject()->name() + " disable"); }
};

// Has no callbacks, so taking and returning such an object adds no strings to g_calls; the
// allocation test depends on that.
struct Quiet : Component {};

// The y of 7 set here is what a newly built object shows when it is taken without a position.
Template Platform() {
    return {"platform", [] {
                GameObject* go = GameObject::Create("platform");
                go->AddComponent<Lifecycle>();
                go->transform()->SetPosition({0, 7, 0});
                return go;
            }};
}

// The builder keeps the pointer and not the characters, so the name must outlive the template.
// String literals, as used below, do.
Template Plain(const char* name) {
    return {name, [name] {
                GameObject* go = GameObject::Create(name);
                go->AddComponent<Quiet>();
                return go;
            }};
}

class PoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Runtime::Reset();
        Pools::Clear();
        Resources::ClearTemplates();
        g_calls.clear();
        Log::SetConsole(false);
        // Tests assert on the exact number of captured lines, so capturing starts from an empty
        // list.
        Log::Capture(true);
        Log::ClearCaptured();
    }
    void TearDown() override {
        Pools::Clear();
        Resources::ClearTemplates();
        engine::Runtime::Reset();
    }
    static void Frame() { Engine::Get().Step(1.f / 60.f); }
};

TEST_F(PoolTest, PrewarmedObjectsWaitInactiveAndWakeWhenTaken) {
    Pools::Register(10, Platform(), 3);
    EXPECT_EQ(Pools::Count(10), 3);
    EXPECT_EQ(Pools::FreeCount(10), 3);
    EXPECT_TRUE(g_calls.empty());  // built inactive: no callbacks yet

    GameObject* go = Pools::Take(10, {2, 40, 0});
    ASSERT_NE(go, nullptr);
    EXPECT_TRUE(go->activeInHierarchy());
    EXPECT_EQ(go->transform()->position(), (Vec3{2, 40, 0}));
    // The object is placed before its enable callback runs.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"platform(Clone) awake", "platform(Clone) enable at 40"}));
    // Taking lowers the free count from 3 to 2, while Count stays at 3 because it includes objects
    // that are handed out.
    EXPECT_EQ(Pools::FreeCount(10), 2);
    EXPECT_EQ(Pools::Find(go), 10);

    g_calls.clear();
    Pools::Return(go);
    EXPECT_FALSE(go->activeSelf());
    EXPECT_EQ(g_calls, std::vector<std::string>{"platform(Clone) disable"});
    EXPECT_EQ(Pools::FreeCount(10), 3);

    // The same object comes back, its rotation cleared; without a position it stays where it was.
    go->transform()->SetRotation(30);
    EXPECT_EQ(Pools::Take(10, {0, 5, 0}), go);
    EXPECT_EQ(go->transform()->rotation(), 0.f);
    Pools::Return(10, go);
    EXPECT_EQ(Pools::Take(10), go);
    EXPECT_EQ(go->transform()->position(), (Vec3{0, 5, 0}));
    EXPECT_EQ(Pools::Count(10), 3);
}

// One object is pre-warmed and three are taken, so the last two are built inside Take. Count goes
// from 1 to 3 and nothing is logged, since growing from a template is normal use.
TEST_F(PoolTest, AnEmptyPoolGrowsQuietly) {
    Pools::Register(10, Platform(), 1);
    GameObject* a = Pools::Take(10, {0, 1, 0});
    GameObject* b = Pools::Take(10, {0, 2, 0});
    GameObject* c = Pools::Take(10);
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_EQ(Pools::Count(10), 3);
    EXPECT_EQ(b->transform()->position(), (Vec3{0, 2, 0}));
    EXPECT_EQ(c->transform()->position(), (Vec3{0, 7, 0}));  // the template's own placement
    EXPECT_TRUE(b->activeInHierarchy());
    EXPECT_EQ(g_calls.back(), "platform(Clone) enable at 7");
    EXPECT_TRUE(Log::Captured().empty());
}

// Both forms of Take report the unknown id. It is one error per call, hence two captured lines for
// two calls.
TEST_F(PoolTest, UnknownIdLogsOneErrorAndGivesNull) {
    sbtest::ExpectLogged logged("Error: No pool with id 4859");
    EXPECT_EQ(Pools::Take(4859, {0, 0, 0}), nullptr);
    EXPECT_EQ(Pools::Take(4859), nullptr);
    ASSERT_EQ(Log::Captured().size(), 2u);
    EXPECT_EQ(Log::Captured()[0], "Error: No pool with id 4859");
}

TEST_F(PoolTest, ReturnFindsThePoolByObject) {
    Pools::Register(1, Plain("diamond"), 1);
    Pools::Register(2, Plain("spark"), 1);
    GameObject* diamond = Pools::Take(1);
    GameObject* spark = Pools::Take(2);
    Pools::Return(spark);
    Pools::Return(diamond);
    EXPECT_EQ(Pools::FreeCount(1), 1);
    EXPECT_EQ(Pools::FreeCount(2), 1);
    EXPECT_EQ(Pools::Take(1), diamond);

    // Returned under another id, the object moves to that pool.
    Pools::Return(2, diamond);
    // The move takes the diamond off pool 1's books, so its count falls from 1 to 0. Pool 2 then
    // has two free objects, the spark and the diamond.
    EXPECT_EQ(Pools::Find(diamond), 2);
    EXPECT_EQ(Pools::Count(1), 0);
    EXPECT_EQ(Pools::FreeCount(2), 2);
}

// Compares two objects that no registered pool owns: one instantiated from a template, which its
// new pool can build from again, and one created directly, which leaves its pool nothing to build
// from.
TEST_F(PoolTest, AnObjectFromNoPoolGetsAPoolOfItsOwn) {
    sbtest::ExpectLogged logged("Error: Pool -2 is empty and has no template to build more");
    Resources::RegisterTemplate("crackedPlatform", [] { return GameObject::Create("crackedPlatform"); });
    GameObject* loose = Instantiate(*Resources::FindTemplate("crackedPlatform"), {0, 3, 0}, 0);
    GameObject* stray = GameObject::Create("stray");
    EXPECT_EQ(Pools::Find(loose), std::nullopt);

    Pools::Return(loose);
    EXPECT_FALSE(loose->activeSelf());
    std::optional<int> id = Pools::Find(loose);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(Pools::FreeCount(*id), 1);
    EXPECT_EQ(Pools::Take(*id), loose);
    // It grows from the template the object was built from.
    GameObject* more = Pools::Take(*id);
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->name(), "crackedPlatform(Clone)");
    EXPECT_EQ(Pools::PoolOf(more), *id);

    // Without a template it holds what it was given and can't build more.
    int strayPool = Pools::PoolOf(stray);
    // PoolOf gives the stray an id before it was ever returned, whereas Find above reported no
    // pool for the loose object.
    EXPECT_NE(strayPool, *id);
    Pools::Return(stray);
    EXPECT_EQ(Pools::Take(strayPool), stray);
    EXPECT_TRUE(Log::Captured().empty());
    // The stray is already out and there is no template, so this take fails. It logs the one
    // expected error, which names this pool as -2.
    EXPECT_EQ(Pools::Take(strayPool), nullptr);
    EXPECT_EQ(Log::Captured().size(), 1u);
}

// The second return must be logged and otherwise ignored. If it queued the object again, the free
// count would be 2 and the last two takes would both give the same pointer to two owners.
TEST_F(PoolTest, ReturningTwiceDoesNotHandTheObjectOutTwice) {
    Pools::Register(1, Plain("dust"), 0);
    GameObject* go = Pools::Take(1);
    Pools::Return(go);
    Pools::Return(go);
    EXPECT_EQ(Pools::FreeCount(1), 1);
    ASSERT_EQ(Log::Captured().size(), 1u);
    EXPECT_NE(Log::Captured()[0].find("twice"), std::string::npos);
    EXPECT_EQ(Pools::Take(1), go);
    EXPECT_NE(Pools::Take(1), go);
}

// The scene's builder registers the pool and takes one object on each load, so taken points to the
// newest scene's object after the second load.
TEST_F(PoolTest, SceneLoadDestroysPooledObjectsAndThePoolForgetsThem) {
    GameObject* taken = nullptr;
    Engine::Get().RegisterScene("Gameplay", [&] {
        Pools::Register(7866, Plain("dust"), 4);
        taken = Pools::Take(7866, {1, 1, 0});
    });
    ASSERT_TRUE(Engine::Get().LoadSceneNow("Gameplay"));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(Pools::Count(7866), 4);
    EXPECT_EQ(Pools::FreeCount(7866), 3);
    Frame();

    ASSERT_TRUE(Engine::Get().LoadSceneNow("Gameplay"));
    // The old scene's objects are gone; the new scene pre-warmed its own.
    EXPECT_EQ(Pools::Count(7866), 4);
    EXPECT_EQ(Pools::FreeCount(7866), 3);
    EXPECT_EQ(Engine::Get().ObjectCount(), 4u);
    Frame();

    // An object destroyed instead of returned leaves its pool too.
    Engine::Get().Destroy(taken);
    Frame();
    // The destroyed object was taken, not free, and still counted as the pool's until now: 4
    // becomes 3.
    EXPECT_EQ(Pools::Count(7866), 3);
    EXPECT_TRUE(Log::Captured().empty());
}

TEST_F(PoolTest, TakeAndReturnAllocateNothingWhileObjectsAreFree) {
    Pools::Register(10, Plain("platform"), 8);
    std::vector<GameObject*> out;
    // Room for all eight pointers up front; clear() keeps the capacity, so the vector itself
    // allocates nothing in the measured rounds.
    out.reserve(8);
    // First use runs each object's creation and start steps.
    for (int i = 0; i < 8; ++i) out.push_back(Pools::Take(10, {0, float(i), 0}));
    Frame();
    for (GameObject* go : out) Pools::Return(go);

    // Counting starts after one full take, frame and return, so one-time work on first use is left
    // out and the three rounds show the steady state.
    testing_alloc::Scope scope;
    for (int round = 0; round < 3; ++round) {
        out.clear();
        for (int i = 0; i < 8; ++i) out.push_back(Pools::Take(10, {0, 1, 0}));
        for (GameObject* go : out) Pools::Return(go);
    }
    EXPECT_EQ(scope.Count(), 0u);
}

}  // namespace
