// 64,000 concurrent float tweens: starting them and one frame of updates,
// side by side with tweeny driving the same 64,000 floats.
#include <benchmark/benchmark.h>

#include <vector>

#include <tweeny/tweeny.h>

#include "bench/bench_main.h"
#include "alloc_counter.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/tween.h"

namespace {

using namespace engine;

constexpr int kTweens = 64000;
// Tween i belongs to target i % 64, so each target carries 1,000 tweens; tween 130, for example,
// goes to target 2.
constexpr int kTargets = 64;
constexpr float kFrame = 1.f / 60.f;
// Long enough that no tween ends while measured.
constexpr float kDuration = 100000.f;

// Owns the floats that the engine tweens write to. Each setter keeps a raw pointer into values, so
// the vector must not be resized while tweens exist.
struct Fixture {
    std::vector<float> values = std::vector<float>(kTweens, 0.f);
    std::vector<GameObject*> targets;

    Fixture() {
        Log::SetConsole(false);
        Engine::Get().Reset();
        for (int i = 0; i < kTargets; ++i) targets.push_back(GameObject::Create("target"));
        Tween::Reserve(kTweens);
    }
    ~Fixture() {
        // Tweens go first: their closures point into values, which is freed once this destructor
        // body ends.
        Tween::KillAll();
        Engine::Get().Reset();
    }
    void StartAll() {
        for (int i = 0; i < kTweens; ++i) {
            // The closures capture this pointer by value, so they outlive the loop iteration that
            // made them.
            float* v = &values[size_t(i)];
            Tween::Float(
                targets[size_t(i % kTargets)], [v] { return *v; }, [v](float x) { *v = x; }, 1.f, kDuration);
        }
    }
};

void BM_EngineTweenStart64k(benchmark::State& state) {
    Fixture f;
    f.StartAll();  // warm: records and lists exist
    Tween::KillAll();
    Engine::Get().Step(kFrame);
    size_t allocations = 0;
    for (auto _ : state) {
        // The count is read on both sides of StartAll alone, which leaves allocations made by the
        // cleanup below out of the total.
        size_t before = g_allocations;
        f.StartAll();
        allocations += g_allocations - before;
        state.PauseTiming();
        // Cleared with the clock stopped, so that each iteration starts 64,000 tweens from none
        // and they don't pile up to 128,000 on the second pass.
        Tween::KillAll();
        Engine::Get().Step(kFrame);
        state.ResumeTiming();
    }
    state.counters["allocs_per_start"] = double(allocations) / double(state.iterations() * kTweens);
    state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_EngineTweenStart64k)->Unit(benchmark::kMillisecond);

void BM_EngineTweenUpdate64k(benchmark::State& state) {
    Fixture f;
    f.StartAll();
    // The first frame after starting is run ahead of the count, so one-time work in it isn't
    // charged to the steady state.
    Engine::Get().Step(kFrame);
    size_t before = g_allocations;
    for (auto _ : state) Engine::Get().Step(kFrame);
    state.counters["allocs_per_frame"] = double(g_allocations - before) / double(state.iterations());
    // Reads 64,000 as long as no tween has ended; at 1/60 a frame, a duration of 100,000 lasts
    // about 6,000,000 frames.
    state.counters["tweens"] = Tween::ActiveCount();
    benchmark::DoNotOptimize(f.values.data());
    state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_EngineTweenUpdate64k)->Unit(benchmark::kMicrosecond);

// The frame without tweens, to read the update above net of the engine's own step.
void BM_EngineEmptyFrame(benchmark::State& state) {
    // The same fixture as the update benchmark, with its targets and reserved tweens, so that the
    // two differ only in the running tweens.
    Fixture f;
    for (auto _ : state) Engine::Get().Step(kFrame);
}
BENCHMARK(BM_EngineEmptyFrame)->Unit(benchmark::kMicrosecond);

std::vector<tweeny::tween<float>> TweenyStartAll() {
    std::vector<tweeny::tween<float>> tweens;
    tweens.reserve(kTweens);
    for (int i = 0; i < kTweens; ++i)
        tweens.push_back(tweeny::from(0.f).to(1.f).during(int(kDuration * 1000)).via(tweeny::easing::quadraticOut));
    return tweens;
}

void BM_TweenyStart64k(benchmark::State& state) {
    size_t allocations = 0;
    for (auto _ : state) {
        size_t before = g_allocations;
        // The vector is built afresh each time, so its single reserved buffer is part of both the
        // time and the allocation count.
        auto tweens = TweenyStartAll();
        allocations += g_allocations - before;
        benchmark::DoNotOptimize(tweens.data());
        state.PauseTiming();
        // Destroys the tweens off the clock; the emptied buffer itself is released when the
        // iteration's scope ends.
        tweens.clear();
        state.ResumeTiming();
    }
    state.counters["allocs_per_start"] = double(allocations) / double(state.iterations() * kTweens);
    state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_TweenyStart64k)->Unit(benchmark::kMillisecond);

void BM_TweenyUpdate64k(benchmark::State& state) {
    std::vector<float> values(kTweens, 0.f);
    auto tweens = TweenyStartAll();
    // Tweeny steps by whole units, so 16.67 is cut to 16 a frame; the 100,000,000 unit duration
    // then lasts 6,250,000 steps.
    const int dt = int(kFrame * 1000);
    for (auto _ : state) {
        for (size_t i = 0; i < tweens.size(); ++i) values[i] = tweens[i].step(dt);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_TweenyUpdate64k)->Unit(benchmark::kMicrosecond);

}  // namespace

SKYBOUNCE_BENCHMARK_MAIN();
