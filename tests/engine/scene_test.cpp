/*
 * Drives the shared engine through scene loads, frames, destruction, delayed calls, transforms,
 * templates and system notifications, and compares what happened with an exact expected sequence.
 * Recorder components and Listener systems append text to one global list, so a test sees the
 * interleaving across objects as well as the calls themselves. The usual path is to build objects,
 * clear the list, do one thing, then compare the whole list. Scene and template tests register a
 * builder lambda first, and the engine runs it when the scene is loaded or the template is
 * instantiated. The fixture clears the list and resets the runtime before a test, and resets
 * engine and runtime after it.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/runtime/runtime.h"
#include "tests/expect_log.h"

using namespace engine;

namespace {

// Comparisons are mostly against the whole list, so clear it just before the action under test or
// entries from the setup will show up in the result.
std::vector<std::string> g_calls;

// An entry takes id when the callback runs, not when the component is made. A test that compares
// Awake entries must therefore set id before Awake can run: build in a scene or a ConstructScope,
// or on an inactive object.
struct Recorder : Component {
    std::string id;
    void Awake() override { g_calls.push_back(id + ".Awake"); }
    void OnEnable() override { g_calls.push_back(id + ".OnEnable"); }
    void OnDisable() override { g_calls.push_back(id + ".OnDisable"); }
    void Start() override { g_calls.push_back(id + ".Start"); }
    void Update() override { g_calls.push_back(id + ".Update"); }
    void LateUpdate() override { g_calls.push_back(id + ".LateUpdate"); }
    void FixedUpdate() override { g_calls.push_back(id + ".FixedUpdate"); }
    void OnDestroy() override { g_calls.push_back(id + ".OnDestroy"); }
};

struct Thrower : Component {
    void Update() override { throw std::runtime_error("boom"); }
};

// Writes nothing to g_calls, so a test can put it in a scene and still compare the entries of its
// Listener systems alone.
struct Counter : Component {
    int updates = 0;
    void Update() override { ++updates; }
};

class SceneTest : public ::testing::Test {
protected:
    // Captured log lines are dropped here because the exception test reads the last one back
    // through Log::Captured().
    void SetUp() override {
        engine::Runtime::Reset();
        g_calls.clear();
        Log::SetConsole(false);
        Log::Capture(true);
        Log::ClearCaptured();
    }
    void TearDown() override { Engine::Get().Reset();
        engine::Runtime::Reset();
    }
    // The parent is set before the component is added, so the component joins an object that
    // already has its place in the hierarchy. The id comes last, after AddComponent has returned.
    static Recorder* Make(const char* id, GameObject* parent = nullptr) {
        GameObject* go = GameObject::Create(id);
        if (parent) go->transform()->SetParent(parent->transform());
        auto* r = go->AddComponent<Recorder>();
        r->id = id;
        return r;
    }
    static void Frame() { Engine::Get().Step(1.f / 60.f); }
};

TEST_F(SceneTest, SceneLoadRunsCreationThenEnableThenStartBeforeFirstFrame) {
    // The builder makes nothing yet; it runs inside LoadSceneNow, which is why the ids are set
    // before the first Awake entry is written.
    Engine::Get().RegisterScene("S", [] {
        Make("a");
        Make("b");
    });
    ASSERT_TRUE(Engine::Get().LoadSceneNow("S"));
    // Fields are wired inside the construction scope; the steps run after it, in creation order.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
    g_calls.clear();
    // The fixed step equals the length of the frame below, so exactly one FixedUpdate per
    // component falls into it.
    Time::fixedDeltaTime() = 0.02f;
    Engine::Get().Step(0.02f);
    // Both Start calls come before any FixedUpdate, and a phase goes through all components before
    // the next phase begins.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Start", "b.Start", "a.FixedUpdate", "b.FixedUpdate", "a.Update",
                                                 "b.Update", "a.LateUpdate", "b.LateUpdate"}));
}

TEST_F(SceneTest, DeactivationStopsCallbacksAndToggleFiresDisableEnable) {
    Recorder* parent = Make("p");
    Recorder* child = Make("c", parent->gameObject());
    Frame();
    g_calls.clear();
    parent->gameObject()->SetActive(false);
    // Switching the parent off leaves the child's own flag set. That flag is what lets the child
    // come back by itself when the parent is switched on again.
    EXPECT_FALSE(child->gameObject()->activeInHierarchy());
    EXPECT_TRUE(child->gameObject()->activeSelf());
    // Children are disabled before their parent and enabled after it: c then p here, p then c in
    // the last check.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c.OnDisable", "p.OnDisable"}));
    g_calls.clear();
    Frame();
    EXPECT_TRUE(g_calls.empty());
    parent->gameObject()->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.OnEnable", "c.OnEnable"}));
}

TEST_F(SceneTest, InactiveObjectAwakesOnFirstActivation) {
    GameObject* go = GameObject::Create("x");
    go->SetActive(false);
    // On an inactive object Awake waits for the first activation, so the id set on the next line
    // is in time for it.
    auto* r = go->AddComponent<Recorder>();
    r->id = "x";
    EXPECT_TRUE(g_calls.empty());
    go->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"x.Awake", "x.OnEnable"}));
}

TEST_F(SceneTest, DestroyIsDeferredAndWeakReferencesReadMissing) {
    Recorder* r = Make("d");
    Ref<Recorder> ref(r);
    Ref<GameObject> goRef(r->gameObject());
    Frame();
    // Destroy only marks the object here; the next Frame carries it out, and both references read
    // as missing after that.
    Engine::Get().Destroy(r->gameObject());
    EXPECT_TRUE(ref);  // still there until the end of the frame
    Frame();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(goRef);
    EXPECT_EQ(g_calls.back(), "d.OnDestroy");
    // A new object reusing the slot does not revive old references.
    GameObject::Create("new");
    EXPECT_FALSE(goRef);
}

TEST_F(SceneTest, ThrowingCallbackIsReportedAndTheFrameGoesOn) {
    // Without this scope the log check would count the exception line as a failure of this test.
    // The type is logged with a dot, std.runtime_error, not with the C++ colons.
    sbtest::ExpectLogged logged("Exception: std.runtime_error: boom");
    // The thrower is created first, so its Update runs before the counter's. If the exception
    // ended the pass, the count would still be 0.
    GameObject::Create("bad")->AddComponent<Thrower>();
    auto* c = GameObject::Create("good")->AddComponent<Counter>();
    std::string trace;
    LogType type = LogType::Log;
    // The hook gets the stack trace, which the captured line does not carry.
    int hook = Log::AddHook([&](const std::string&, const std::string& st, LogType t) {
        trace = st;
        type = t;
    });
    Frame();
    // The hook holds references to the locals trace and type, so it has to go before they do.
    Log::RemoveHook(hook);
    EXPECT_EQ(c->updates, 1);
    EXPECT_EQ(type, LogType::Exception);
    EXPECT_NE(trace.find("Thrower.Update()"), std::string::npos);
    ASSERT_FALSE(Log::Captured().empty());
    EXPECT_EQ(Log::Captured().back(), "Exception: std.runtime_error: boom");
}

TEST_F(SceneTest, InvokeRunsOnceOnGameTimeAndCanBeCancelled) {
    auto* c = GameObject::Create("t")->AddComponent<Counter>();
    int fired = 0;
    c->Invoke("Later", 0.5f, [&] { ++fired; });
    // Adds 100 so that a cancelled call that ran anyway can't be mistaken for the other one: fired
    // would be at least 100.
    c->Invoke("Never", 0.5f, [&] { fired += 100; });
    EXPECT_TRUE(c->IsInvoking("Later"));
    c->CancelInvoke("Never");
    Time::timeScale() = 0.5f;  // delayed calls follow scaled game time
    // At half speed a frame of 1/60 s moves game time by 1/120 s, so 0.5 s takes 60 frames. After
    // 59 frames about 0.492 s have passed and nothing is due; the two frames that follow leave one
    // spare for rounding.
    for (int i = 0; i < 59; ++i) Frame();
    EXPECT_EQ(fired, 0);
    for (int i = 0; i < 2; ++i) Frame();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(c->IsInvoking("Later"));
    // Another 0.5 s of game time, enough for a second call if Invoke repeated.
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_EQ(fired, 1);
    Time::timeScale() = 1;
}

TEST_F(SceneTest, AsyncSceneLoadAtFrameBoundaryKeepsPersistentObjects) {
    sbtest::ExpectLogged logged("Error: Scene 'Missing' couldn't be loaded because it has not been added to the build");
    int builds = 0;
    Engine::Get().RegisterScene("Game", [&] {
        ++builds;
        GameObject::Create("level")->SetTag("platform");
    });
    Engine::Get().LoadSceneNow("Game");
    GameObject* keep = GameObject::Create("keeper");
    GameObject* child = GameObject::Create("kid");
    child->transform()->SetParent(keep->transform());
    // Only the root is marked; the kid survives the reload because it is a child of the keeper.
    Engine::Get().DontDestroyOnLoad(keep);
    // This only queues the load. The builder count stays at 1 until the next Frame performs it.
    Engine::Get().LoadScene("Game");
    EXPECT_EQ(builds, 1);
    Frame();
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(Engine::Get().sceneLoads(), 2);
    // One "level" from the second build. If the first scene's object had survived, the count would
    // be 2.
    EXPECT_EQ(Engine::Get().CountWithTag("platform"), 1u);
    EXPECT_EQ(Engine::Get().Find("keeper"), keep);
    EXPECT_EQ(Engine::Get().Find("kid"), child);
    EXPECT_FALSE(Engine::Get().LoadSceneNow("Missing"));
}

TEST_F(SceneTest, FindFollowsCreationOrderAndSkipsInactive) {
    Recorder* a = Make("a");
    Recorder* b = Make("b");
    Make("c");
    a->gameObject()->SetActive(false);
    // The first match in creation order would be a, but it is inactive, so b is returned. Passing
    // true below includes inactive objects and makes the count 3 instead of 2.
    EXPECT_EQ(Engine::Get().FindObjectOfType<Recorder>(), b);
    EXPECT_EQ(Engine::Get().FindObjectsOfType<Recorder>().size(), 2u);
    EXPECT_EQ(Engine::Get().FindObjectsOfType<Recorder>(true).size(), 3u);
}

TEST_F(SceneTest, TransformHierarchyKeepsWorldPositionAndSiblingOrder) {
    GameObject* p = GameObject::Create("p");
    p->transform()->SetPosition({10, 5, 0});
    p->transform()->SetLocalScale({2, 2, 1});
    p->transform()->SetRotation(90);
    GameObject* c = GameObject::Create("c");
    c->transform()->SetPosition({10, 7, 3});
    // With true the world position is kept and the local one computed. The offset from the parent
    // is (0, 2); turned by -90 degrees it is (2, 0), and divided by the scale of 2 it is (1, 0).
    c->transform()->SetParent(p->transform(), true);
    Vec3 w = c->transform()->position();
    EXPECT_NEAR(w.x, 10, 1e-4);
    EXPECT_NEAR(w.y, 7, 1e-4);
    EXPECT_NEAR(w.z, 3, 1e-4);
    EXPECT_NEAR(c->transform()->localPosition().x, 1, 1e-4);  // rotated by -90, halved
    // The local position (1, 0) stays as it was: scaled to (2, 0) and turned by 90 degrees it
    // lands at (0, 2) from the parent's new place.
    p->transform()->SetPosition({0, 0, 0});
    EXPECT_NEAR(c->transform()->position().y, 2, 1e-4);
    GameObject* d = GameObject::Create("d");
    d->transform()->SetParent(p->transform());
    // A new child goes after c; moving it to index 0 pushes c to 1.
    d->transform()->SetSiblingIndex(0);
    EXPECT_EQ(c->transform()->GetSiblingIndex(), 1);
    EXPECT_EQ(p->transform()->Find("d"), d->transform());
}

TEST_F(SceneTest, TemplatesInstantiateWithCopySuffixAsChildKeepingWorldPosition) {
    Resources::RegisterTemplate("Line", [] {
        GameObject* go = GameObject::Create("Line");
        auto* r = go->AddComponent<Recorder>();
        r->id = "line";
        return go;
    });
    GameObject* parent = GameObject::Create("ctrl");
    parent->transform()->SetPosition({0, 3, 0});
    const Template* t = Resources::FindTemplate("Line");
    ASSERT_NE(t, nullptr);
    // The position is in world space although a parent is given. Taken as local to a parent at y =
    // 3, it would end up at y = 13.
    GameObject* copy = Instantiate(*t, {1, 10, 0}, 0, parent->transform());
    EXPECT_EQ(copy->name(), "Line(Clone)");
    EXPECT_EQ(copy->transform()->parent(), parent->transform());
    EXPECT_NEAR(copy->transform()->position().y, 10, 1e-5);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"line.Awake", "line.OnEnable"}));
    EXPECT_EQ(Resources::FindTemplate("Nope"), nullptr);
}

}  // namespace

namespace {

// Awake dereferences the result of FindTemplate, so "Child" must be registered before a Spawner
// wakes. The base Awake comes first to put s.Awake ahead of the child's entries.
struct Spawner : Recorder {
    void Awake() override {
        Recorder::Awake();
        GameObject* made = Instantiate(*Resources::FindTemplate("Child"), {0, 0, 0}, 0);
        (void)made;
    }
};

TEST_F(SceneTest, InstantiatingDuringACreationStepDoesNotRunTheRestOfTheSceneEarly) {
    Resources::RegisterTemplate("Child", [] {
        GameObject* go = GameObject::Create("Child");
        go->AddComponent<Recorder>()->id = "child";
        return go;
    });
    Engine::Get().RegisterScene("S", [] {
        GameObject::Create("s")->AddComponent<Spawner>()->id = "s";
        Make("late");
    });
    Engine::Get().LoadSceneNow("S");
    // The instantiated child goes through its own Awake and OnEnable inside s.Awake. The object s
    // is enabled only afterwards, and "late" still waits its turn.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"s.Awake", "child.Awake", "child.OnEnable", "s.OnEnable",
                                                 "late.Awake", "late.OnEnable"}));
}

}  // namespace

namespace {

TEST_F(SceneTest, ReactivationInsideAConstructionScopeEnablesAtTheScopesEnd) {
    GameObject* pooled = GameObject::Create("pooled");
    pooled->SetActive(false);
    {
        ConstructScope scope;
        pooled->AddComponent<Recorder>()->id = "p";
    }
    // Uses up the one Awake of the component, so the activation inside the scope below has only
    // OnEnable left to run.
    pooled->SetActive(true);
    pooled->SetActive(false);
    g_calls.clear();
    {
        ConstructScope scope;
        // The object is switched on at once but its callback is held until the scope closes, so
        // the list is still empty on the next line.
        pooled->SetActive(true);
        EXPECT_TRUE(g_calls.empty());
    }
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.OnEnable"}));
}

// Hears what the engine tells systems about objects and components.
struct Listener : System {
    std::string id;
    void OnObjectDestroyed(GameObject* go) override { g_calls.push_back(id + " gone " + go->name()); }
    void OnComponentDestroyed(Component* c) override { g_calls.push_back(id + " torn " + c->name()); }
    // The engine calls this after the change, so activeInHierarchy() already gives the new state.
    void OnObjectActiveChanged(GameObject* go) override {
        g_calls.push_back(id + (go->activeInHierarchy() ? " on " : " off ") + go->name());
    }
};

// A system that listens for nothing still sits among those that do; the ones
// that listen hear every change, also a system added after the engine learnt
// which systems listen, and also through a scene's teardown.
TEST_F(SceneTest, SystemsThatListenHearEveryActivityChangeAndDestruction) {
    Listener first, late;
    first.id = "first";
    late.id = "late";
    System silent;
    Engine::Get().AddSystem(&silent);
    Engine::Get().AddSystem(&first);
    Engine::Get().RegisterScene("S", [] {
        GameObject* p = GameObject::Create("p");
        GameObject* c = GameObject::Create("c");
        c->transform()->SetParent(p->transform());
        c->AddComponent<Counter>();
    });
    ASSERT_TRUE(Engine::Get().LoadSceneNow("S"));
    GameObject* p = Engine::Get().Find("p");
    ASSERT_NE(p, nullptr);
    g_calls.clear();
    p->SetActive(false);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first off c", "first off p"}));
    Engine::Get().AddSystem(&late);
    g_calls.clear();
    p->SetActive(true);
    // An object is reported to all listening systems, in the order they were added, before the
    // next object is reported.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first on p", "late on p", "first on c", "late on c"}));
    g_calls.clear();
    ASSERT_TRUE(Engine::Get().LoadSceneNow("S"));
    // Teardown goes from the inside out: the component, then its object, then the parent.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first torn c", "late torn c", "first gone c", "late gone c",
                                                 "first gone p", "late gone p"}));
    Engine::Get().RemoveSystem(&late);
    g_calls.clear();
    // The reload made a new "p", so it is looked up again; the pointer taken earlier belongs to
    // the scene that was torn down.
    Engine::Get().Destroy(Engine::Get().Find("p"));
    Frame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first torn c", "first gone c", "first gone p"}));
    // The engine holds pointers to these locals, so they are taken out before they go out of
    // scope; TearDown runs later than that.
    Engine::Get().RemoveSystem(&first);
    Engine::Get().RemoveSystem(&silent);
}

// A component destroyed on its own while it waits for its first frame step
// (switched off, so the step holds it back) is gone from that queue with its
// memory: later frames neither start it nor touch it.
TEST_F(SceneTest, AComponentDestroyedBeforeItsFirstFrameNeverStarts) {
    Recorder* a;
    Recorder* b;
    {
        // Holds Awake back until both ids are set.
        ConstructScope scope;
        a = Make("a");
        b = a->gameObject()->AddComponent<Recorder>();
        b->id = "b";
    }
    b->SetEnabled(false);
    Engine::Get().Destroy(b);
    Frame();
    {
        ConstructScope scope;
        // Made after b's destruction has been carried out, so b2 is a newcomer to the queue that b
        // has left.
        b = a->gameObject()->AddComponent<Recorder>();
        b->id = "b2";
    }
    Frame();
    Frame();
    // The FixedUpdate pattern fits a fixed step of 0.02 s: after one frame 16.7 ms have passed and
    // none is due, after two 33.3 ms and one is due, after three 50 ms and two are due.
    EXPECT_EQ(g_calls, (std::vector<std::string>{
                           "a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable", "b.OnDisable",       // built, switched off
                           "a.Start", "a.Update", "a.LateUpdate", "b.OnDestroy",                   // frame 1
                           "b2.Awake", "b2.OnEnable",                                              // built
                           "b2.Start", "a.FixedUpdate", "b2.FixedUpdate", "a.Update", "b2.Update", // frame 2
                           "a.LateUpdate", "b2.LateUpdate",
                           "a.FixedUpdate", "b2.FixedUpdate", "a.Update", "b2.Update", "a.LateUpdate",  // frame 3
                           "b2.LateUpdate"}));
}

}  // namespace
