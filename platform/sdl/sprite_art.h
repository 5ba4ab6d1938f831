#pragma once
// The game's pictures, painted by code: every sprite name the game uses has a
// picture here; other names get a family look by keyword (platform, icon,
// glow, ...) or a plain rounded rectangle that the sprite's colour tints.
#include <functional>
#include <string_view>

#include "platform/sdl/painter.h"

namespace engine::sdl {

struct SpriteArt {
    Picture picture;
    // Nine-slice border in picture pixels: the corners keep their shape when
    // the sprite is drawn at another aspect. 0: the picture is stretched.
    int borderX = 0, borderY = 0;
    bool additive = false;  // glows add light
};

// Renders a text as a white-on-clear picture of about `pixelHeight`; empty
// picture when no font is there.
using TextPainter = std::function<Picture(std::string_view text, int pixelHeight)>;

// The picture of a sprite name; `text` paints the letters of the logo and may be empty.
SpriteArt PaintSprite(std::string_view name, const TextPainter& text = {});

// The soft glow of 2D lights (additive).
SpriteArt PaintGlow();

}  // namespace engine::sdl
