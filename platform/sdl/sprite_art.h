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

// Every sprite name the game and the kit use; the first kFirstFrameSprites are
// the ones the first frames show (the splash covers the rest of the game).
inline constexpr const char* kGameSprites[] = {
    "splash_background", "splash_logo", "sky_star", "sky_sparkle", "sky_cloud", "ball", "platform_empty",
    "platform_full", "platform_ghost", "platform_moving", "platform_moving_full", "platform_cracked", "diamond",
    "diamond_icon", "trophy_icon", "settings_button", "hud_pill", "welcome_card", "welcome_rule", "tutorial_hand", "tutorial_line",
    "continue_disc", "continue_panel", "video_icon",
    "platform_piece", "diamond_spark", "diamond_particle", "confetti", "dust", "smoke", "spark", "flame", "fire_glow", "orb_fire",
    "orb_rain", "orb_storm", "orb_lightning", "orb_frost", "rain_particle", "leaf", "snow_particle",
    "level_line_piece", "highscore_line", "continue_ring", "sound_on", "sound_off", "music_on", "music_off",
    "vibration_on", "vibration_off", "fullscreen_on", "fullscreen_off", "enemy", "house_interstitial", "house_video", "house_banner", "house_test_suite",
    "house_close", "house_skip", "house_cta", "house_app_icon", "house_progress",
    "house_app_icon_lantern", "house_card", "house_ad_mark"};
inline constexpr size_t kFirstFrameSprites = 2;

// The picture of a sprite name; `text` paints the letters of the logo and may be empty.
SpriteArt PaintSprite(std::string_view name, const TextPainter& text = {});

// The soft glow of 2D lights (additive).
SpriteArt PaintGlow();

}  // namespace engine::sdl
