// Start-up to the first frame. In process: from a fresh engine to the end of
// the first frame, as the headless runner sets the game up (first launch on a
// fresh install). As a process, `skybounce --frames 1` on a fresh install and
// on a later launch: windowed (when a display is there: run under xvfb-run -s
// "-screen 0 1200x2000x24") to its first frame on screen (the windowed
// summary's "firstPresentMs", from the process's start), not to its exit;
// headless, where nothing is presented, from the launch to its exit. The
// launch to exit is reported beside both. Medians over the iterations, wall
// time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/bench_main.h"
#include "bench/game_app.h"

extern char** environ;

namespace {

// Times `run` once an iteration (`after` untimed); stops at its first failure.
template <class Run, class After>
void TimeEach(benchmark::State& state, Run&& run, After&& after, const char* failure) {
    std::vector<double> ms;
    for (auto _ : state) {
        const double t0 = bench::NowNs();
        const bool ok = run();
        const double t1 = bench::NowNs();
        if (!ok) {
            state.SkipWithError(failure);
            return;
        }
        ms.push_back((t1 - t0) / 1e6);
        state.SetIterationTime((t1 - t0) / 1e9);
        after();
    }
    state.counters["p50_ms"] = bench::Percentile(ms, 0.5);
    state.counters["max_ms"] = bench::Percentile(ms, 1);
}

void BM_FirstFrameInProcess(benchmark::State& state) {
    bench::GameApp app("bench_startup");
    TimeEach(
        state,
        [&] {
            if (!app.Start(1)) return false;
            app.Frame();
            return true;
        },
        [&] { app.Stop(); }, "the game did not start");
}
BENCHMARK(BM_FirstFrameInProcess)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// One run of the binary with its output dropped; false when it failed.
bool RunGame(std::vector<std::string> args) {
    args.insert(args.begin(), SKYBOUNCE_BINARY);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &io, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&io);
    if (rc != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double ClockSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// range(0): 1 for windowed; range(1): 1 for a later launch on the same data.
void BM_LaunchToFirstFrame(benchmark::State& state) {
    const bool windowed = state.range(0) == 1, again = state.range(1) == 1;
    if (windowed && !std::getenv("DISPLAY")) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    const auto base = std::filesystem::temp_directory_path() / ("bench_startup_run-" + std::to_string(::getpid()));
    const auto dir = base / "data", summary = base / "summary.json";
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    std::vector<std::string> args = {"--frames", "1", "--data-dir", dir.string(), "--summary", summary.string()};
    if (!windowed) args.insert(args.begin(), "--headless");
    if (again && !RunGame(args)) {
        state.SkipWithError("the game failed");
        return;
    }
    std::vector<double> firstMs, exitMs;
    for (auto _ : state) {
        if (!again) std::filesystem::remove_all(dir);  // a first launch finds no data directory
        std::filesystem::remove(summary);
        const double t0 = ClockSeconds();
        const bool ok = RunGame(args);
        const double t1 = ClockSeconds();
        std::ifstream in(summary);
        const nlohmann::json s = nlohmann::json::parse(in, nullptr, false);
        double shown = t1;
        if (windowed)
            shown = s.is_object() && s.contains("windowed") ? t0 + s["windowed"].value("firstPresentMs", -1.0) / 1e3 : t0 - 1;
        if (!ok || shown < t0 || shown > t1) {
            state.SkipWithError("the game failed or reported no first frame");
            break;
        }
        firstMs.push_back((shown - t0) * 1e3);
        exitMs.push_back((t1 - t0) * 1e3);
        state.SetIterationTime(shown - t0);
    }
    if (!firstMs.empty()) {
        if (windowed) {
            state.counters["first_frame_p50_ms"] = bench::Percentile(firstMs, 0.5);
            state.counters["first_frame_max_ms"] = bench::Percentile(firstMs, 1);
        }
        state.counters["exit_p50_ms"] = bench::Percentile(exitMs, 0.5);
    }
    std::filesystem::remove_all(base);
}
BENCHMARK(BM_LaunchToFirstFrame)
    ->ArgNames({"windowed", "again"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

SKYBOUNCE_BENCHMARK_MAIN();
