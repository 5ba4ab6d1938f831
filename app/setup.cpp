#include "app/setup.h"

#include <algorithm>
#include <memory>

#include "actors/ActorTemplates.h"
#include "actors/Diamond.h"
#include "actors/Platform.h"
#include "actors/Player.h"
#include "game/Autopilot.h"
#include "game/GameConfiguration.h"
#include "game/GameController.h"
#include "game/GameplayScene.h"
#include "game/HumanAutopilot.h"
#include "game/LevelLine.h"
#include "kit/core/KitTemplates.h"
#include "kit/core/Managers.h"
#include "kit/core/SplashScreenManager.h"
#include "kit/remote/RemoteSettingsManager.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/render.h"
#include "platform/physics/physics2d.h"
#include "platform/prefs/preference_store.h"
#include "platform/sdk/sdk_set.h"

namespace skybounce {
namespace {

std::unique_ptr<Pilot>& TheAutopilot() {
    static std::unique_ptr<Pilot> autopilot;
    return autopilot;
}

GameController* Controller() { return GameController::instance.get(); }

Player* Ball() {
    GameController* c = Controller();
    return c ? c->thePlayer : nullptr;
}

// When each run's player touched, completed each level and fell: what the
// tuning report measures. Kept for the first runs of a session.
class RunTimeline {
public:
    static constexpr size_t k_Runs = 500;

    // All the room it needs is made here, so that watching a frame allocates nothing.
    RunTimeline() {
        m_Runs.reserve(k_Runs);
        m_LevelAt.reserve(4096);
    }

