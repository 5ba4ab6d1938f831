#pragma once
// Where the platform's accessors (Engine::Get(), Time::time(), Log::Info(),
// Prefs(), sdk::Sdks(), ...) find its state. engine::Runtime
// (platform/runtime/runtime.h) owns every piece, fills this table as it makes
// each one and empties it as it destroys them; nothing else writes it, but for
// the second stage's entry (AttachStage).
namespace engine {

class Dispatcher;
class Engine;
class Host;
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
    Host* host = nullptr;
    ObjectTables* objects = nullptr;
    TimeState* time = nullptr;
    ScreenState* screen = nullptr;
    ApplicationState* application = nullptr;
    ModuleState* input = nullptr;
    ModuleState* random = nullptr;
    ModuleState* audio = nullptr;
    ModuleState* haptics = nullptr;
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
    // The reset of the state made above the platform, right after the runtime
    // and destroyed before it (the game runtime's: the kit's, the game's and
    // the app's state). Runtime::Reset() calls it once the scene is empty.
    void (*resetStage)() = nullptr;
};

namespace detail {
inline Services g_services;
}

inline const Services& CurrentServices() { return detail::g_services; }

// The one entry the second stage writes: its reset when made, null when destroyed.
inline void AttachStage(void (*reset)()) { detail::g_services.resetStage = reset; }

}  // namespace engine
