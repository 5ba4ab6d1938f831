// Latency of the preference store: sets and reads on a file in a temporary
// directory, and beside them the same statements on bare SQLite with the same
// settings (write-ahead log, synchronous=NORMAL, the same table), so that the
// gap is what the store adds. Reports the median, 99th percentile and worst
// single call, and how often SQLite allocates per call. Add is a counter raised
// in one transaction (the diamonds); ReadFour the four values an analytics
// event reports, one by one and in one shared read. Sync is the full sync the
// app does at a pause and a quit, after one write; SyncInBackground the one of
// a scene load, handed to the store's worker. sqlite_allocs counts what
// reaches the heap beneath the store's block memory (which the bare
// connection shares: it is one process).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/prefs/preference_store.h"
#include "app/app_state.h"
#include "game/GameState.h"
#include "kit/core/GameRuntime.h"
#include "platform/runtime/runtime.h"

namespace {

using Clock = std::chrono::steady_clock;

// SQLite's own allocator table, filled in by CountSqliteAllocations. The counting hooks forward to
// it, so memory still comes from and returns to the same allocator.
sqlite3_mem_methods g_system;
// Runs up for the whole process and is not reset between benchmarks, so Measure works with the
// difference across its loop.
long g_allocations = 0;

void* CountedMalloc(int n) {
    ++g_allocations;
    return g_system.xMalloc(n);
}
// A resize counts as one allocation, even if the block could grow where it stands.
void* CountedRealloc(void* p, int n) {
    ++g_allocations;
    return g_system.xRealloc(p, n);
}

// The order matters: the current methods are fetched first, because the wrappers call through
// them. Only malloc and realloc are replaced in the copy; free, size and the rest stay SQLite's.
// The local table may go out of scope, since SQLite keeps its own copy. sqlite3_config is refused
// once the library is initialised.
void CountSqliteAllocations() {
    sqlite3_config(SQLITE_CONFIG_GETMALLOC, &g_system);
    sqlite3_mem_methods counted = g_system;
    counted.xMalloc = CountedMalloc;
    counted.xRealloc = CountedRealloc;
    sqlite3_config(SQLITE_CONFIG_MALLOC, &counted);
}

// A store in a fresh directory, holding 203 keys before timing starts: 200 fillers and the three
// that the benchmarks read or overwrite.
struct TempStore {
    std::filesystem::path dir;
    engine::PreferenceStore store;
    TempStore() {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char templ[] = "/tmp/prefs-bench-XXXXXX";
        dir = mkdtemp(templ);
        store.Open(dir.string());
        for (int i = 0; i < 200; ++i) store.SetInt("filler" + std::to_string(i), i);
        store.SetInt("BestLevel", 7);
        store.SetFloat("BestDistance", 123.5f);
        store.SetString("name", "player one");
    }
    ~TempStore() {
        // Closed before its directory is deleted, so the store does not have its files removed
        // while open.
        store.Close();
        std::filesystem::remove_all(dir);
    }
};

// Times each call of `op` and reports median and max in microseconds.
template <class Op>
void Measure(benchmark::State& state, Op op) {
    std::vector<double> samples;
    // Room for 65,536 samples, above the largest iteration count passed through here (50,000), so
    // the vector does not regrow during the loop.
    samples.reserve(1 << 16);
    const long allocationsBefore = g_allocations;
    for (auto _ : state) {
        auto start = Clock::now();
        op();
        // The second clock reading is taken before push_back runs, so storing the sample is not
        // part of it. The benchmark's own time does include both.
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    state.counters["sqlite_allocs"] =
        static_cast<double>(g_allocations - allocationsBefore) / static_cast<double>(samples.size());
    std::sort(samples.begin(), samples.end());
    // Needs at least one sample. With 5,000 sorted samples the median is index 2500, the 99th
    // percentile index 4950 and the maximum index 4999.
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[samples.size() * 99 / 100];
    state.counters["max_us"] = samples.back();
}

// Each write is committed before it returns; Sync puts it on the disk.
template <class Write>
void BM_Set(benchmark::State& state, Write write) {
    TempStore t;
    int i = 0;
    // The counter is raised before each write, so the first call gets 1 and no two calls get the
    // same number.
    Measure(state, [&] { write(t.store, ++i); });
}
BENCHMARK_CAPTURE(BM_Set, Int, [](engine::PreferenceStore& s, int i) { s.SetInt("Diamonds", i); })
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Set, Float, [](engine::PreferenceStore& s, int i) { s.SetFloat("BestDistance", 0.5f * i); })
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond);
// Odd calls write "one" and even calls "two", so each write changes the stored text, starting from
// "player one".
BENCHMARK_CAPTURE(BM_Set, String, [](engine::PreferenceStore& s, int i) { s.SetString("name", i % 2 ? "one" : "two"); })
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond);

