/*
 * Builds the platform's services, publishes each through a pointer in the shared service table,
 * and takes them down again. The constructor fills the table one entry at a time, so a service
 * being made finds there only those made before it. The destructor first empties the engine and
 * the pools, then clears the entries in the opposite order. Reset is static and reaches the live
 * services through their accessors, so a Runtime must exist when it is called.
 */
#include "platform/runtime/runtime.h"

#include "platform/engine/application.h"
#include "platform/engine/audio.h"
#include "platform/engine/dispatch.h"
#include "platform/engine/engine.h"
#include "platform/engine/haptics.h"
#include "platform/engine/host.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/module_states.h"
#include "platform/engine/pool.h"
#include "platform/engine/random.h"
#include "platform/engine/services.h"
#include "platform/engine/tween.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/preference_store.h"
#include "platform/sdk/sdk_set.h"

namespace engine {

namespace {
// Makes one piece, then points its table entry at it.
template <class T, class Slot>
void Make(std::unique_ptr<T>& owner, std::unique_ptr<T> made, Slot*& entry) {
    owner = std::move(made);
    entry = owner.get();
}
// Destroys the piece (its entry still answers while it tears down), then clears the entry.
template <class T, class Slot>
void Drop(std::unique_ptr<T>& owner, Slot*& entry) {
    // reset() empties the owner before it runs the destructor, so during teardown it is the table
    // entry that still leads to the service.
    owner.reset();
    entry = nullptr;
}
}  // namespace

Runtime::Runtime() {
    Services& s = detail::g_services;
    Make(m_log, MakeLogState(), s.log);
    Make(m_host, MakeHost(), s.host);
    Make(m_objects, std::make_unique<ObjectTables>(), s.objects);
    Make(m_time, std::make_unique<TimeState>(), s.time);
    Make(m_screen, std::make_unique<ScreenState>(), s.screen);
    Make(m_application, std::make_unique<ApplicationState>(), s.application);
    Make(m_input, MakeInputState(), s.input);
    Make(m_random, MakeRandomState(), s.random);
    Make(m_audio, MakeAudioState(), s.audio);
    Make(m_haptics, MakeHapticsState(), s.haptics);
    Make(m_resources, MakeResourcesState(), s.resources);
    Make(m_render, MakeRenderState(), s.render);
    Make(m_ui, MakeUIState(), s.ui);
    Make(m_tweens, MakeTweenSystem(), s.tweens);
    Make(m_pools, MakePoolSystem(), s.pools);
    Make(m_dispatcher, std::make_unique<Dispatcher>(), s.dispatcher);
    Make(m_engine, std::unique_ptr<Engine>(new Engine()), s.engine);
    Make(m_physics, std::unique_ptr<PhysicsWorld>(new PhysicsWorld()), s.physics);
    m_prefs = std::make_unique<PreferenceStore>();
    // Opened before its entry is set, which is why the store does not go through Make.
    m_prefs->OpenInMemory();
    s.prefs = m_prefs.get();
    Make(m_sdks, sdk::MakeSdks(), s.sdks);
}

Runtime::~Runtime() {
    Services& s = detail::g_services;
    m_engine->Reset();
    Pools::Clear();
    Drop(m_sdks, s.sdks);
    Drop(m_prefs, s.prefs);
    // The engine outlives the physics world here, so it has to let go of its pointer before the
    // world is destroyed.
    m_engine->RemoveSystem(m_physics.get());
    Drop(m_physics, s.physics);
    Drop(m_engine, s.engine);
    Drop(m_dispatcher, s.dispatcher);
    Drop(m_pools, s.pools);
    Drop(m_tweens, s.tweens);
    Drop(m_ui, s.ui);
    Drop(m_render, s.render);
    Drop(m_resources, s.resources);
    Drop(m_haptics, s.haptics);
    Drop(m_audio, s.audio);
    Drop(m_random, s.random);
    Drop(m_input, s.input);
    Drop(m_application, s.application);
    Drop(m_screen, s.screen);
    Drop(m_time, s.time);
    Drop(m_objects, s.objects);
    Drop(m_host, s.host);
    Drop(m_log, s.log);
}

void Runtime::Reset() {
    Tween::KillAll();
    Engine::Get().Reset();
    Pools::Clear();
    // The second stage's hook is optional: a null pointer means there is nothing more to reset.
    if (void (*resetStage)() = CurrentServices().resetStage) resetStage();
    sdk::Sdks().Reset();
    Input::Reset();
    Screen::width() = 1080;
    Screen::height() = 1920;
    Random::InitState(1);
    Application::isEditor() = false;
    Log::ClearCaptured();
    Haptics::recorder().Clear();
    // Closing drops what an in-memory store held; a store on a file keeps its saved values there,
    // and later writes no longer reach it.
    Prefs().Close();
    Prefs().OpenInMemory();
}

}  // namespace engine
