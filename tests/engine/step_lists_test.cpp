// A pass of a per-frame callback reaches, in creation order, exactly the
// components that can run when the pass gets to them (started, enabled, active,
// made before the pass began), while the callbacks themselves switch objects
// and components on and off, make new ones and destroy others, ahead of the
// pass and behind it. Checked from inside every callback over many seeded runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/runtime/runtime.h"

using namespace engine;

namespace {

enum Step { kFixed, kUpdate, kLate, kGui, kSteps };

struct Info {
    Component* component = nullptr;  // valid while not destroyed
    uint8_t steps = 0;               // the callbacks its class defines
    bool started = false, destroyed = false;
    uint64_t born = 0;               // the epoch it was made in
};

struct World {
    std::mt19937 rng;
    std::vector<Info> info;                 // creation order
    std::vector<Ref<GameObject>> objects;
    uint64_t epoch = 1;                     // moves on at the start of every pass
    uint64_t passOf[kSteps] = {};
    int last[kSteps] = {};                  // the last component the current pass reached
    int calls = 0;
};
World* g_world = nullptr;

// A component torn down but not yet freed can't run either.
bool Runnable(const Info& i) { return !i.destroyed && i.started && i.component->isActiveAndEnabled(); }

void MakeOne(bool byTest);

// Everything the current pass of `step` skipped up to `upTo` (exclusive) could not run.
void CheckSkipped(Step step, int upTo) {
    World& w = *g_world;
    if (w.passOf[step] != w.epoch) {
        w.passOf[step] = w.epoch;
        w.last[step] = -1;
    }
    for (int j = w.last[step] + 1; j < upTo; ++j) {
        const Info& i = w.info[size_t(j)];
        if ((i.steps & (1 << step)) && i.born < w.epoch) {
            ASSERT_FALSE(Runnable(i)) << "skipped " << j << " of step " << step;
        }
    }
}

void Meddle() {
    World& w = *g_world;
    auto pick = [&](size_t n) { return size_t(w.rng() % n); };
    const int roll = int(w.rng() % 100);
    if (roll < 10) {
        GameObject* go = w.objects[pick(w.objects.size())].get();
        if (go && !go->destroyed()) go->SetActive(!go->activeSelf());
    } else if (roll < 20) {
        Info& i = w.info[pick(w.info.size())];
        if (!i.destroyed) i.component->SetEnabled(!i.component->enabled());
    } else if (roll < 25) {
        MakeOne(false);
    } else if (roll < 27) {
        GameObject* go = w.objects[pick(w.objects.size())].get();
        if (go) Engine::Get().Destroy(go);
    } else if (roll < 29) {
        Info& i = w.info[pick(w.info.size())];
        if (!i.destroyed) Engine::Get().Destroy(i.component);
    }
}

struct Probe : Component {
    int id = -1;
    void Start() override { g_world->info[size_t(id)].started = true; }
    // Also those never woken, which hear no destroy callback.
    ~Probe() override {
        if (g_world && id >= 0) g_world->info[size_t(id)].destroyed = true;
    }
    void Visit(Step step) {
        World& w = *g_world;
        ++w.calls;
        CheckSkipped(step, id);
        const Info& me = w.info[size_t(id)];
        ASSERT_GT(id, w.last[step]) << "out of creation order";
        ASSERT_LT(me.born, w.epoch) << "made during its own pass";
        ASSERT_TRUE(Runnable(me));
        w.last[step] = id;
        Meddle();
    }
};
struct UpdateProbe : Probe {
    void Update() override { Visit(kUpdate); }
};
struct LateProbe : Probe {
    void LateUpdate() override { Visit(kLate); }
};
struct FixedGuiProbe : Probe {
    void FixedUpdate() override { Visit(kFixed); }
    void OnGUI() override { Visit(kGui); }
};
struct AllProbe : Probe {
    void FixedUpdate() override { Visit(kFixed); }
    void Update() override { Visit(kUpdate); }
    void LateUpdate() override { Visit(kLate); }
    void OnGUI() override { Visit(kGui); }
};
struct QuietProbe : Probe {};

template <class T>
void Add(GameObject* go, uint8_t steps) {
    World& w = *g_world;
    const int id = int(w.info.size());
    w.info.push_back({nullptr, steps, false, false, w.epoch});
    T* c = go->AddComponent<T>();
    w.info[size_t(id)].component = c;
    c->id = id;
}

void MakeOne(bool byTest) {
    World& w = *g_world;
    GameObject* go = GameObject::Create("probe");
    if (!w.objects.empty() && w.rng() % 3 == 0)
        if (GameObject* parent = w.objects[w.rng() % w.objects.size()].get(); parent && !parent->destroyed())
            go->transform()->SetParent(parent->transform(), false);
    if (w.rng() % 5 == 0) go->SetActive(false);
    w.objects.emplace_back(go);
    const int components = 1 + int(w.rng() % (byTest ? 3 : 2));
    for (int k = 0; k < components; ++k) {
        switch (w.rng() % 5) {
            case 0: Add<UpdateProbe>(go, 1 << kUpdate); break;
            case 1: Add<LateProbe>(go, 1 << kLate); break;
            case 2: Add<FixedGuiProbe>(go, (1 << kFixed) | (1 << kGui)); break;
            case 3: Add<AllProbe>(go, 0xF); break;
            default: Add<QuietProbe>(go, 0); break;
        }
    }
}

// Ends a pass of `step`: nothing after its last call could run.
void EndPass(Step step) {
    CheckSkipped(step, int(g_world->info.size()));
    ++g_world->epoch;
}

struct PassEnds final : System {
    void OnFixedStep(float) override { EndPass(kFixed); }
    void OnFrameStep(float) override { EndPass(kUpdate); }
    void OnLateFrame() override { EndPass(kLate); }
};

// The runs' frame lengths: none, one or several fixed steps a frame.
constexpr float kFrameLengths[] = {0.016f, 0.02f, 0.045f, 0.005f};

class StepListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Runtime::Reset();
        Log::SetConsole(false);
        Time::fixedDeltaTime() = 0.02f;
    }
    void TearDown() override {
        Engine::Get().Reset();
        engine::Runtime::Reset();
        g_world = nullptr;
    }
};

