// An hour of play (216,000 frames of 1/60 s) as `skybounce --headless
// --autoplay` plays it, but with many runs: after a run has lasted a drawn
// number of frames a careless player takes over from the autopilot and sweeps
// the finger across the screen until the ball falls, the run ends and the
// scene reloads. Every 10,000 frames it prints the resident memory (from
// /proc/self/statm) and the live objects; at the end the growth of both from
// the first sample. Not timed: run it as `bench_soak [frames] [seed]`.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench/game_app.h"
#include "game/GameController.h"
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

// Sweeps the finger from side to side and back once a second.
class CarelessPlayer {
public:
    void Play() {
        const float w = float(engine::Screen::width);
        const float phase = float(m_frames++ % 60) / 60.f;
        const engine::Vec2 at{w * (0.1f + 0.8f * (phase < 0.5f ? phase * 2 : 2 - phase * 2)),
                              float(engine::Screen::height) * 0.2f};
        if (m_down) {
            engine::Input::PointerMove(at);
        } else {
            engine::Input::PointerDown(at);
            m_down = true;
        }
    }
    void Lift() {
        if (m_down) engine::Input::PointerUp();
        m_down = false;
        m_frames = 0;
    }

private:
    bool m_down = false;
    long m_frames = 0;
};

}  // namespace

int main(int argc, char** argv) {
    engine::Runtime runtime;
    const long frames = argc > 1 ? std::atol(argv[1]) : 216000;
    const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    constexpr long kSample = 10000;

    bench::GameApp app("bench_soak");
    if (!app.Start(seed)) {
        std::fprintf(stderr, "bench_soak: the game did not start\n");
        return 1;
    }
    auto& eng = engine::Engine::Get();
    // Run lengths from 1 to 6 minutes, drawn apart from the game's random source.
    uint64_t lcg = seed * 6364136223846793005ull + 1442695040888963407ull;
    auto nextRunLength = [&] {
        lcg = lcg * 6364136223846793005ull + 1442695040888963407ull;
        return 3600 + long((lcg >> 33) % 18000);
    };
    long runLength = nextRunLength(), runFrames = 0;
    CarelessPlayer careless;
    int loads = eng.sceneLoads(), bestLevel = 0;
    double rssFirst = 0, rssMin = 1e18, rssMax = 0;
    size_t objectsFirst = 0, objectsMax = 0;
    std::printf("%8s %9s %8s %6s %6s\n", "frame", "rss_mb", "objects", "loads", "level");
    for (long f = 1; f <= frames; ++f) {
        if (runFrames++ < runLength) app.Frame();
        else app.Frame([&] { careless.Play(); });
        if (eng.sceneLoads() != loads) {
            careless.Lift();
            loads = eng.sceneLoads();
            runFrames = 0;
            runLength = nextRunLength();
        }
        if (auto* c = skybounce::GameController::instance.get()) bestLevel = std::max(bestLevel, c->level);
        objectsMax = std::max(objectsMax, eng.ObjectCount());
        if (f % kSample) continue;
        const double rss = ResidentMb();
        if (f == kSample) {
            rssFirst = rss;
            objectsFirst = eng.ObjectCount();
        }
        rssMin = std::min(rssMin, rss);
        rssMax = std::max(rssMax, rss);
        const auto* c = skybounce::GameController::instance.get();
        std::printf("%8ld %9.2f %8zu %6d %6d\n", f, rss, eng.ObjectCount(), loads - 1, c ? c->level : 0);
        std::fflush(stdout);
    }
    std::printf("runs %d, best level %d; from frame %ld: rss %.2f MB, spread %.2f MB (min %.2f, max %.2f); "
                "objects %zu then at most %zu\n",
                loads, bestLevel, kSample, rssFirst, rssMax - rssMin, rssMin, rssMax, objectsFirst, objectsMax);
    app.Stop();
    return 0;
}
