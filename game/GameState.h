#pragma once
// What the game keeps beside its scene objects: the configuration asset and
// the live controller. Made and reset by the game runtime
// (kit/core/GameRuntime.h) as its layer after the kit's.
#include <memory>
#include <string>

#include "kit/core/GameRuntime.h"
#include "platform/engine/object.h"

namespace skybounce {

class GameConfiguration;

struct GameState final : LayerState {
    GameState();
    ~GameState() override;
    void Reset() override;

    // GameConfiguration::Instance() and LastError().
    std::unique_ptr<GameConfiguration> configuration;
    std::string configurationError;
    // GameController::instance.
    engine::Ref<engine::Object> controller;
};

// The game runtime's layer for the game (and for the app above it).
std::unique_ptr<LayerState> MakeGameState();

namespace detail {
inline GameState* g_game = nullptr;
}
inline GameState& Game() { return *detail::g_game; }
inline engine::Ref<engine::Object>& ControllerSlot() { return Game().controller; }

}  // namespace skybounce
