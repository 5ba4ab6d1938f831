#include "platform/runtime/runtime.h"

#include "platform/engine/application.h"
#include "platform/engine/audio.h"
#include "platform/engine/dispatch.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/pool.h"
#include "platform/engine/random.h"
#include "platform/engine/services.h"
#include "platform/engine/tween.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/preference_store.h"
#include "platform/sdk/sdk_set.h"

namespace engine {

Runtime::Runtime() {
    Services& s = detail::g_services;
    m_dispatcher = std::make_unique<Dispatcher>();
    s.dispatcher = m_dispatcher.get();
    m_engine.reset(new Engine());
    s.engine = m_engine.get();
    m_physics.reset(new PhysicsWorld());
    s.physics = m_physics.get();
    m_prefs = std::make_unique<PreferenceStore>();
    m_prefs->OpenInMemory();
    s.prefs = m_prefs.get();
    m_sdks = sdk::MakeSdks();
    s.sdks = m_sdks.get();
}

Runtime::~Runtime() {
    Services& s = detail::g_services;
    m_engine->Reset();
    Pools::Clear();
    m_sdks.reset();
    s.sdks = nullptr;
    m_prefs.reset();
    s.prefs = nullptr;
    m_engine->RemoveSystem(m_physics.get());
    m_physics.reset();
    s.physics = nullptr;
    m_engine.reset();
    s.engine = nullptr;
    m_dispatcher.reset();
    s.dispatcher = nullptr;
}

void Runtime::Reset() {
    Tween::KillAll();
    Engine::Get().Reset();
    Pools::Clear();
    Input::Reset();
    Screen::width = 1080;
    Screen::height = 1920;
    Random::InitState(1);
    Application::isEditor = false;
    Log::ClearCaptured();
    Haptics::recorder().Clear();
    Prefs().Close();
    Prefs().OpenInMemory();
}

}  // namespace engine
