#pragma once
// The whole game set up in-process as the headless runner does (seeded random
// source, deterministic workers, preference store in a fresh data directory,
// the kit, actors, game and autopilot, the start scene), stepped one 1/60 s
// frame at a time.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/setup.h"
#include "platform/engine/application.h"
#include "platform/engine/dispatch.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/pool.h"
#include "platform/engine/random.h"
#include "platform/engine/tween.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/preference_store.h"

namespace bench {

constexpr float kFrame = 1.f / 60.f;

// Wall clock, cheap enough to read around every frame.
inline double NowNs() {
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

// Processor time of this thread: other processes on a busy machine do not
// count, but reading it is a system call, so read it around many frames.
inline double ThreadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

// The p-th quantile (0..1) of the samples.
inline double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    const size_t at = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    std::nth_element(v.begin(), v.begin() + long(at), v.end());
    return v[at];
}

// Times the physics system inside the engine's fixed steps: one system just
// before it and one just after (physics is the only system with a fixed step).
struct PhysicsClock {
    struct Edge final : engine::System {
        PhysicsClock* clock;
        bool start;
        Edge(PhysicsClock* c, bool s) : clock(c), start(s) {}
        void OnFixedStep(float) override {
            if (start) {
                clock->since = NowNs();
            } else {
                clock->frameNs += NowNs() - clock->since;
                ++clock->frameSteps;
            }
        }
    };
    Edge before{this, true}, after{this, false};
    double since = 0, frameNs = 0;
    int frameSteps = 0;

    PhysicsClock() {
        auto& eng = engine::Engine::Get();
        engine::System* physics = &engine::PhysicsWorld::Get();
        eng.RemoveSystem(physics);
        eng.AddSystem(&before);
        eng.AddSystem(physics);
        eng.AddSystem(&after);
    }
    ~PhysicsClock() {
        engine::Engine::Get().RemoveSystem(&before);
        engine::Engine::Get().RemoveSystem(&after);
    }
};

class GameApp {
public:
    explicit GameApp(const std::string& name)
        : m_dir(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {}
    ~GameApp() { Stop(); }
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    // A first launch on a fresh install; false when the game did not start.
    bool Start(uint64_t seed) {
        Stop();
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        engine::Log::SetConsole(false);
        config = {};
        config.headless = true;
        config.autoplay = true;
        config.seed = seed;
        config.dataDir = m_dir.string();
        engine::Random::InitState(seed);
        engine::Screen::width() = config.screenWidth;
        engine::Screen::height() = config.screenHeight;
        engine::Application::isEditor() = false;
        engine::Application::persistentDataPath() = config.dataDir;
        engine::Dispatcher::Main().SetDeterministic(true);
        engine::Prefs().Open(config.dataDir);
        const std::string scene = skybounce::SetupGame(config);
        m_started = !scene.empty() && engine::Engine::Get().LoadSceneNow(scene);
        return m_started;
    }

    // A frame with the autopilot at the controls.
    void Frame() {
        Frame([this] { skybounce::BeforeFrame(config); });
    }
    // A frame with `input` at the controls instead (it feeds engine::Input).
    template <class F>
    void Frame(F&& input) {
        engine::Input::BeginFrame();
        input();
        engine::Engine::Get().Step(kFrame);
    }

    // As the runner quits, then a fresh engine for the next start.
    void Stop() {
        if (!m_started) return;
        m_started = false;
        auto& eng = engine::Engine::Get();
        engine::Dispatcher::Main().Drain();
        if (!eng.QuitRequested()) eng.Quit();
        skybounce::ShutdownGame();
        engine::Tween::KillAll();
        eng.Reset();
        engine::Pools::Clear();
        engine::Input::Reset();
        engine::Prefs().Close();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    skybounce::AppConfig config;

private:
    std::filesystem::path m_dir;
    bool m_started = false;
};

}  // namespace bench
