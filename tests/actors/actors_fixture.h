/*
 * Gives each test a freshly reset engine with a fixed random seed, a small configuration and
 * object pools, and lets it drive time by hand. SetUp installs the configuration first, then
 * registers the templates, then the pools, because a pool is made from a template that must
 * already be found by name. A test builds its objects, usually the ball through SpawnBall, and
 * advances the engine with Frames or Seconds. TearDown puts back the static state that would
 * otherwise reach the next test in the same process.
 */
#pragma once
// A small climb without the game's scene: the shipped tuning with short
// per-level tables, the actors' templates and pools, a floating-text stand-in
// in pool 4859 and the ball.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/ActorTemplates.h"
#include "actors/ParticleEffect.h"
#include "actors/Platform.h"
#include "actors/Player.h"
#include "game/GameConfiguration.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/pool.h"
#include "platform/engine/random.h"
#include "platform/engine/resources.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui.h"
#include "platform/physics/physics2d.h"
#include "platform/runtime/runtime.h"
#include "tests/expect_log.h"

namespace actors_test {

using namespace engine;
using skybounce::GameConfiguration;
using skybounce::Player;

// Serves both as the configuration's textEffectID and as the id SetUp registers, so the two cannot
// drift apart.
inline constexpr int k_TextPool = 4859;
inline constexpr const char* k_TestTextTemplate = "TestTextEffect";

// The ids must stay distinct, since SetUp registers pools under them; enemyID and highscoreLineID
// get no pool here. Each per-level table has three entries, which a test has to extend if it needs
// distinct values for more levels.
inline std::unique_ptr<GameConfiguration> TestConfiguration() {
    auto c = std::make_unique<GameConfiguration>();
    c->platformID = 1;
    c->movingPlatformID = 2;
    c->diamondID = 3;
    c->diamondParticlesID = 4;
    c->enemyID = 5;
    c->textEffectID = k_TextPool;
    c->dustPoofID = Player::k_DustPoolId;
    c->diamondSparkID = 6;
    c->highscoreLineID = 7;
    c->crackedPlatfromID = 8;
    c->confettiID = 9;
    c->lightRadiusMin = 3;
    c->lightRadiusMax = 6;
    c->crackedPlatformAfter = 4;
    c->movingPlatformAfter = 2;
    c->initialFeverRadius = 0.45f;
    c->feverRadiusDecreaseByLevel = 0.03f;
    c->movingPlatformSpeed = 2.0f;
    c->platformDistancePerLevel = {2.2f, 2.3f, 2.4f};
    c->playerVelocityPerLevel = {12.0f, 12.5f, 13.0f};
    c->gravityScalePerLevel = {1.5f, 1.6f, 1.7f};
    c->platformsPerLevel = {15, 16, 18};
    c->backgroundColors = {Color::RGBA8(49, 77, 121)};
    c->textEffectColors = {Color::White()};
    return c;
}

class ActorsTest : public ::testing::Test {
protected:
    // The ball asks for the splash, which no scene here holds: the kit makes a bare one.
    sbtest::ExpectLogged m_bareSplash{{"Error: FindDeepChild didn't find: 'SplashBackground' on GameObject: 'New Game Object'",
                                       "Error: FindDeepChild didn't find: 'SplashLogo' on GameObject: 'New Game Object'"},
                                      sbtest::ExpectLogged::AnyNumber};
    static constexpr float kDt = 0.02f;  // one physics step per frame

