// Frames of the whole game as `skybounce --headless --autoplay` plays it
// (every component, physics, tweens, pools, the kit, the journal), once past
// the splash: median and 99th percentile of each frame's wall time, frames a
// second from the thread's processor time over all of them (robust on a busy
// machine), heap allocations (counted at malloc, so
// SQLite's and Box2D's count) in the frames outside scene loads and per load, the frames that
// wrote a preference (how many, their median and their worst wall time; the
// frames that completed a level, which also write, apart, with the run's
// first completion beside the worst of the later ones; and of those frames
// the median time spent inside SQLite, i.e. the store's own share),
// and the physics system's share of the same frames.
//
// Then the same start replayed to the same frame, and from there the physics
// system alone (Physics2D::Simulate) steps the same bodies with the fixed-step
// schedule the game frames had: the ratio of the two (game/physics) is what
// the engine and the game add on top of physics. Left alone, though, the
// bodies soon rest (nothing steers the ball or moves the view), so this
// physics is cheaper than in play; frame/physics is the same ratio against the
// physics system's own time inside the game frames.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "bench/bench_main.h"
#include "actors/Player.h"
#include "bench/malloc_counter.h"
#include "bench/game_app.h"
#include "game/GameController.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/preference_store.h"

namespace {
double g_sqliteNs = 0;  // wall time inside sqlite3_step
}  // namespace

// Every statement of the store (reads, writes, their commits) runs in
// sqlite3_step: this one, which times the library's.
extern "C" int sqlite3_step(sqlite3_stmt* statement) {
    using Step = int (*)(sqlite3_stmt*);
    static const Step step = reinterpret_cast<Step>(dlsym(RTLD_NEXT, "sqlite3_step"));
    static int depth = 0;  // the library's own calls are inside the outer one
    const double t0 = depth == 0 ? bench::NowNs() : 0;
    ++depth;
    const int rc = step(statement);
    if (--depth == 0) g_sqliteNs += bench::NowNs() - t0;
    return rc;
}

