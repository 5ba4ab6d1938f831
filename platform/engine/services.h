#pragma once
// Where the platform's accessors (Engine::Get(), Time::time(), Log::Info(),
// Prefs(), sdk::Sdks(), ...) find its state. engine::Runtime
// (platform/runtime/runtime.h) owns every piece, fills this table as it makes
// each one and empties it as it destroys them; nothing else writes it.
namespace engine {

class Dispatcher;
class Engine;
class PhysicsWorld;
class PreferenceStore;
class System;
struct TimeState;
struct ScreenState;
struct ApplicationState;
struct ObjectTables;
namespace sdk {
class ISdkSet;
}

// State a module keeps to itself: its type is known only inside the module,
// which casts its entry back.
class ModuleState {
public:
    virtual ~ModuleState() = default;
};

struct Services {
    ModuleState* log = nullptr;
    ObjectTables* objects = nullptr;
    TimeState* time = nullptr;
    ScreenState* screen = nullptr;
    ApplicationState* application = nullptr;
    ModuleState* input = nullptr;
    ModuleState* random = nullptr;
    ModuleState* audio = nullptr;
    ModuleState* resources = nullptr;
    ModuleState* render = nullptr;
    ModuleState* ui = nullptr;
    System* tweens = nullptr;
    System* pools = nullptr;
    Dispatcher* dispatcher = nullptr;
    Engine* engine = nullptr;
    PhysicsWorld* physics = nullptr;
    PreferenceStore* prefs = nullptr;
    sdk::ISdkSet* sdks = nullptr;
    // Stand-ins of this build that keep state beside the SDK set (the house ads).
    ModuleState* standins = nullptr;
};

namespace detail {
inline Services g_services;
}

inline const Services& CurrentServices() { return detail::g_services; }

}  // namespace engine
