// A frame of the Gameplay scene while the autopilot climbs: the controller,
// camera, generator, ball, platforms, effects and UI, headless. Reports the
// heap allocations per frame once the run is warm (the pools and tweens have
// grown to their working size) next to the time. What still allocates comes
// with events, not frames: a level line or a breaking cracked platform built
// from its template, and the analytics of a completed level.
#include <benchmark/benchmark.h>

#include "bench/bench_main.h"
#include "alloc_counter.h"
#include "game_app.h"
#include "platform/engine/engine.h"

namespace {

void BM_GameplayFrame(benchmark::State& state) {
    bench::GameApp app("bench-gameplay");
    if (!app.Start(uint64_t(state.range(0)))) {
        state.SkipWithError("the game did not start");
        return;
    }
    // Past the splash, into the climb, with every pool and tween record grown.
    for (int i = 0; i < 60 * 30; ++i) app.Frame();
    const size_t before = g_allocations.load();
    for (auto _ : state) app.Frame();
    state.counters["allocs/frame"] =
        benchmark::Counter(double(g_allocations.load() - before) / double(state.iterations()));
    state.counters["objects"] = double(engine::Engine::Get().ObjectCount());
}
BENCHMARK(BM_GameplayFrame)->Arg(1)->Arg(7)->Iterations(3600)->Unit(benchmark::kMicrosecond);

}  // namespace

SKYBOUNCE_BENCHMARK_MAIN();