void BM_Add(benchmark::State& state) {
    TempStore t;
    Measure(state, [&] { benchmark::DoNotOptimize(t.store.AddInt("Diamonds", 1)); });
}
BENCHMARK(BM_Add)->Iterations(5000)->Unit(benchmark::kMicrosecond);

template <class Read>
void BM_ReadFour(benchmark::State& state, Read read) {
    // TempStore already holds BestLevel and BestDistance; the two sets below complete the four
    // keys, so no read is a miss.
    TempStore t;
    t.store.SetInt("GameLaunchCount", 3);
    t.store.SetInt("Diamonds", 40);
    Measure(state, [&] { benchmark::DoNotOptimize(read(t.store)); });
}
int ReadFour(const engine::PreferenceStore& s) {
    // The float is cut to an int before adding: with the seeded values, 3 + 123 + 7 + 40 = 173.
    return s.GetInt("GameLaunchCount") + int(s.GetFloat("BestDistance")) + s.GetInt("BestLevel") + s.GetInt("Diamonds");
}
BENCHMARK_CAPTURE(BM_ReadFour, OneByOne, [](const engine::PreferenceStore& s) { return ReadFour(s); })
    ->Iterations(20000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReadFour, Together, [](const engine::PreferenceStore& s) {
    // It must have a name: an unnamed temporary would end at the semicolon, before the reads. This
    // one lives until the return value is computed, and its setup and end are part of the measured
    // time.
    const engine::PreferenceStore::ReadTogether reads(s);
    return ReadFour(s);
})->Iterations(20000)->Unit(benchmark::kMicrosecond);