TEST_F(StepListsTest, APassReachesWhatCanRunWhenItGetsThereWhateverTheCallbacksChange) {
    int calls = 0;
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(seed);
        World world;
        world.rng.seed(seed);
        g_world = &world;
        PassEnds ends;
        Engine::Get().AddSystem(&ends);
        for (int i = 0; i < 12; ++i) MakeOne(true);
        for (int frame = 0; frame < 60 && !HasFatalFailure(); ++frame) {
            for (int i = 0; i < 3; ++i) Meddle();  // between frames too
            ++world.epoch;
            Engine::Get().Step(kFrameLengths[world.rng() % std::size(kFrameLengths)]);
            EndPass(kGui);
        }
        calls += world.calls;
        Engine::Get().RemoveSystem(&ends);
        Engine::Get().Reset();
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(calls, 150 * 60 * 4) << "the runs call enough to mean something";
}

// The systems' frame hooks: each pass calls, in their order, the systems that
// use the hook, the same as a walk over them by index, while the hooks add and
// remove systems (themselves, ones passed, ones ahead). Systems that don't
// override a hook are called once, by the walk's rules, then never again.
struct HookRun;
HookRun* g_hooks = nullptr;

struct HookSystem : System {
    int id = 0;
    bool framesOnly = false;  // overrides OnFrameStep alone
    void Heard(int hook);
};
struct AllHooks final : HookSystem {
    void OnFixedStep(float) override { Heard(0); }
    void OnFrameStep(float) override { Heard(1); }
    void OnLateFrame() override { Heard(2); }
};
struct FrameHook final : HookSystem {
    FrameHook() { framesOnly = true; }
    void OnFrameStep(float) override { Heard(1); }
};

struct HookRun {
    std::mt19937 rng;
    std::vector<std::unique_ptr<HookSystem>> pool;
    std::vector<HookSystem*> order;       // the engine's systems, mirrored
    int hook = -1;                        // the pass under way
    long prev = -1;                       // the walk's place in `order`
    int calls = 0;

    bool Uses(const HookSystem* s, int h) const { return !s->framesOnly || h == 1; }
    // The walk's next call that can be seen: it goes by index, past the hook's non-users.
    long Next() {
        for (long j = prev + 1; j < long(order.size()); ++j) {
            HookSystem* s = order[size_t(j)];
            if (Uses(s, hook)) return j;
            prev = j;
        }
        return -1;
    }
    void Open(int h) {
        Close();
        hook = h;
        prev = -1;
    }
    void Close() {
        if (hook >= 0) {
            EXPECT_EQ(Next(), -1) << "the pass of hook " << hook << " stopped early";
        }
        hook = -1;
    }
    void Change() {
        const int roll = int(rng() % 100);
        if (roll < 30) {
            HookSystem* s = pool[rng() % pool.size()].get();
            if (std::find(order.begin(), order.end(), s) == order.end()) {
                order.push_back(s);
                Engine::Get().AddSystem(s);
            }
        } else if (roll < 55 && !order.empty()) {
            const size_t at = rng() % order.size();
            HookSystem* s = order[at];
            order.erase(order.begin() + long(at));
            Engine::Get().RemoveSystem(s);
        }
    }
};

void HookSystem::Heard(int hook) {
    HookRun& r = *g_hooks;
    ++r.calls;
    ASSERT_EQ(hook, r.hook) << "a hook outside its pass";
    const long next = r.Next();
    ASSERT_GE(next, 0) << "system " << id << " called after the pass's end";
    ASSERT_EQ(r.order[size_t(next)], this) << "hook " << hook << " reached system " << id << " out of turn";
    r.prev = next;
    r.Change();
}

// Opens each system pass: the only component's callbacks run just before them.
struct HookPasses : Component {
    void FixedUpdate() override { g_hooks->Open(0); }
    void Update() override { g_hooks->Open(1); }
    void LateUpdate() override { g_hooks->Open(2); }
    void OnGUI() override { g_hooks->Close(); }
};

TEST_F(StepListsTest, SystemHooksGoInOrderToTheirUsersWhileHooksAddAndRemoveSystems) {
    int calls = 0;
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(seed);
        HookRun run;
        run.rng.seed(seed);
        g_hooks = &run;
        for (int i = 0; i < 8; ++i) {
            std::unique_ptr<HookSystem> s;
            if (run.rng() % 3 == 0) s = std::make_unique<FrameHook>();
            else s = std::make_unique<AllHooks>();
            s->id = i;
            run.pool.push_back(std::move(s));
        }
        for (int i = 0; i < 5; ++i) run.Change();
        GameObject::Create("passes")->AddComponent<HookPasses>();
        for (int frame = 0; frame < 60 && !HasFatalFailure(); ++frame) {
            for (int i = 0; i < 2; ++i) run.Change();  // between frames too
            Engine::Get().Step(kFrameLengths[run.rng() % std::size(kFrameLengths)]);
        }
        calls += run.calls;
        for (HookSystem* s : run.order) Engine::Get().RemoveSystem(s);
        Engine::Get().Reset();
        g_hooks = nullptr;
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(calls, 150 * 60 * 2) << "the runs call enough to mean something";
}

}  // namespace