namespace {

using bench::Percentile;

constexpr int kWarmFrames = 600;   // past the splash and into the climb
constexpr int kFrames = 20000;     // a little over five and a half minutes of play

double Mean(const std::vector<double>& v) {
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

// Where the ball is, to check that a replay reached the same state.
engine::Vec3 BallPosition() {
    auto* c = skybounce::GameController::instance.get();
    return c && c->thePlayer ? c->thePlayer->transform()->position() : engine::Vec3{};
}

// Out of line, so that callgrind can collect only the measured frames:
// --toggle-collect='*PlayFrame*' (scene loads included; see ReloadFrame).
[[gnu::noinline]] void PlayFrame(bench::GameApp& app) { app.Frame(); }

struct GameRun {
    uint64_t seed = 0;
    double cpuNsPerFrame = 0;
    std::vector<double> frameNs;
    std::vector<int> fixedSteps;
    engine::Vec3 ballAtStart;
};
GameRun g_run;

void BM_GameFrame(benchmark::State& state) {
    const auto seed = uint64_t(state.range(0));
    bench::GameApp app("bench_game_frame");
    if (!app.Start(seed)) {
        state.SkipWithError("the game did not start");
        return;
    }
    for (int i = 0; i < kWarmFrames; ++i) app.Frame();
    g_run = {};
    g_run.seed = seed;
    g_run.ballAtStart = BallPosition();
    g_run.frameNs.reserve(kFrames);
    g_run.fixedSteps.reserve(kFrames);
    std::vector<double> physicsNs;
    physicsNs.reserve(kFrames);
    bench::PhysicsClock clock;
    auto& eng = engine::Engine::Get();
    size_t allocs = 0, loadAllocs = 0, objectsMax = 0;
    // Frames that wrote a preference: those that completed a level apart.
    std::vector<double> writeFrameNs, levelFrameNs, writeSqliteNs, levelSqliteNs;
    for (auto* v : {&writeFrameNs, &levelFrameNs, &writeSqliteNs, &levelSqliteNs}) v->reserve(4096);
    int lastLevel = skybounce::GameController::instance ? skybounce::GameController::instance->level : 0;
    int loadFrames = 0, allocatingFrames = 0;
    const int loads0 = eng.sceneLoads();
    const double cpu0 = bench::ThreadCpuNs();
    for (auto _ : state) {
        const int loads = eng.sceneLoads();
        clock.frameNs = 0;
        clock.frameSteps = 0;
        const size_t a0 = g_allocations;
        const uint64_t w0 = engine::Prefs().writes();
        const double sqlite0 = g_sqliteNs;
        const double t0 = bench::NowNs();
        PlayFrame(app);
        const double t1 = bench::NowNs();
        const size_t a1 = g_allocations;
        if (engine::Prefs().writes() != w0) {
            const auto* c = skybounce::GameController::instance.get();
            const int level = c ? c->level : 0;
            (level != lastLevel ? levelFrameNs : writeFrameNs).push_back(t1 - t0);
            (level != lastLevel ? levelSqliteNs : writeSqliteNs).push_back(g_sqliteNs - sqlite0);
            lastLevel = level;
        }
        if (eng.sceneLoads() != loads) {
            ++loadFrames;
            loadAllocs += a1 - a0;
        } else if (a1 != a0) {
            allocs += a1 - a0;
            ++allocatingFrames;
        }
        g_run.frameNs.push_back(t1 - t0);
        g_run.fixedSteps.push_back(clock.frameSteps);
        physicsNs.push_back(clock.frameNs);
        objectsMax = std::max(objectsMax, eng.ObjectCount());
        state.SetIterationTime((t1 - t0) / 1e9);
    }
    g_run.cpuNsPerFrame = (bench::ThreadCpuNs() - cpu0) / kFrames;
    const double mean = Mean(g_run.frameNs);
    state.counters["cpu_us"] = g_run.cpuNsPerFrame / 1e3;
    state.counters["p50_us"] = Percentile(g_run.frameNs, 0.5) / 1e3;
    state.counters["p99_us"] = Percentile(g_run.frameNs, 0.99) / 1e3;
    state.counters["max_us"] = *std::max_element(g_run.frameNs.begin(), g_run.frameNs.end()) / 1e3;
    state.counters["frames/s"] = 1e9 / g_run.cpuNsPerFrame;
    auto maxUs = [](const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()) / 1e3; };
    state.counters["write_frames"] = double(writeFrameNs.size());
    state.counters["write_p50_us"] = Percentile(writeFrameNs, 0.5) / 1e3;
    state.counters["write_max_us"] = maxUs(writeFrameNs);
    state.counters["level_frames"] = double(levelFrameNs.size());
    state.counters["level_p50_us"] = Percentile(levelFrameNs, 0.5) / 1e3;
    state.counters["level_max_us"] = maxUs(levelFrameNs);
    // The run's first completion runs its code paths for the first time.
    state.counters["level_first_us"] = levelFrameNs.empty() ? 0 : levelFrameNs.front() / 1e3;
    state.counters["level_later_max_us"] =
        levelFrameNs.size() < 2 ? 0 : *std::max_element(levelFrameNs.begin() + 1, levelFrameNs.end()) / 1e3;
    state.counters["write_sqlite_p50_us"] = Percentile(writeSqliteNs, 0.5) / 1e3;
    state.counters["level_sqlite_p50_us"] = Percentile(levelSqliteNs, 0.5) / 1e3;
    state.counters["physics_share"] = Mean(physicsNs) / mean;
    state.counters["frame/physics"] = mean / Mean(physicsNs);
    state.counters["allocs/frame"] = double(allocs) / double(kFrames - loadFrames);
    state.counters["allocations"] = double(allocs);
    state.counters["allocs/load"] = loadFrames ? double(loadAllocs) / loadFrames : 0;
    // Frames that allocate at all: those that make objects from templates or send analytics.
    state.counters["allocating_frames"] = allocatingFrames;
    state.counters["scene_loads"] = eng.sceneLoads() - loads0;
    state.counters["objects_max"] = double(objectsMax);
    state.counters["level"] = skybounce::GameController::instance ? skybounce::GameController::instance->level : 0;
}
BENCHMARK(BM_GameFrame)->Arg(1)->Arg(11)->ArgName("seed")->UseManualTime()->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

// The frame of a restart: the scene "Gameplay" loaded again, as at the end of
// every run, then its first frame. 50 reloads, 120 frames of play apart;
// allocations (at malloc) and processor time per reload frame.
[[gnu::noinline]] void ReloadFrame(bench::GameApp& app) {
    engine::Engine::Get().LoadScene(engine::Engine::Get().ActiveSceneName());
    app.Frame();
}

void BM_SceneReload(benchmark::State& state) {
    bench::GameApp app("bench_game_frame");
    if (!app.Start(11)) {
        state.SkipWithError("the game did not start");
        return;
    }
    for (int i = 0; i < kWarmFrames; ++i) app.Frame();
    std::vector<double> frameNs;
    size_t allocs = 0;
    double cpuNs = 0;
    for (auto _ : state) {
        for (int i = 0; i < 120; ++i) app.Frame();
        const size_t a0 = g_allocations;
        const double c0 = bench::ThreadCpuNs(), t0 = bench::NowNs();
        ReloadFrame(app);
        const double t1 = bench::NowNs(), c1 = bench::ThreadCpuNs();
        allocs += g_allocations - a0;
        cpuNs += c1 - c0;
        frameNs.push_back(t1 - t0);
        state.SetIterationTime((t1 - t0) / 1e9);
    }
    const double n = double(frameNs.size());
    state.counters["allocs/reload"] = double(allocs) / n;
    state.counters["cpu_us"] = cpuNs / n / 1e3;
    state.counters["p50_us"] = Percentile(frameNs, 0.5) / 1e3;
    state.counters["max_us"] = *std::max_element(frameNs.begin(), frameNs.end()) / 1e3;
    state.counters["objects"] = double(engine::Engine::Get().ObjectCount());
}
BENCHMARK(BM_SceneReload)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

void BM_PhysicsOnlyFrame(benchmark::State& state) {
    if (g_run.frameNs.size() != size_t(kFrames)) {
        state.SkipWithError("needs BM_GameFrame first");
        return;
    }
    bench::GameApp app("bench_game_frame");
    if (!app.Start(g_run.seed)) {
        state.SkipWithError("the game did not start");
        return;
    }
    for (int i = 0; i < kWarmFrames; ++i) app.Frame();
    const engine::Vec3 at = BallPosition();
    if (at.x != g_run.ballAtStart.x || at.y != g_run.ballAtStart.y) {
        state.SkipWithError("the replay did not reach the same state");
        return;
    }
    std::vector<double> frameNs;
    frameNs.reserve(kFrames);
    const float fixed = engine::Time::fixedDeltaTime();
    size_t i = 0;
    const double cpu0 = bench::ThreadCpuNs();
    for (auto _ : state) {
        const int steps = g_run.fixedSteps[i++];
        const double t0 = bench::NowNs();
        for (int s = 0; s < steps; ++s) engine::Physics2D::Simulate(fixed);
        const double t1 = bench::NowNs();
        frameNs.push_back(t1 - t0);
        state.SetIterationTime((t1 - t0) / 1e9);
    }
    const double cpuNsPerFrame = (bench::ThreadCpuNs() - cpu0) / kFrames;
    state.counters["cpu_us"] = cpuNsPerFrame / 1e3;
    state.counters["p50_us"] = Percentile(frameNs, 0.5) / 1e3;
    state.counters["p99_us"] = Percentile(frameNs, 0.99) / 1e3;
    state.counters["game/physics"] = g_run.cpuNsPerFrame / cpuNsPerFrame;
    state.counters["game/physics_p50"] = Percentile(g_run.frameNs, 0.5) / Percentile(frameNs, 0.5);
}
BENCHMARK(BM_PhysicsOnlyFrame)->UseManualTime()->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

}  // namespace

SKYBOUNCE_BENCHMARK_MAIN();
