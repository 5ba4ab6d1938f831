#pragma once
// The program: the command line read, the game set up, then a headless,
// windowed or replayed run, or a sub-command.
#include "app/command_line.h"

namespace skybounce {

int RunApp(int argc, char** argv);

}  // namespace skybounce
