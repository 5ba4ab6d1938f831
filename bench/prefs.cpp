// Latency of the preference store: durable sets and reads on a file in a
// temporary directory. Reports the median and the worst single call, and how
// often SQLite allocates per call.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/prefs/preference_store.h"
#include "platform/runtime/runtime.h"

namespace {

using Clock = std::chrono::steady_clock;

sqlite3_mem_methods g_system;
long g_allocations = 0;

void* CountedMalloc(int n) {
    ++g_allocations;
    return g_system.xMalloc(n);
}
void* CountedRealloc(void* p, int n) {
    ++g_allocations;
    return g_system.xRealloc(p, n);
}

void CountSqliteAllocations() {
    sqlite3_config(SQLITE_CONFIG_GETMALLOC, &g_system);
    sqlite3_mem_methods counted = g_system;
    counted.xMalloc = CountedMalloc;
    counted.xRealloc = CountedRealloc;
    sqlite3_config(SQLITE_CONFIG_MALLOC, &counted);
}

struct TempStore {
    std::filesystem::path dir;
    engine::PreferenceStore store;
    TempStore() {
        char templ[] = "/tmp/prefs-bench-XXXXXX";
        dir = mkdtemp(templ);
        store.Open(dir.string());
        for (int i = 0; i < 200; ++i) store.SetInt("filler" + std::to_string(i), i);
        store.SetInt("BestLevel", 7);
        store.SetFloat("BestDistance", 123.5f);
        store.SetString("name", "player one");
    }
    ~TempStore() {
        store.Close();
        std::filesystem::remove_all(dir);
    }
};

// Times each call of `op` and reports median and max in microseconds.
template <class Op>
void Measure(benchmark::State& state, Op op) {
    std::vector<double> samples;
    samples.reserve(1 << 16);
    const long allocationsBefore = g_allocations;
    for (auto _ : state) {
        auto start = Clock::now();
        op();
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    state.counters["sqlite_allocs"] =
        static_cast<double>(g_allocations - allocationsBefore) / static_cast<double>(samples.size());
    std::sort(samples.begin(), samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[samples.size() * 99 / 100];
    state.counters["max_us"] = samples.back();
}

// Each write is committed and synced before it returns.
template <class Write>
void BM_Set(benchmark::State& state, Write write) {
    TempStore t;
    int i = 0;
    Measure(state, [&] { write(t.store, ++i); });
}
BENCHMARK_CAPTURE(BM_Set, Int, [](engine::PreferenceStore& s, int i) { s.SetInt("Diamonds", i); })
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Set, Float, [](engine::PreferenceStore& s, int i) { s.SetFloat("BestDistance", 0.5f * i); })
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Set, String, [](engine::PreferenceStore& s, int i) { s.SetString("name", i % 2 ? "one" : "two"); })
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond);

template <class Read>
void BM_Get(benchmark::State& state, Read read) {
    TempStore t;
    Measure(state, [&] { benchmark::DoNotOptimize(read(t.store)); });
}
BENCHMARK_CAPTURE(BM_Get, Int, [](const engine::PreferenceStore& s) { return s.GetInt("BestLevel"); })
    ->Iterations(50000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Get, Float, [](const engine::PreferenceStore& s) { return s.GetFloat("BestDistance"); })
    ->Iterations(50000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Get, String, [](const engine::PreferenceStore& s) { return s.GetString("name"); })
    ->Iterations(50000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Get, MissingKey, [](const engine::PreferenceStore& s) { return s.HasKey("missing"); })
    ->Iterations(50000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    engine::Runtime runtime;
    CountSqliteAllocations();  // before SQLite initialises
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
