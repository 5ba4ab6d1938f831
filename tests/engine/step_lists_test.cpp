// A pass of a per-frame callback reaches, in creation order, exactly the
// components that can run when the pass gets to them (started, enabled, active,
// made before the pass began), while the callbacks themselves switch objects
// and components on and off, make new ones and destroy others, ahead of the
// pass and behind it. Checked from inside every callback over many seeded runs.
#include <gtest/gtest.h>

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
    constexpr float kLengths[] = {0.016f, 0.02f, 0.045f, 0.005f};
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
            Engine::Get().Step(kLengths[world.rng() % std::size(kLengths)]);
            EndPass(kGui);
        }
        calls += world.calls;
        Engine::Get().RemoveSystem(&ends);
        Engine::Get().Reset();
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(calls, 150 * 60 * 4) << "the runs call enough to mean something";
}

}  // namespace
