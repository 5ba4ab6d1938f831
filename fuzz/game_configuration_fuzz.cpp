// The tuning asset assets/GameConfiguration.json, loaded as a launch loads it
// (from the assets folder, here a scratch one). A configuration that loads
// answers every per-level lookup.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "game/GameConfiguration.h"
#include "platform/engine/resources.h"

using skybounce::GameConfiguration;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartRuntime();
    fuzz::QuietLog();
    // Set once for the whole run: PathOf below then resolves into the scratch folder, where each
    // input overwrites the last.
    engine::Resources::SetAssetsDir((fuzz::ScratchDir() / "assets").string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The file has to be in place before Load, which takes no bytes and finds the asset by itself.
    fuzz::WriteFile(engine::Resources::PathOf(GameConfiguration::k_AssetName), fuzz::Bytes(data, size));
    std::string error;
    std::unique_ptr<GameConfiguration> config = GameConfiguration::Load(&error);
    if (!config) {
        // A refused configuration is a normal outcome, but it must say why.
        if (error.empty()) __builtin_trap();
        return 0;
    }
    // Checked ahead of the lookups, so an empty list is reported here and not as a failure inside
    // one of them.
    if (config->platformDistancePerLevel.empty() || config->playerVelocityPerLevel.empty() ||
        config->gravityScalePerLevel.empty() || config->platformsPerLevel.empty() ||
        config->backgroundColors.empty() || config->textEffectColors.empty())
        __builtin_trap();
    int line = 0;
    // A list of three entries is also asked for levels 3 to 39, which exercises lookups past its
    // end. Each line found is fed into the next call.
    for (int level = 0; level < 40; ++level) {
        config->PlatformDistance(level);
        config->PlayerVelocity(level);
        config->GravityScale(level);
        config->BackgroundColor(level);
        config->FeverRadius(level);
        line = config->NextLevelLine(level, line);
    }
    config->RandomTextEffectColor();
    return 0;
}
