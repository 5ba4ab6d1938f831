#pragma once
// The browser tab's full screen, the page's whole document (the browser build
// only: made in `if constexpr (kInBrowser)` branches). Offered where the page
// has the Fullscreen API (not an iPhone's browser) and is not an installed app
// shown full screen or standalone. Browsers grant it only inside a tap's own
// event, which comes before the frame that clicks the game's button; so the
// page hands each release to the game at once, and a release that will click
// Screen::fullScreenButton() asks there.
#include <functional>
#include <memory>

#include "platform/engine/input.h"

namespace engine::web {

// `toScreen`: a point of the canvas as fractions of its box from the top-left,
// in the game's screen pixels from the bottom-left (the window's letterbox).
std::unique_ptr<FullScreenBackend> MakePageFullScreen(std::function<Vec2(Vec2)> toScreen);

}  // namespace engine::web
