// The settings assets: assets/GameSettings.json through GameSettings and its
// typed SettingsReader, and assets/SDKVersions.json (the same bytes), loaded
// from a scratch assets folder as the game loads them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "kit/core/GameRuntime.h"
#include "kit/core/GameSettings.h"
#include "kit/core/SDKVersions.h"
#include "kit/core/SettingsReader.h"
#include "platform/engine/resources.h"

using namespace PelmoraSDKSlim;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartRuntime();
    static skybounce::GameRuntime game;  // the settings live in the kit's state
    fuzz::QuietLog();
    engine::Resources::SetAssetsDir((fuzz::ScratchDir() / "assets").string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    fuzz::WriteFile(engine::Resources::PathOf(GameSettings::k_AssetName), bytes);
    fuzz::WriteFile(engine::Resources::PathOf(SDKVersions::k_AssetName), bytes);

    GameSettings::Unload();
    GameSettings& settings = GameSettings::Instance();
    settings.AdsMediation.m_IsAdMobAppIdEmpty();

    std::string error;
    std::optional<nlohmann::json> json = SettingsReader::LoadAsset(GameSettings::k_AssetName, &error);
    if (!json && error.empty()) __builtin_trap();
    if (json) {
        std::vector<std::string> errors;
        GameSettings::FromJson(*json, "GameSettings.json", &errors);
    }
    SDKVersions::Load();
    return 0;
}
