#pragma once
// The composition root: the one owner of the platform's services.
//
// main (and each test or benchmark program) makes one Runtime before anything
// else runs. It makes the services in this order and destroys them in the
// reverse order:
//   1. the dispatcher (worker results onto the main thread),
//   2. the engine (scenes, frames, game time),
//   3. the physics world (joins the engine's systems at first use),
//   4. the preference store (in memory until opened on a data directory),
//   5. the SDKs of this build (sdk::MakeSdks: the stand-ins the build links).
// Before it destroys anything it empties the scene, so components tear down
// while every service they call still exists. The accessors (Engine::Get(),
// Dispatcher::Main(), PhysicsWorld::Get(), Prefs(), sdk::Sdks()) answer these
// for the runtime's lifetime (platform/engine/services.h).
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
    // an empty scene, no tweens and no pools, game time 0, no input, the
    // default screen, random seed 1, no captured log lines, no recorded
    // haptics, the preference store closed and open in memory. The SDK
    // stand-ins keep their state; tests that use them reset them through the
    // stand-ins' own hooks. Every test fixture starts and ends with it.
    static void Reset();

private:
    std::unique_ptr<Dispatcher> m_dispatcher;
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<PhysicsWorld> m_physics;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<sdk::ISdkSet> m_sdks;
};

}  // namespace engine
