#pragma once
#include <string>

#include "app/command_line.h"

namespace skybounce {

// Registers the kit, the scenes and the summary fields; returns the start scene,
// or an empty string when the game cannot start (the error is logged).
std::string SetupGame(const AppConfig& config);
// Once per frame before the engine step (autoplay, test hooks).
void BeforeFrame(const AppConfig& config);
void ShutdownGame();

}  // namespace skybounce
