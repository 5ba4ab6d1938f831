#pragma once
// Windowed play through the SDL backend (builds with SKYBOUNCE_HAVE_SDL).
#include "app/command_line.h"
#include "platform/engine/input.h"

namespace skybounce {

// Opens the window, sound and haptics when a display is there and switches
// workers and the calendar to real time (a recorded session keeps them
// simulated so that its replay matches). False, after one info line, when
// there is no display: the caller plays headless.
bool OpenWindow(const AppConfig& config);
// Paints the next picture the first frame shows; true while more are left.
bool PaintNextFirstFrameSprite();
// Plays at real frame times until the window closes, the game quits or
// --frames frames have passed; draws every frame, writes --screenshot of the
// last one and --record of everything the session received.
int RunWindowed(const AppConfig& config, engine::InputScript* script);
void CloseWindow();

}  // namespace skybounce
