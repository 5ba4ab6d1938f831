#pragma once
// The scene "Gameplay", built in code: controller, ball, camera with the down
// wall, light, UI, and the object pools of the run.
#include <string>

namespace skybounce {

class GameConfiguration;

// Names of the game's own templates in the resources store.
inline constexpr const char* k_LevelLineTemplate = "LevelLine";
inline constexpr const char* k_HighscoreLineTemplate = "HighscoreLine";
inline constexpr const char* k_TextEffectTemplate = "TextEffect";
inline constexpr const char* k_BackgroundMusicTemplate = "BackgroundMusic";
inline constexpr const char* k_EnemyTemplate = "Enemy";

// Screen layout of the HUD, in canvas units of a 1080 x 1920 reference canvas
// (scaled by width), from the canvas's top edge: the settings button and its
// panel stay inside the top 350 pixels of the screen on every portrait screen.
inline constexpr float k_HudRowY = -130;

// Registers the game's templates (level line, high-score line, floating text,
// music) and the scene "Gameplay". Call after the kit's and the actors'
// templates are registered.
void RegisterGame();

// Builds the scene's objects (what the registered scene runs on each load).
void BuildGameplayScene();

// Registers the pools of every configured id and the fixed ids 4859 and 7866.
// False with *error naming the configuration's file and field when an id has
// no template behind it or two pools share an id.
bool SetupPools(const GameConfiguration& config, std::string* error);

}  // namespace skybounce
