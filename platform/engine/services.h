#pragma once
// Where the accessors (Engine::Get(), Dispatcher::Main(), PhysicsWorld::Get(),
// Prefs(), sdk::Sdks()) find the platform's services. engine::Runtime
// (platform/runtime/runtime.h) owns them, fills this table as it makes each
// one and empties it as it destroys them; nothing else writes it.
namespace engine {

class Dispatcher;
class Engine;
class PhysicsWorld;
class PreferenceStore;
namespace sdk {
class ISdkSet;
}

struct Services {
    Dispatcher* dispatcher = nullptr;
    Engine* engine = nullptr;
    PhysicsWorld* physics = nullptr;
    PreferenceStore* prefs = nullptr;
    sdk::ISdkSet* sdks = nullptr;
};

namespace detail {
inline Services g_services;
}

inline const Services& CurrentServices() { return detail::g_services; }

}  // namespace engine
