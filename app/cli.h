#pragma once
// The program: the command line read, the game set up, then a headless,
// windowed or replayed run, or a sub-command.
#include "app/command_line.h"

namespace skybounce {

// In a browser page the game goes on after RunApp returns this (the page runs it).
inline constexpr int kRunsInPage = -100;

int RunApp(int argc, char** argv);

}  // namespace skybounce
