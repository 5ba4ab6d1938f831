#pragma once
// The game's tuning asset, loaded once per launch from assets/GameConfiguration.json.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/math.h"
#include "steering/MovementXData.h"

namespace skybounce {

class GameConfiguration {
public:
    // Name of the asset in the resources store.
    static constexpr const char* k_AssetName = "GameConfiguration";
    // Lowest centre-hit radius, whatever the level.
    static constexpr float k_MinFeverRadius = 0.15f;

    skybounce::MovementXData MovementXData;
    int platformID = 0;
    int movingPlatformID = 0;
    int diamondID = 0;
    int diamondParticlesID = 0;
    int enemyID = 0;
    int textEffectID = 0;
    int dustPoofID = 0;
    int diamondSparkID = 0;
    int highscoreLineID = 0;
    int crackedPlatfromID = 0;
    int confettiID = 0;
    int lightRadiusMin = 0;
    int lightRadiusMax = 0;
    int crackedPlatformAfter = 0;
    int movingPlatformAfter = 0;
    float initialFeverRadius = 0;
    float feverRadiusDecreaseByLevel = 0;
    float movingPlatformSpeed = 0;
    std::vector<float> platformDistancePerLevel;
    std::vector<float> playerVelocityPerLevel;
    std::vector<float> gravityScalePerLevel;
    std::vector<int> platformsPerLevel;
    std::vector<engine::Color> backgroundColors;
    std::vector<engine::Color> textEffectColors;

    // The loaded asset; loads it on first use and retries on every use while
    // loading fails (then null; the reason is in LastError()).
    static GameConfiguration* Instance();
    static const std::string& LastError();
    // Replaces the loaded asset (tests, tools); null forgets it.
    static void SetInstance(std::unique_ptr<GameConfiguration> config);

    // Parses and checks the asset's JSON. On failure: nullopt and *error naming
    // `file` and the field that is missing, empty or of the wrong type.
    static std::optional<GameConfiguration> FromJson(const nlohmann::json& json, const std::string& file,
                                                     std::string* error);
    // Loads the asset from the resources store; null with *error on failure.
    static std::unique_ptr<GameConfiguration> Load(std::string* error);

    void init() {}

    // Per-level lookups: entry `level`, or the last entry past the end.
    float PlatformDistance(int level) const { return PerLevel(platformDistancePerLevel, level); }
    float PlayerVelocity(int level) const { return PerLevel(playerVelocityPerLevel, level); }
    float GravityScale(int level) const { return PerLevel(gravityScalePerLevel, level); }
    // Platforms until the next level line: entry `level`, or `previous` plus the
    // last entry past the end of the table.
    int NextLevelLine(int level, int previous) const;
    // Entry `level`, or an entry drawn at random past the end of the table.
    engine::Color BackgroundColor(int level) const;
    // An entry drawn at random.
    engine::Color RandomTextEffectColor() const;
    // Centre-hit radius of a platform at `level`.
    float FeverRadius(int level) const;

private:
    static float PerLevel(const std::vector<float>& table, int level);
};

}  // namespace skybounce
