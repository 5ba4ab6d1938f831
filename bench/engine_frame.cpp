// A frame of a scene with 1,000 objects, each with one per-frame component.
#include <benchmark/benchmark.h>

#include "bench/bench_main.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace {

// Times Engine::Step over objects that each turn their transform in Update, so a frame costs one
// virtual call and one rotation write per object. The scene callback creates them when the scene
// loads, and ten untimed steps come before the measured ones.
struct Spinner : engine::Component {
    float angle = 0;
    void Update() override {
        // At 1/60 s this adds 1.5 degrees a frame.
        angle += 90.f * engine::Time::deltaTime();
        transform()->SetLocalRotation(angle);
    }
};

void BM_EmptySceneFrame1000(benchmark::State& state) {
    engine::Log::SetConsole(false);
    auto& eng = engine::Engine::Get();
    eng.Reset();
    eng.RegisterScene("Bench", [] {
        for (int i = 0; i < 1000; ++i) engine::GameObject::Create("o")->AddComponent<Spinner>();
    });
    eng.LoadSceneNow("Bench");
    for (int i = 0; i < 10; ++i) eng.Step(1.f / 60.f);
    for (auto _ : state) eng.Step(1.f / 60.f);
    state.counters["objects"] = double(eng.ObjectCount());
    eng.Reset();
}
BENCHMARK(BM_EmptySceneFrame1000)->Unit(benchmark::kMicrosecond);

}  // namespace

SKYBOUNCE_BENCHMARK_MAIN();
