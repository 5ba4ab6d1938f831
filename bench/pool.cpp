// Taking objects from a pool and returning them while it has free objects.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_main.h"
#include "alloc_counter.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/pool.h"

namespace {

using namespace engine;

constexpr int kPoolId = 1;

// A pooled platform: a couple of components with enable and disable steps.
struct Bounces : Component {
    int bounces = 0;
    void OnEnable() override { bounces = 0; }
};
struct Marker : Component {
    bool visible = false;
    void OnEnable() override { visible = true; }
    void OnDisable() override { visible = false; }
};

Template PlatformTemplate() {
    return {"platform", [] {
                GameObject* go = GameObject::Create("platform");
                go->AddComponent<Bounces>();
                go->AddComponent<Marker>();
                return go;
            }};
}

// Takes `batch` objects at positions, then returns them all.
void BM_PoolTakeReturn(benchmark::State& state) {
    const int batch = int(state.range(0));
    Log::SetConsole(false);
    Engine::Get().Reset();
    Pools::Clear();
    Pools::Register(kPoolId, PlatformTemplate(), batch);
    std::vector<GameObject*> taken;
    taken.reserve(size_t(batch));
    // Warm: every object has run its creation and start steps once.
    for (int i = 0; i < batch; ++i) taken.push_back(Pools::Take(kPoolId, {0, float(i), 0}));
    Engine::Get().Step(1.f / 60.f);
    for (GameObject* go : taken) Pools::Return(go);

    size_t before = g_allocations;
    for (auto _ : state) {
        taken.clear();
        for (int i = 0; i < batch; ++i) taken.push_back(Pools::Take(kPoolId, {1, float(i), 0}));
        for (GameObject* go : taken) Pools::Return(go);
        benchmark::DoNotOptimize(taken.data());
    }
    state.counters["allocs_per_take"] =
        double(g_allocations - before) / double(state.iterations() * uint64_t(batch));
    state.counters["pool_size"] = Pools::Count(kPoolId);
    state.SetItemsProcessed(state.iterations() * batch);
    Engine::Get().Reset();
    Pools::Clear();
}
BENCHMARK(BM_PoolTakeReturn)->Arg(1)->Arg(64)->Unit(benchmark::kNanosecond);

}  // namespace

SKYBOUNCE_BENCHMARK_MAIN();
