// One continuous hour of play (216,000 frames of 1/60 s) as `skybounce
// --headless --autoplay` plays it, in a single run that never reloads the
// scene (a run that ends anyway is reported). Every 10,000 frames, after 600
// warm-up frames, it prints the window's processor time per frame and median
// wall time per frame, and at the window's end the awake physics bodies, the
// running tweens, the live objects, the diamond pool's objects and the
// resident memory; at the end the ratio of the last window to the first.
// Flat cost and counts mean nothing piles up in a long run. Not timed by
// Google Benchmark: run it as `bench_soak [frames] [seed]` (seed 11 by default).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/game_app.h"
#include "game/GameConfiguration.h"
#include "game/GameController.h"
#include "platform/physics/physics_world.h"
#include "app/app_state.h"
#include "game/GameState.h"
#include "kit/core/GameRuntime.h"
#include "platform/runtime/runtime.h"

namespace {

double ResidentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

int AwakeBodies() {
    int n = 0;
    for (const b2Body* b = engine::PhysicsWorld::Get().world().GetBodyList(); b; b = b->GetNext())
        if (b->IsAwake() && b->GetType() != b2_staticBody) ++n;
    return n;
}

struct Window {
    double cpuUs, p50Us;
    int awake, tweens, diamonds;
    size_t objects;
};

}  // namespace

int main(int argc, char** argv) {
    engine::Runtime runtime;
    skybounce::GameRuntime game{skybounce::MakeGameState, skybounce::MakeAppState};
    const long frames = argc > 1 ? std::atol(argv[1]) : 216000;
    const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 11;
    constexpr long kWarm = 600, kWindow = 10000;

    bench::GameApp app("bench_soak");
    if (!app.Start(seed)) {
        std::fprintf(stderr, "bench_soak: the game did not start\n");
        return 1;
    }
    auto& eng = engine::Engine::Get();
    for (long f = 0; f < kWarm; ++f) app.Frame();
    const int loads = eng.sceneLoads();
    const int diamondPool = skybounce::GameConfiguration::Instance()->diamondID;
    std::vector<Window> windows;
    std::vector<double> wall;
    wall.reserve(kWindow);
    std::printf("%8s %8s %8s %6s %6s %8s %8s %8s %6s\n", "frame", "cpu_us", "p50_us", "awake", "tweens", "objects",
                "diamonds", "rss_mb", "level");
    double cpu0 = bench::ThreadCpuNs();
    for (long f = 1; f <= frames; ++f) {
        const double t0 = bench::NowNs();
        app.Frame();
        wall.push_back(bench::NowNs() - t0);
        if (f % kWindow) continue;
        const double cpu1 = bench::ThreadCpuNs();
        const auto* c = skybounce::GameController::instance.get();
        Window w{(cpu1 - cpu0) / kWindow / 1e3, bench::Percentile(wall, 0.5) / 1e3, AwakeBodies(),
                 engine::Tween::ActiveCount(), engine::Pools::Count(diamondPool), eng.ObjectCount()};
        windows.push_back(w);
        std::printf("%8ld %8.2f %8.2f %6d %6d %8zu %8d %8.2f %6d\n", f + kWarm, w.cpuUs, w.p50Us, w.awake, w.tweens,
                    w.objects, w.diamonds, ResidentMb(), c ? c->level : 0);
        std::fflush(stdout);
        wall.clear();
        cpu0 = bench::ThreadCpuNs();
    }
    if (eng.sceneLoads() != loads) std::printf("the run ended: %d scene loads\n", eng.sceneLoads() - loads);
    if (windows.size() >= 2) {
        const Window& a = windows.front();
        const Window& b = windows.back();
        std::printf("last/first window: cpu %.2f, p50 %.2f; awake %d -> %d, tweens %d -> %d, objects %zu -> %zu, "
                    "diamonds %d -> %d\n",
                    b.cpuUs / a.cpuUs, b.p50Us / a.p50Us, a.awake, b.awake, a.tweens, b.tweens, a.objects, b.objects,
                    a.diamonds, b.diamonds);
    }
    app.Stop();
    return 0;
}
