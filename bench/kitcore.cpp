// The kit's per-frame paths: a registered service's Instance and the
// main-thread queue's drain, empty and with work from another thread.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "bench/bench_main.h"
#include "alloc_counter.h"
#include "kit/core/DoOnMainThread.h"
#include "kit/core/KitTemplates.h"
#include "kit/core/Managers.h"
#include "kit/core/SplashScreenManager.h"
#include "kit/core/StorageManager.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/prefs/preference_store.h"

namespace {

using namespace PelmoraSDKSlim;

// Builds the kit in a one-scene engine and times two things on it: looking up a registered service
// and draining the main-thread queue. StartKit must run first in each benchmark, since the
// Instance results are used without a null check. It opens the preferences in memory and registers
// the templates before the scene callback creates the kit's objects, then steps one frame. Each
// benchmark resets the engine at its end.
void StartKit() {
    engine::Log::SetConsole(false);
    engine::Engine::Get().Reset();
    engine::Prefs().OpenInMemory();
    RegisterKitTemplates();
    engine::Engine::Get().RegisterScene("Bench", [] { CreateKitObjects(); });
    engine::Engine::Get().LoadSceneNow("Bench");
    engine::Engine::Get().Step(1.f / 60.f);
}

void BM_RegisteredInstance(benchmark::State& state) {
    StartKit();
    const std::size_t before = g_allocations;
    for (auto _ : state) {
        // DoNotOptimize makes the compiler produce the value, so the lookup is not dropped as
        // unused.
        benchmark::DoNotOptimize(Managers::Instance()->Storage.get());
        benchmark::DoNotOptimize(SplashScreenManager::Instance()->IsFinished);
    }
    // A total over all iterations, not a rate, so even a single allocation shows.
    state.counters["allocs"] = double(g_allocations - before);
    engine::Engine::Get().Reset();
}
BENCHMARK(BM_RegisteredInstance);

void BM_HandleTasksEmpty(benchmark::State& state) {
    StartKit();
    // Fetched once outside the loop, so that the lookup is not part of the drain's time.
    DoOnMainThread* queue = DoOnMainThread::Instance();
    const std::size_t before = g_allocations;
    for (auto _ : state) queue->HandleTasks();
    state.counters["allocs"] = double(g_allocations - before);
    engine::Engine::Get().Reset();
}
BENCHMARK(BM_HandleTasksEmpty);

// 100 tasks queued by a worker thread, drained on this one: only the drain
// is timed, not the worker's start, queueing or join.
void BM_HandleTasksFromWorker(benchmark::State& state) {
    StartKit();
    DoOnMainThread* queue = DoOnMainThread::Instance();
    int ran = 0;
    for (auto _ : state) {
        std::thread worker([&ran] {
            for (int i = 0; i < 100; ++i) DoOnMainThread::QueueOnMainThread([&ran] { ++ran; });
        });
        // Joining before the clock starts means all 100 tasks are already queued and no other
        // thread competes for the queue while it drains.
        worker.join();
        const auto t0 = std::chrono::steady_clock::now();
        queue->HandleTasks();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["tasks"] = double(ran);
    // The rate is tasks per second of manual time, and kInvert turns it into seconds per task:
    // 200,000 tasks (2000 iterations of 100) in 0.01 s print as 50n.
    state.counters["ns/task"] = benchmark::Counter(double(ran), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    engine::Engine::Get().Reset();
}
BENCHMARK(BM_HandleTasksFromWorker)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

SKYBOUNCE_BENCHMARK_MAIN();
