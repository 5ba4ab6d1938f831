#pragma once
// The game's sounds, synthesised: each clip name maps by keyword to a
// recipe (bounce, diamond, level completed, lose, button tap, breaking
// platform, background music loop, or a soft blip for anything else).
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine::sdl {

enum class SoundRecipe { Bounce, Diamond, LevelCompleted, Lose, ButtonTap, Crack, Music, Blip };

SoundRecipe RecipeFor(std::string_view clipName);
// Mono 16-bit samples at `sampleRate`.
std::vector<int16_t> Synthesize(SoundRecipe recipe, int sampleRate);

}  // namespace engine::sdl
