/*
 * Takes the game from a loaded configuration to a named start scene, one GameSetup stage per call,
 * and registers what the run summary reports about it. SetupGame runs the stages back to back,
 * while another caller can call Next itself and do other work in between. The summary fields are
 * functions that look up the live controller, ball and managers when called, so they can be
 * registered before any of those exist. BeforeFrame then runs ahead of each engine step, and
 * ShutdownGame drops the pilot and the run records kept in App().
 */
#include "app/setup.h"

#include <algorithm>
#include <memory>

#include "actors/ActorTemplates.h"
#include "actors/Diamond.h"
#include "actors/Platform.h"
#include "actors/Player.h"
#include "app/app_state.h"
#include "app/summary.h"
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

// May be null, as a summary can be asked for with no game controller alive; the callers here check
// before they use it.
GameController* Controller() { return GameController::instance.get(); }

Player* Ball() {
    GameController* c = Controller();
    return c ? c->thePlayer : nullptr;
}

// What the main camera shows: for the platforms wholly in view (by kind), the
// diamonds and the level lines there, their heights as fractions of the view
// from its top.
nlohmann::json WhatTheCameraSees() {
    // Each kind gets its empty list first, so a reader finds all five names even with no camera or
    // nothing in view.
    nlohmann::json seen;
    for (const char* kind : {"plain", "moving", "cracked", "diamonds", "levelLines"}) seen[kind] = nlohmann::json::array();
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return seen;
    const engine::Rect view = cam->WorldViewRect();
    // Platforms count when their collider is wholly in view, diamonds by their
    // centre, level lines (wider than the view) by their height.
    enum class Fit { Whole, Centre, Height };
    // Appends the height of one object if it fits the view. With view.y -5 and height 10, an
    // object at y 3 gives (-5 + 10 - 3) / 10 = 0.2, a fifth of the way down from the top. The
    // extent is taken from the box only for Fit::Whole; otherwise half stays zero and the position
    // alone is tested.
    auto add = [&](const char* kind, const engine::GameObject* go, Fit fit) {
        engine::Vec2 p = go->transform()->position().xy(), half{0, 0};
        if (const auto* box = go->GetComponent<engine::BoxCollider2D>(); box && fit == Fit::Whole) half = box->size() * 0.5f;
        const bool across = fit == Fit::Height || (p.x - half.x >= view.x && p.x + half.x <= view.x + view.width);
        if (across && p.y - half.y >= view.y && p.y + half.y <= view.y + view.height)
            seen[kind].push_back((view.y + view.height - p.y) / view.height);
    };
    auto& eng = engine::Engine::Get();
    // An object with the tag but no Platform component is left out, since its kind could not be
    // told.
    for (engine::GameObject* go : eng.FindGameObjectsWithTag(k_PlatformTag))
        if (const Platform* platform = go->GetComponent<Platform>()) add(platform->isMovingPlatform ? "moving" : "plain", go, Fit::Whole);
    // The pieces of a broken one share the tag, not the name.
    for (engine::GameObject* go : eng.FindGameObjectsWithTag(k_CrackedPlatformTag))
        if (go->name().find(k_CrackedPlatformTag) != std::string::npos) add("cracked", go, Fit::Whole);
    for (engine::GameObject* go : eng.FindGameObjectsWithTag(Diamond::k_Tag)) add("diamonds", go, Fit::Centre);
    for (engine::GameObject* go : eng.FindGameObjectsWithTag(LevelLine::k_Tag)) add("levelLines", go, Fit::Height);
    return seen;
}

// Starts from the named skill, or the casual one when the name is unknown, and lays the command
// line's values over it. Negative means not given, so 0 is a real override for reaction, aim and
// apex error, while a finger speed must be above 0 to count. reactionMin decides for both ends of
// the reaction range: at -1 a given reactionMax is ignored.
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