    void SetUp() override {
        engine::Runtime::Reset();
        Log::SetConsole(false);
        Log::Capture(true);
        Log::ClearCaptured();
        Time::fixedDeltaTime() = kDt;
        // A fixed seed makes the engine's random draws repeat from run to run.
        Random::InitState(7);
        GameConfiguration::SetInstance(TestConfiguration());
        // A borrowed pointer: the singleton owns the configuration, and a test that changes a
        // value through it changes what the actors read from the instance.
        config = GameConfiguration::Instance();
        skybounce::RegisterActorTemplates();
        Resources::RegisterTemplate(k_TestTextTemplate, [] {
            GameObject* go = GameObject::Create(k_TestTextTemplate);
            GameObject::Create("label")->transform()->SetParent(go->transform(), false);
            go->transform()->GetChild(0)->gameObject()->AddComponent<Text>()->SetText("pooled");
            return go;
        });
        RegisterPool(config->platformID, skybounce::k_PlatformTemplate);
        RegisterPool(config->movingPlatformID, skybounce::k_MovingPlatformTemplate);
        RegisterPool(config->crackedPlatfromID, skybounce::k_CrackedPlatformTemplate);
        RegisterPool(config->diamondID, skybounce::k_DiamondTemplate);
        RegisterPool(config->diamondParticlesID, skybounce::k_DiamondParticlesTemplate);
        RegisterPool(config->diamondSparkID, skybounce::k_DiamondSparkTemplate);
        RegisterPool(config->confettiID, skybounce::k_ConfettiTemplate);
        RegisterPool(Player::k_DustPoolId, skybounce::k_BounceDustTemplate);
        RegisterPool(k_TextPool, k_TestTextTemplate);
        // This id and the dust pool's come from constants of the actor classes, not from a field
        // of the configuration.
        RegisterPool(skybounce::CrackedPlatformActivated::k_PoolId, skybounce::k_CrackedPlatformActivatedTemplate);
    }
    void TearDown() override {
        Pools::Clear();
        Tween::KillAll();
        Physics2D::SetGravity({0, -9.81f});
        // The collision matrix is static, so each ordered pair of layers is switched back to
        // colliding, whatever a test or an actor had ignored.
        for (int a = 0; a < Physics2D::kLayerCount; ++a)
            for (int b = 0; b < Physics2D::kLayerCount; ++b) Physics2D::IgnoreLayerCollision(a, b, false);
        Haptics::recorder().Clear();
        engine::Runtime::Reset();
    }

    // ASSERT_NE needs a function returning void and leaves only this one. After a missing template
    // SetUp still goes on to the next pool, but the failure is fatal, so gtest skips the test's
    // body.
    static void RegisterPool(int id, const char* templateName) {
        const Template* t = Resources::FindTemplate(templateName);
        ASSERT_NE(t, nullptr) << templateName;
        Pools::Register(id, *t);
    }
    // The lookup is dereferenced at once, so the template must be registered before the call.
    static GameObject* Build(const char* templateName, Vec3 at) {
        return Instantiate(*Resources::FindTemplate(templateName), at, 0);
    }
    // The ball, started (its first-frame step has run) and at rest at `at`.
    Player* SpawnBall(Vec3 at) {
        ball = Build(skybounce::k_BallTemplate, at)->GetComponent<Player>();
        // This frame also steps the physics, so the ball may have moved; velocity and position are
        // therefore set after it, not before.
        Frames(1);
        ball->myBody->SetVelocity({0, 0});
        ball->myBody->SetPosition(at.xy());
        return ball;
    }
    static void Frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) Engine::Get().Step(dt);
    }
    // Adding 0.5 rounds to the nearest whole frame: 0.3 s at 0.02 is about 15, and stays 15 even
    // if the division lands just under it.
    static void Seconds(float s, float dt = kDt) { Frames(int(s / dt + 0.5f), dt); }
    // Objects of pool `id` taken and not returned.
    static int InUse(int id) { return Pools::Count(id) - Pools::FreeCount(id); }
    // Steps until the ball's body reports a bounce velocity, at most `limit` frames.
    bool FallUntilBounce(int limit = 200) {
        // Velocity is read after each step, so a ball already rising faster than 5 counts on the
        // first frame. The default 200 frames are 4 s of play.
        for (int i = 0; i < limit; ++i) {
            Frames(1);
            if (ball->myBody->velocity().y > 5) return true;
        }
        return false;
    }
    // The result follows the order of the list below, not the order of activation, so tests can
    // compare it with a fixed list.
    static std::vector<GameObject*> ActiveEffects(const Player* p) {
        std::vector<GameObject*> on;
        for (GameObject* e : {p->smokeLight, p->smokeMedium, p->smokeBig, p->rainOrb, p->rain, p->fireOrb, p->stormOrb,
                              p->frostOrb, p->lightningOrb, p->leaves, p->snow})
            if (e->activeSelf()) on.push_back(e);
        return on;
    }
    static std::vector<std::string> Names(const std::vector<GameObject*>& objects) {
        std::vector<std::string> names;
        for (GameObject* go : objects) names.push_back(go->name());
        return names;
    }

    GameConfiguration* config = nullptr;
    // Null until SpawnBall has run; FallUntilBounce reads it without a check.
    Player* ball = nullptr;
};

}  // namespace actors_test
