#pragma once
// A headless run for the steering: a 1000 x 2000 pixel screen, the main
// camera at X 0 with orthographic size 5 (walls at -2.5 and +2.5, 200 pixels
// per world unit), and the ball with its body, Player and the five variants.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "actors/ActorTemplates.h"
#include "actors/Player.h"
#include "game/GameConfiguration.h"
#include "kit/core/SplashScreenManager.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/render.h"
#include "platform/engine/resources.h"
#include "platform/physics/physics2d.h"
#include "platform/runtime/runtime.h"
#include "steering/MovementXBase.h"
#include "steering/Steering.h"
#include "tests/expect_log.h"

namespace skybounce::test {

inline constexpr const char* k_RunScene = "SteeringRun";
inline constexpr float k_BallY = 3;

// Screen X in pixels of a world X under the rig's camera.
constexpr float Px(float worldX) { return 500 + 200 * worldX; }

// Tuning the rows start from; each row changes what it is about.
inline MovementXData BaseData(MovementXData::TypeMovement movement) {
    MovementXData d;
    d.Movement = movement;
    d.CanPortal = false;
    d.PortalMove = 0.2f;
    d.Simple = {6, 0};
    d.Damping = {10, 0.3f};
    d.DampingV2 = {10, 0.2f, 0.5f};
    d.Velocity = {10};
    return d;
}

// One frame of pointer input, then one physics step.
struct Act {
    enum Kind { Hold, Down, Move, Up } kind = Hold;
    float px = 0;
};

class SteeringRig : public ::testing::Test {
protected:
    // The ball asks for the splash, which no scene here holds: the kit makes a bare one.
    sbtest::ExpectLogged m_bareSplash{{"Error: FindDeepChild didn't find: 'SplashBackground' on GameObject: 'New Game Object'",
                                       "Error: FindDeepChild didn't find: 'SplashLogo' on GameObject: 'New Game Object'"},
                                      sbtest::ExpectLogged::AnyNumber};
    void SetUp() override {
        engine::Runtime::Reset();
        engine::Input::Reset();
        engine::Screen::width() = 1000;
        engine::Screen::height() = 2000;
        UseData(BaseData(MovementXData::TypeMovement::Simple));
        engine::Engine::Get().RegisterScene(k_RunScene, [this] { BuildRun(); });
        ASSERT_TRUE(engine::Engine::Get().LoadSceneNow(k_RunScene));
    }

    void TearDown() override {
        engine::Input::Reset();
        engine::Screen::width() = 1080;
        engine::Screen::height() = 1920;
        engine::Runtime::Reset();
    }

    static void UseData(const MovementXData& data) {
        auto config = std::make_unique<GameConfiguration>();
        config->MovementXData = data;
        config->gravityScalePerLevel = {0};
        config->playerVelocityPerLevel = {12};
        GameConfiguration::SetInstance(std::move(config));
    }
    static MovementXData& Data() { return GameConfiguration::Instance()->MovementXData; }

    void BuildRun() {
        engine::GameObject* cam = engine::GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->transform()->SetPosition({0, 0, -10});
        camera = cam->AddComponent<engine::Camera>();
        camera->orthographicSize = orthoSize;

        if (fromTemplate) {
            // The game's own ball, steering and all.
            RegisterActorTemplates();
            ball = engine::Instantiate(*engine::Resources::FindTemplate(k_BallTemplate), {startX, k_BallY, 0}, 0);
            body = ball->GetComponent<engine::Rigidbody2D>();
            player = ball->GetComponent<Player>();
            return;
        }
        ball = engine::GameObject::Create("Ball");
        ball->transform()->SetPosition({startX, k_BallY, 0});
        ball->transform()->SetLocalScale({scaleX, 1, 1});
        body = ball->AddComponent<engine::Rigidbody2D>();
        body->SetGravityScale(0);
        player = ball->AddComponent<Player>();
        AddMovementComponents(ball);
    }

    // Builds the next run, as the reload of the game scene does.
    void Reload() { ASSERT_TRUE(engine::Engine::Get().LoadSceneNow(k_RunScene)); }

    // The first accepted touch of a run.
    void FirstTouch() { player->MovementIsOn(); }

    void Frame(Act act = {}, float dt = engine::Time::fixedDeltaTime()) {
        engine::Input::BeginFrame();
        switch (act.kind) {
            case Act::Down: engine::Input::PointerDown({act.px, 100}); break;
            case Act::Move: engine::Input::PointerMove({act.px, 100}); break;
            case Act::Up: engine::Input::PointerUp(); break;
            case Act::Hold: break;
        }
        engine::Engine::Get().Step(dt);
    }

    float BallX() const { return body->position().x; }

    template <class T>
    T* Variant() const {
        return ball->GetComponent<T>();
    }

    float startX = 0;
    float scaleX = 1;
    float orthoSize = 5;
    bool fromTemplate = false;
    engine::Camera* camera = nullptr;
    engine::GameObject* ball = nullptr;
    engine::Rigidbody2D* body = nullptr;
    Player* player = nullptr;
};

}  // namespace skybounce::test