    void Watch() {
        GameController* c = Controller();
        const int run = engine::Engine::Get().sceneLoads() - 1;
        if (!c || run < 0 || size_t(run) >= k_Runs) return;
        if (m_Runs.size() <= size_t(run)) m_Runs.resize(run + 1, Run{.firstLevel = m_LevelAt.size()});
        Run& r = m_Runs[run];
        r.continueOffered = r.continueOffered || c->continueUsed;
        r.continueTaken = r.continueTaken || c->continueTaken;
        if (r.fellAt >= 0) return;
        const double now = engine::Time::time();
        if (r.touchAt < 0 && c->firstTouch) r.touchAt = now;
        // Only the newest run grows, so each run's level times stay together.
        for (; r.levels < size_t(std::max(c->level, 0)); ++r.levels) m_LevelAt.push_back(now);
        if (r.touchAt >= 0 && Ball() && !Ball()->gameObject()->activeInHierarchy()) {
            r.fellAt = now;
            r.fellAtLevel = c->level;
        }
    }
    nlohmann::json ToJson() const {
        nlohmann::json out = nlohmann::json::array();
        for (const Run& r : m_Runs) {
            nlohmann::ordered_json j;
            j["touchAt"] = r.touchAt;
            const auto first = m_LevelAt.begin() + long(r.firstLevel);
            j["levelAt"] = std::vector<double>(first, first + long(r.levels));
            j["fellAt"] = r.fellAt >= 0 ? nlohmann::ordered_json(r.fellAt) : nlohmann::ordered_json();
            j["fellAtLevel"] = r.fellAt >= 0 ? nlohmann::ordered_json(r.fellAtLevel) : nlohmann::ordered_json();
            j["continueOffered"] = r.continueOffered;
            j["continueTaken"] = r.continueTaken;
            out.push_back(nlohmann::json(j));
        }
        return out;
    }
    void Clear() {
        m_Runs.clear();
        m_LevelAt.clear();
    }

private:
    struct Run {
        double touchAt = -1;
        size_t firstLevel = 0;  // into m_LevelAt
        size_t levels = 0;
        double fellAt = -1;
        int fellAtLevel = -1;
        bool continueOffered = false;
        bool continueTaken = false;
    };
    std::vector<Run> m_Runs;
    std::vector<double> m_LevelAt;  // the times at which each run completed each level
};

RunTimeline& TheRuns() {
    static RunTimeline runs;
    return runs;
}

// What the main camera shows: for the platforms wholly in view (by kind), the
// diamonds and the level lines there, their heights as fractions of the view
// from its top.
nlohmann::json WhatTheCameraSees() {
    nlohmann::json seen;
    for (const char* kind : {"plain", "moving", "cracked", "diamonds", "levelLines"}) seen[kind] = nlohmann::json::array();
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return seen;
    const engine::Rect view = cam->WorldViewRect();
    // Platforms count when their collider is wholly in view, diamonds by their
    // centre, level lines (wider than the view) by their height.
    enum class Fit { Whole, Centre, Height };
    auto add = [&](const char* kind, const engine::GameObject* go, Fit fit) {
        engine::Vec2 p = go->transform()->position().xy(), half{0, 0};
        if (const auto* box = go->GetComponent<engine::BoxCollider2D>(); box && fit == Fit::Whole) half = box->size() * 0.5f;
        const bool across = fit == Fit::Height || (p.x - half.x >= view.x && p.x + half.x <= view.x + view.width);
        if (across && p.y - half.y >= view.y && p.y + half.y <= view.y + view.height)
            seen[kind].push_back((view.y + view.height - p.y) / view.height);
    };
    auto& eng = engine::Engine::Get();
    for (engine::GameObject* go : eng.FindGameObjectsWithTag(k_PlatformTag))
        if (const Platform* platform = go->GetComponent<Platform>()) add(platform->isMovingPlatform ? "moving" : "plain", go, Fit::Whole);
    // The pieces of a broken one share the tag, not the name.
    for (engine::GameObject* go : eng.FindGameObjectsWithTag(k_CrackedPlatformTag))
        if (go->name().find(k_CrackedPlatformTag) != std::string::npos) add("cracked", go, Fit::Whole);
    for (engine::GameObject* go : eng.FindGameObjectsWithTag(Diamond::k_Tag)) add("diamonds", go, Fit::Centre);
    for (engine::GameObject* go : eng.FindGameObjectsWithTag(LevelLine::k_Tag)) add("levelLines", go, Fit::Height);
    return seen;
}

PlayerModel ModelOf(const AppConfig& config) {
    PlayerModel model = PlayerModel::Named(config.humanSkill).value_or(PlayerModel::Casual());
    if (config.reactionMin >= 0) {
        model.reactionMin = config.reactionMin;
        model.reactionMax = config.reactionMax;
    }
    if (config.aimError >= 0) model.aimError = config.aimError;
    if (config.apexError >= 0) model.apexError = config.apexError;
    if (config.fingerSpeed > 0) model.fingerSpeed = config.fingerSpeed;
    return model;
}

void AddGameSummaryFields() {
    AddSummaryField("level", [] { return Controller() ? Controller()->level : 0; });
    AddSummaryField("firstTouch", [] { return Controller() && Controller()->firstTouch; });
    // The offer was made (continueUsed), and a video was watched for it (continueTaken).
    AddSummaryField("continueUsed", [] { return Controller() && Controller()->continueUsed; });
    AddSummaryField("continueTaken", [] { return Controller() && Controller()->continueTaken; });
    AddSummaryField("distance", [] { return Controller() ? Controller()->distance : 0.f; });
    AddSummaryField("ballActive", [] { return Ball() && Ball()->gameObject()->activeInHierarchy(); });
    AddSummaryField("ballX", [] { return Ball() ? Ball()->transform()->position().x : 0.f; });
    AddSummaryField("ballY", [] { return Ball() ? Ball()->transform()->position().y : 0.f; });
    AddSummaryField("turboCharges", [] { return Ball() ? Ball()->turboCharges : 0; });
    AddSummaryField("movement", [] {
        GameConfiguration* config = GameConfiguration::Instance();
        return std::string(config ? ToString(config->MovementXData.Movement) : "");
    });
    AddSummaryField("splashFinished", [] {
        PelmoraSDKSlim::Managers* m = PelmoraSDKSlim::Managers::Instance();
        return m && m->SplashScreen && m->SplashScreen->IsFinished;
    });
    AddSummaryField("remoteSettingsFromServer", [] { return PelmoraSDKSlim::RemoteSettingsManager::s_WasLastUpdatedFromServer; });
    AddSummaryField("runs", [] { return TheRuns().ToJson(); });
    AddSummaryField("sceneLoads", [] { return engine::Engine::Get().sceneLoads(); });
    AddSummaryField("platforms", [] { return engine::Engine::Get().CountWithTag(k_PlatformTag); });
    AddSummaryField("inView", [] { return WhatTheCameraSees(); });
    AddSummaryField("prefs", [] {
        // The entries come sorted, so each goes in at the end: linear in the store's size.
        nlohmann::json prefs = nlohmann::json::object();
        auto& map = prefs.get_ref<nlohmann::json::object_t&>();
        for (auto& e : engine::Prefs().All()) {
            nlohmann::json value;
            switch (e.type) {
                case engine::PreferenceStore::Type::Int: value = std::stoll(e.value); break;
                case engine::PreferenceStore::Type::Float: value = std::strtod(e.value.c_str(), nullptr); break;
                case engine::PreferenceStore::Type::String: value = std::move(e.value); break;
            }
            map.emplace_hint(map.end(), std::move(e.key), std::move(value));
        }
        return prefs;
    });
}

// Writes in play reach the disk here, where a phone may be about to end the app:
// at a scene load on the store's worker, so that no frame waits for the disk;
// at a pause and at quit on the spot.
struct PreferenceSync final : engine::System {
    void OnSceneLoaded() override { engine::Prefs().SyncInBackground(); }
    void OnApplicationPause(bool paused) override {
        if (paused) engine::Prefs().Sync();
    }
    void OnApplicationQuit() override { engine::Prefs().Sync(); }
};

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
    static PreferenceSync sync;
    engine::Engine::Get().AddSystem(&sync);
    AddGameSummaryFields();
    if (config.autoplayHuman)
        TheAutopilot() = std::make_unique<HumanAutopilot>(config.seed, ModelOf(config));
    else if (config.autoplay)
        TheAutopilot() = std::make_unique<Autopilot>();
    else
        TheAutopilot().reset();
    engine::sdk::Sdks().Configure({config.dataDir, config.remoteSettings, config.remoteConfig, config.adsFile, !config.headless});
    return "Gameplay";
}

void BeforeFrame(const AppConfig&) {
    TheRuns().Watch();
    if (Pilot* autopilot = TheAutopilot().get()) autopilot->BeforeFrame();
}

void ShutdownGame() {
    TheAutopilot().reset();
    TheRuns().Clear();
}

}  // namespace skybounce
