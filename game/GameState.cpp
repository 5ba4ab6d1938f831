/*
 * Publishes the GameState through detail::g_game while it lives, so that Game() reaches it, and
 * Reset empties its fields.
 */
#include "game/GameState.h"

#include "game/GameConfiguration.h"

namespace skybounce {

GameState::GameState() { detail::g_game = this; }
GameState::~GameState() { detail::g_game = nullptr; }

void GameState::Reset() {
    configuration.reset();
    configurationError.clear();
    controller.reset();
}

std::unique_ptr<LayerState> MakeGameState() { return std::make_unique<GameState>(); }

}  // namespace skybounce