// Times `sync` after each write, `prepare` (untimed) first; median and worst.
template <class Prepare, class Sync>
void TimeSyncs(benchmark::State& state, Prepare prepare, Sync sync) {
    TempStore t;
    int i = 0;
    std::vector<double> samples;
    samples.reserve(1 << 12);
    for (auto _ : state) {
        state.PauseTiming();
        prepare(t.store);
        t.store.SetInt("Diamonds", ++i);
        state.ResumeTiming();
        auto start = Clock::now();
        sync(t.store);
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(samples.begin(), samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["max_us"] = samples.back();
}

void BM_Sync(benchmark::State& state) {
    TimeSyncs(state, [](auto&) {}, [](auto& store) { store.Sync(); });
}
BENCHMARK(BM_Sync)->Iterations(200)->Unit(benchmark::kMicrosecond);

// The same sync asked of the store's worker, as at a scene load: what the
// calling thread spends on it (the worker's own time is not counted).
void BM_SyncInBackground(benchmark::State& state) {
    TimeSyncs(state, [](auto& store) { store.FinishBackgroundSync(); }, [](auto& store) { store.SyncInBackground(); });
}
BENCHMARK(BM_SyncInBackground)->Iterations(200)->Unit(benchmark::kMicrosecond);

// The peer: the store's table and statements on a bare connection.
struct RawStore {
    std::filesystem::path dir;
    sqlite3* db = nullptr;
    sqlite3_stmt* set = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* beginWrite = nullptr;
    sqlite3_stmt* commit = nullptr;
    RawStore() {
        char templ[] = "/tmp/prefs-bench-raw-XXXXXX";
        dir = mkdtemp(templ);
        sqlite3_open_v2((dir / "raw.sqlite").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL"
                     " CHECK(type = 0 OR type = 1 OR type = 2),"
                     " value) WITHOUT ROWID",
                     nullptr, nullptr, nullptr);
        // Checkpoints start once the log reaches 8192 pages instead of SQLite's default 1000, so
        // fewer commits pay for one.
        sqlite3_wal_autocheckpoint(db, 8192);
        // Prepared only now because the table must exist for the statement to compile.
        sqlite3_prepare_v3(db, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)", -1,
                           SQLITE_PREPARE_PERSISTENT, &set, nullptr);
        sqlite3_prepare_v3(db, "SELECT type, value FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &get,
                           nullptr);
        beginWrite = Prepare("BEGIN IMMEDIATE");
        commit = Prepare("COMMIT");
        for (int i = 0; i < 200; ++i) SetInt(("filler" + std::to_string(i)).c_str(), i);
        SetInt("BestLevel", 7);
    }
    ~RawStore() {
        // Statements go before the connection; one left unfinalized would keep it alive after
        // sqlite3_close_v2.
        for (sqlite3_stmt* s : {set, get, beginWrite, commit}) sqlite3_finalize(s);
        sqlite3_close_v2(db);
        std::filesystem::remove_all(dir);
    }
    void SetInt(const char* key, int value) {
        // SQLITE_STATIC makes no copy, so key must stay valid until the step is done. The
        // temporary strings passed by the constructor live until the call returns.
        sqlite3_bind_text(set, 1, key, -1, SQLITE_STATIC);
        sqlite3_bind_int(set, 2, 0);
        sqlite3_bind_int(set, 3, value);
        // Outside a transaction this step commits by itself; within AddInt it waits for COMMIT.
        sqlite3_step(set);
        sqlite3_reset(set);
    }
    int GetInt(const char* key) {
        sqlite3_bind_text(get, 1, key, -1, SQLITE_STATIC);
        // A missing key or a row whose type is not 0 (the integer tag SetInt writes) gives 0.
        int v = sqlite3_step(get) == SQLITE_ROW && sqlite3_column_int(get, 0) == 0 ? sqlite3_column_int(get, 1) : 0;
        // The columns are read before this. The reset ends the read and lets the key be bound
        // again.
        sqlite3_reset(get);
        return v;
    }
    // As the store raises a counter: read and write under the write lock.
    int AddInt(const char* key, int delta) {
        // BEGIN IMMEDIATE takes the write lock before the read, so no other writer can change the
        // value in between. An absent key counts from 0, so adding 1 first stores 1.
        Run(beginWrite);
        const int v = GetInt(key) + delta;
        SetInt(key, v);
        Run(commit);
        return v;
    }
    static void Run(sqlite3_stmt* s) {
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        return s;
    }
};

void BM_RawSetInt(benchmark::State& state) {
    RawStore raw;
    int i = 0;
    Measure(state, [&] { raw.SetInt("Diamonds", ++i); });
}
BENCHMARK(BM_RawSetInt)->Iterations(5000)->Unit(benchmark::kMicrosecond);

void BM_RawAddInt(benchmark::State& state) {
    RawStore raw;
    Measure(state, [&] { benchmark::DoNotOptimize(raw.AddInt("Diamonds", 1)); });
}
BENCHMARK(BM_RawAddInt)->Iterations(5000)->Unit(benchmark::kMicrosecond);

// Reads the same key as the store's Int case of BM_Get, from a table of 201 rows.
void BM_RawGetInt(benchmark::State& state) {
    RawStore raw;
    Measure(state, [&] { benchmark::DoNotOptimize(raw.GetInt("BestLevel")); });
}
BENCHMARK(BM_RawGetInt)->Iterations(50000)->Unit(benchmark::kMicrosecond);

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
// The key is never stored, so this times a lookup that finds nothing.
BENCHMARK_CAPTURE(BM_Get, MissingKey, [](const engine::PreferenceStore& s) { return s.HasKey("missing"); })
    ->Iterations(50000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    CountSqliteAllocations();  // before anything opens SQLite (the runtime's store does)
    engine::Runtime runtime;
    skybounce::GameRuntime game{skybounce::MakeGameState, skybounce::MakeAppState};
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