// Every function here needs a fallback for a missing object, because BuildSummary may run before
// the scene is up or after it is gone. Capture no pointers in them: look the object up inside, so
// that a reloaded scene is followed.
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
    AddSummaryField("remoteSettingsFromServer", [] { return bool(PelmoraSDKSlim::RemoteSettingsManager::s_WasLastUpdatedFromServer); });
    AddSummaryField("runs", [] { return App().runs.ToJson(); });
    AddSummaryField("sceneLoads", [] { return engine::Engine::Get().sceneLoads(); });
    AddSummaryField("platforms", [] { return engine::Engine::Get().CountWithTag(k_PlatformTag); });
    AddSummaryField("inView", [] { return WhatTheCameraSees(); });
    AddSummaryField("prefs", [] {
        // The entries come sorted, so each goes in at the end: linear in the store's size.
        nlohmann::json prefs = nlohmann::json::object();
        // Works on the object's underlying map, since the hinted insert below is not offered by
        // the json type itself. The hint only affects speed: out of order entries would still land
        // in the right place.
        auto& map = prefs.get_ref<nlohmann::json::object_t&>();
        for (auto& e : engine::Prefs().All()) {
            nlohmann::json value;
            switch (e.type) {
                // stoll throws on text that does not start with a number, and BuildSummary then
                // turns the whole prefs field into null; strtod gives 0 for such text instead.
                case engine::PreferenceStore::Type::Int: value = std::stoll(e.value); break;
                case engine::PreferenceStore::Type::Float: value = std::strtod(e.value.c_str(), nullptr); break;
                case engine::PreferenceStore::Type::String: value = std::move(e.value); break;
            }
            map.emplace_hint(map.end(), std::move(e.key), std::move(value));
        }
        return prefs;
    });
}

}  // namespace

// Keeps a reference, not a copy: the config must outlive the stages.
GameSetup::GameSetup(const AppConfig& config) : m_config(config) {}
// Defined here because the header only forward-declares GameConfiguration, and destroying the
// unique_ptr needs the full type.
GameSetup::~GameSetup() = default;

// The stage number moves on before the stage runs, so no stage runs twice. A good set-up returns
// true, true, false and leaves a scene name; a failure in the first stage returns false at once
// and leaves it empty. False alone therefore does not mean success: check scene().
bool GameSetup::Next() {
    std::string error;
    switch (m_stage++) {
        case 0:
            m_loaded = GameConfiguration::Load(&error);
            if (!m_loaded) break;
            PelmoraSDKSlim::RegisterKitTemplates();
            RegisterActorTemplates();
            RegisterGame();
            return true;
        case 1:
            // The pools are built from the configuration while this object still owns it; the next
            // stage gives it away.
            if (!SetupPools(*m_loaded, &error)) break;
            return true;
        case 2:
            // m_loaded is null from here on. The shared instance is set only after loading and
            // pools have both succeeded.
            GameConfiguration::SetInstance(std::move(m_loaded));
            engine::Engine::Get().AddSystem(&App().sync);
            AddGameSummaryFields();
            // The human-like pilot wins when both autoplay flags are set. With neither, a pilot
            // left in App() by an earlier set-up is removed.
            if (m_config.autoplayHuman)
                App().autopilot = std::make_unique<HumanAutopilot>(m_config.seed, ModelOf(m_config));
            else if (m_config.autoplay)
                App().autopilot = std::make_unique<Autopilot>();
            else
                App().autopilot.reset();
            engine::sdk::Sdks().Configure({m_config.dataDir, m_config.remoteSettings, m_config.remoteConfig,
                                           m_config.adsFile, !m_config.headless});
            // Set last, as a non-empty name is the sign that every stage went through.
            m_scene = "Gameplay";
            return false;
        default:
            return false;
    }
    // Reached only by the breaks above, with the error text filled in by the failed call. Stage 3
    // falls into the default case, so further calls return false without logging again.
    engine::Log::Error("The game cannot start: " + error);
    m_stage = 3;
    return false;
}

std::string SetupGame(const AppConfig& config) {
    GameSetup setup(config);
    while (setup.Next()) {
    }
    return setup.scene();
}

void BeforeFrame(const AppConfig&) {
    App().runs.Watch();
    // There is no pilot unless autoplay was asked for.
    if (Pilot* autopilot = App().autopilot.get()) autopilot->BeforeFrame();
}

void ShutdownGame() {
    App().autopilot.reset();
    App().runs.Clear();
}

}  // namespace skybounce
