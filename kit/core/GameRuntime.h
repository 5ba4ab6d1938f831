#pragma once
// The second stage: the owner of every piece of state above the platform. It
// is made right after engine::Runtime (in main, and in each test and benchmark
// program that reaches the kit) and destroyed before it:
//   1. the kit's state (KitState: the services' instances, the static
//      callback lists, the mediator, the settings, the main-thread queue, ...),
//   2. the layers above, in the order given: the game's (GameState), then the
//      app's (AppState).
// Before it destroys anything it empties the scene, so components tear down
// while the state they use still exists. The statics callers use
// (Singleton's s_Instance, RemoteSettingsManager::OnUnityRemotConfigUpdated,
// GameController::instance, ...) are access points into this state.
//
// Reset() puts each layer's state, then the kit's, back to a fresh launch's;
// the scene must be empty. engine::Runtime::Reset() calls it after emptying the
// scene, so fixtures call that one as before and get both.
#include <initializer_list>
#include <memory>
#include <vector>

#include "kit/core/KitState.h"

namespace skybounce {

// The state of one layer above the kit.
class LayerState {
public:
    virtual ~LayerState() = default;
    // Back to a fresh launch's state; the scene is already empty.
    virtual void Reset() = 0;
};

class GameRuntime {
public:
    using MakeLayer = std::unique_ptr<LayerState> (*)();

    explicit GameRuntime(std::initializer_list<MakeLayer> layers = {});
    ~GameRuntime();
    GameRuntime(const GameRuntime&) = delete;
    GameRuntime& operator=(const GameRuntime&) = delete;

    static void Reset();

private:
    static inline GameRuntime* s_Live = nullptr;
    std::unique_ptr<PelmoraSDKSlim::KitState> m_kit;
    std::vector<std::unique_ptr<LayerState>> m_layers;
};

}  // namespace skybounce
