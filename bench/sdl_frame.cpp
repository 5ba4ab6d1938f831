// A drawn frame of the game scene at 1080 x 1920 in a real window (run under
// Xvfb: xvfb-run -s "-screen 0 1200x2000x24" bench_sdl_frame). The autopilot
// plays with a charge streak kept up (smoke, fire, an elemental effect, the
// grown light: the most the game draws); each iteration is one engine step
// and one draw. Reported per frame,
// in processor time of the main thread: the engine step, the draw (walking the
// data model and handing the geometry to the driver), their sum, as median and
// 99th percentile; presenting the picture is done but not counted there.
// Beside it, the whole process's processor time per frame, presenting
// included (a software GL driver draws on threads of its own), and the
// sprites drawn per frame (median and maximum). Beside it, the bare window
// cleared and presented.
#include <benchmark/benchmark.h>

#ifdef SKYBOUNCE_HAVE_SDL

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <vector>

#include "bench/bench_main.h"
#include "app/command_line.h"
#include "actors/Player.h"
#include "app/setup.h"
#include "platform/engine/dispatch.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/prefs/preference_store.h"
#include "platform/sdl/scene_renderer.h"
#include "platform/sdl/window.h"

namespace {

double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double ProcessCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    size_t at = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    std::nth_element(v.begin(), v.begin() + long(at), v.end());
    return v[at];
}

// A 1080 x 1920 window without vsync; false (and the benchmark skipped) without a display.
bool OpenWindow(engine::sdl::Window& window, benchmark::State& state) {
    engine::sdl::Window::Options options;
    options.width = 1080;
    options.height = 1920;
    options.vsync = false;
    std::string error;
    if (window.Open(options, &error)) return true;
    state.SkipWithError(("no display: " + error).c_str());
    return false;
}

void BM_GameFrameDrawn(benchmark::State& state) {
    engine::Log::SetConsole(false);
    engine::Screen::width() = 1080;
    engine::Screen::height() = 1920;
    engine::sdl::Window window;
    if (!OpenWindow(window, state)) return;
    engine::sdl::TextRenderer texts(window.renderer());
    engine::sdl::SpriteTextures sprites(window.renderer(), [&](std::string_view t, int px) { return texts.Paint(t, px); });
    engine::sdl::SceneRenderer scene(window.renderer(), sprites, texts);

    auto dir = std::filesystem::temp_directory_path() / "bench_sdl_frame";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    skybounce::AppConfig config;
    config.autoplay = true;
    config.dataDir = dir.string();
    config.remoteSettings = config.remoteConfig = "none";
    engine::Random::InitState(1);
    engine::Dispatcher::Main().SetDeterministic(true);
    engine::Prefs().Open(config.dataDir);
    auto& eng = engine::Engine::Get();
    eng.Reset();
    std::string start = skybounce::SetupGame(config);
    if (start.empty() || !eng.LoadSceneNow(start)) {
        state.SkipWithError("the game did not start");
        return;
    }
    auto step = [&] {
        engine::Input::BeginFrame();
        skybounce::BeforeFrame(config);
        eng.Step(1.f / 60.f);
    };
    auto draw = [&] {
        window.BeginDraw();
        scene.Draw(window.Viewport());
        SDL_RenderFlush(window.renderer());
    };
    for (const char* name : engine::sdl::kGameSprites) sprites.Prewarm(name);
    // Past the splash into play.
    for (int i = 0; i < 360; ++i) {
        step();
        if (i % 30 == 0) {
            draw();
            window.Present();
        }
    }
    auto* player = eng.FindObjectOfType<skybounce::Player>();
    auto keepStreak = [&] {
        while (player && player->turboCharges < 3) player->TurboCharge();
    };
    std::vector<double> steps, draws, frames, process, drawn;
    drawn.reserve(1 << 16);
    steps.reserve(1 << 16);
    draws.reserve(1 << 16);
    frames.reserve(1 << 16);
    process.reserve(1 << 16);
    uint64_t sprites0 = sprites.created();
    for (auto _ : state) {
        keepStreak();
        double p0 = ProcessCpuMs();
        double t0 = CpuMs();
        step();
        double t1 = CpuMs();
        draw();
        double t2 = CpuMs();
        window.Present();
        process.push_back(ProcessCpuMs() - p0);
        drawn.push_back(scene.stats().sprites);
        steps.push_back(t1 - t0);
        draws.push_back(t2 - t1);
        frames.push_back(t2 - t0);
        state.SetIterationTime((t2 - t0) / 1e3);
    }
    state.counters["step_p50_ms"] = Percentile(steps, 0.5);
    state.counters["draw_p50_ms"] = Percentile(draws, 0.5);
    state.counters["draw_p99_ms"] = Percentile(draws, 0.99);
    state.counters["frame_p50_ms"] = Percentile(frames, 0.5);
    state.counters["frame_p99_ms"] = Percentile(frames, 0.99);
    state.counters["process_cpu_p50_ms"] = Percentile(process, 0.5);
    state.counters["process_cpu_p99_ms"] = Percentile(process, 0.99);
    state.counters["sprites_p50"] = Percentile(drawn, 0.5);
    state.counters["sprites_max"] = *std::max_element(drawn.begin(), drawn.end());
    state.counters["batches"] = scene.stats().batches;
    state.counters["textures_made_while_timed"] = double(sprites.created() - sprites0);
    state.SetLabel(window.rendererName());
    skybounce::ShutdownGame();
    eng.Reset();
    engine::Prefs().Close();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_GameFrameDrawn)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

// The bare renderer beside it: the same window cleared and presented, nothing
// drawn; the floor of the process's processor time per frame.
void BM_BareClearAndPresent(benchmark::State& state) {
    engine::sdl::Window window;
    if (!OpenWindow(window, state)) return;
    std::vector<double> process;
    process.reserve(1 << 16);
    for (auto _ : state) {
        double p0 = ProcessCpuMs();
        window.BeginDraw();
        SDL_RenderFlush(window.renderer());
        window.Present();
        process.push_back(ProcessCpuMs() - p0);
    }
    state.counters["process_cpu_p50_ms"] = Percentile(process, 0.5);
    state.SetLabel(window.rendererName());
}
BENCHMARK(BM_BareClearAndPresent)->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace

#else

namespace {
void BM_GameFrameDrawn(benchmark::State& state) { state.SkipWithError("built without SDL"); }
BENCHMARK(BM_GameFrameDrawn);
}  // namespace

#endif

SKYBOUNCE_BENCHMARK_MAIN();
