#pragma once
// The composition root: the one owner of the platform's services.
//
// main (and each test or benchmark program) makes one Runtime before anything
// else runs. It makes the platform's state in this order and destroys it in
// the reverse order:
//   1. the log (everything below logs), then the host (threads, links, the
//      processor clock: platform/engine/host.h, made by the build's set),
//   2. the object handles, game time, the screen, the application, input and
//      the random source,
//   3. the engine modules' own state: audio, haptics, resources, drawing, UI, tweens
//      and pools (the last two join the engine's systems at first use),
//   4. the dispatcher (worker results onto the main thread),
//   5. the engine (scenes, frames),
//   6. the physics world (joins the engine's systems at first use),
//   7. the preference store (in memory until opened on a data directory),
//   8. the SDKs of this build (sdk::MakeSdks: the stand-ins the build links).
// Before it destroys anything it empties the scene, so components tear down
// while everything they call still exists. The accessors (Engine::Get(),
// Time::time(), Log::Info(), Prefs(), sdk::Sdks(), ...) answer from these for
// the runtime's lifetime (platform/engine/services.h).
#include <memory>

#include "platform/engine/services.h"

namespace engine {

class Runtime {
public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Back to the state of a fresh launch without making the services again:
    // an empty scene, no tweens and no pools, then the second stage's state
    // (the game runtime's Reset) and the SDK stand-ins' state, game time 0, no
    // input, the default screen, random seed 1, no captured log lines, no
    // recorded haptics, the preference store closed and open in memory. Every
    // test fixture starts and ends with it.
    static void Reset();

private:
    std::unique_ptr<ModuleState> m_log;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<ObjectTables> m_objects;
    std::unique_ptr<TimeState> m_time;
    std::unique_ptr<ScreenState> m_screen;
    std::unique_ptr<ApplicationState> m_application;
    std::unique_ptr<ModuleState> m_input;
    std::unique_ptr<ModuleState> m_random;
    std::unique_ptr<ModuleState> m_audio;
    std::unique_ptr<ModuleState> m_haptics;
    std::unique_ptr<ModuleState> m_resources;
    std::unique_ptr<ModuleState> m_render;
    std::unique_ptr<ModuleState> m_ui;
    std::unique_ptr<System> m_tweens;
    std::unique_ptr<System> m_pools;
    std::unique_ptr<Dispatcher> m_dispatcher;
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<PhysicsWorld> m_physics;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<sdk::ISdkSet> m_sdks;
};

}  // namespace engine
