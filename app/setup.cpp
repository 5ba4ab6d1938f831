#include "app/setup.h"

#include <memory>

#include "actors/ActorTemplates.h"
#include "actors/Platform.h"
#include "actors/Player.h"
#include "game/Autopilot.h"
#include "game/GameConfiguration.h"
#include "game/GameController.h"
#include "game/GameplayScene.h"
#include "kit/core/KitTemplates.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/physics2d.h"
#include "platform/prefs/preference_store.h"
#include "platform/sdk/sdk_set.h"

namespace skybounce {
namespace {

std::unique_ptr<Autopilot>& TheAutopilot() {
    static std::unique_ptr<Autopilot> autopilot;
    return autopilot;
}

GameController* Controller() { return GameController::instance.get(); }

Player* Ball() {
    GameController* c = Controller();
    return c ? c->thePlayer : nullptr;
}

void AddGameSummaryFields() {
    AddSummaryField("level", [] { return Controller() ? Controller()->level : 0; });
    AddSummaryField("firstTouch", [] { return Controller() && Controller()->firstTouch; });
    AddSummaryField("continueUsed", [] { return Controller() && Controller()->continueUsed; });
    AddSummaryField("distance", [] { return Controller() ? Controller()->distance : 0.f; });
    AddSummaryField("ballActive", [] { return Ball() && Ball()->gameObject()->activeInHierarchy(); });
    AddSummaryField("ballX", [] { return Ball() ? Ball()->transform()->position().x : 0.f; });
    AddSummaryField("ballY", [] { return Ball() ? Ball()->transform()->position().y : 0.f; });
    AddSummaryField("turboCharges", [] { return Ball() ? Ball()->turboCharges : 0; });
    AddSummaryField("movement", [] {
        GameConfiguration* config = GameConfiguration::Instance();
        return std::string(config ? ToString(config->MovementXData.Movement) : "");
    });
    AddSummaryField("sceneLoads", [] { return engine::Engine::Get().sceneLoads(); });
    AddSummaryField("platforms", [] { return engine::Engine::Get().CountWithTag(k_PlatformTag); });
    AddSummaryField("prefs", [] {
        nlohmann::ordered_json prefs = nlohmann::ordered_json::object();
        for (const auto& e : engine::Prefs().All()) {
            switch (e.type) {
                case engine::PreferenceStore::Type::Int: prefs[e.key] = std::stoll(e.value); break;
                case engine::PreferenceStore::Type::Float: prefs[e.key] = std::stod(e.value); break;
                case engine::PreferenceStore::Type::String: prefs[e.key] = e.value; break;
            }
        }
        return nlohmann::json(prefs);
    });
}

}  // namespace

std::string SetupGame(const AppConfig& config) {
    std::string error;
    std::unique_ptr<GameConfiguration> loaded = GameConfiguration::Load(&error);
    if (!loaded) {
        engine::Log::Error("The game cannot start: " + error);
        return "";
    }
    PelmoraSDKSlim::RegisterKitTemplates();
    RegisterActorTemplates();
    RegisterGame();
    if (!SetupPools(*loaded, &error)) {
        engine::Log::Error("The game cannot start: " + error);
        return "";
    }
    GameConfiguration::SetInstance(std::move(loaded));
    AddGameSummaryFields();
    TheAutopilot().reset(config.autoplay ? new Autopilot() : nullptr);
    engine::sdk::Sdks().Configure({config.dataDir, config.remoteSettings, config.remoteConfig, config.adsFile, !config.headless});
    return "Gameplay";
}

void BeforeFrame(const AppConfig&) {
    if (Autopilot* autopilot = TheAutopilot().get()) autopilot->BeforeFrame();
}

void ShutdownGame() { TheAutopilot().reset(); }

}  // namespace skybounce
