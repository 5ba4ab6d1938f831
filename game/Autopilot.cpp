#include "game/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "actors/Platform.h"
#include "actors/Player.h"
#include "game/GameConfiguration.h"
#include "game/GameController.h"
#include "kit/core/Managers.h"
#include "kit/core/SplashScreenManager.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/render.h"
#include "platform/physics/physics2d.h"

namespace skybounce {
namespace {

constexpr double k_ReactionTime = 0.3;     // before the first press of a run
constexpr double k_LiftTime = 0.05;        // finger up for a few physics steps, so steering sees the lift
constexpr float k_PressHeight = 0.2f;      // of the screen height, from the bottom
constexpr float k_FingerSpeed = 2.5f;      // screen widths per second
constexpr float k_ClearAbove = 0.3f;       // a target must lie this far below the apex
constexpr float k_NextAbove = 0.2f;        // "above the ball" starts this far up
constexpr float k_EdgeMargin = 0.06f;      // of the screen width: lift and re-centre the finger there
constexpr float k_AimSpread = 0.9f;        // a player's landings scatter this wide around the centre

// Where on a platform the autopilot lands: near the centre, off by an amount
// that follows from the platform's place (repeatable, and no draw from the
// game's random source).
float AimOffset(engine::Vec3 platform) {
    const float h = std::fabs(platform.x) * 7.31f + std::fabs(platform.y) * 3.17f;
    return (h - std::floor(h) - 0.5f) * k_AimSpread;
}

}  // namespace

bool IsLandable(const engine::GameObject& go) {
    return go.CompareTag(k_PlatformTag) || go.CompareTag(k_CrackedPlatformTag) || go.CompareTag(k_StartPlatformTag);
}

void Autopilot::Reset() {
    Lift();
    m_Rising = false;
    m_Target.reset();
    m_PressAt = engine::Time::time() + k_ReactionTime;
}

void Pilot::BeforeFrame() {
    engine::Engine& e = engine::Engine::Get();
    if (e.sceneLoads() != m_SceneLoads) {
        m_SceneLoads = e.sceneLoads();
        Reset();
    }
    GameController* controller = GameController::instance.get();
    Player* ball = controller ? controller->thePlayer : nullptr;
    engine::Camera* cam = engine::Camera::main();
    if (!ball || !cam) return;
    if (!ball->gameObject()->activeInHierarchy()) {
        Lift();  // the ball fell: let the run end
        return;
    }
    Play(*ball, *cam);
}

void Pilot::Lift() {
    if (m_Down) engine::Input::PointerUp();
    m_Down = false;
}

bool Pilot::SplashCovers() {
    PelmoraSDKSlim::SplashScreenManager* splash = PelmoraSDKSlim::Managers::Instance()->SplashScreen.get();
    return splash && !splash->IsFinished;
}

void Autopilot::Play(Player& player, engine::Camera& camera) {
    Player* ball = &player;
    engine::Camera* cam = &camera;
    if (SplashCovers() || engine::Time::time() < m_PressAt) return;

    auto* body = ball->GetComponent<engine::Rigidbody2D>();
    const engine::Vec3 pos = ball->transform()->position();
    const float vy = body ? body->velocity().y : 0.f;
    ChooseTarget(pos, vy, body ? body->gravityScale() : 1.f);

    const float width = float(engine::Screen::width());
    const float y = float(engine::Screen::height()) * k_PressHeight;
    GameConfiguration* config = GameConfiguration::Instance();
    // A swipe moves the ball by the finger's motion; the other variants chase the finger.
    const bool relative = config && config->MovementXData.Movement == MovementXData::TypeMovement::Simple;
    if (!m_Down) {
        // Press where the ball is (a swipe starts from the middle), so that
        // steering takes over without a jump.
        const float x = relative ? width / 2 : cam->WorldToScreenPoint(pos).x;
        m_Pointer = {std::clamp(x, 1.f, width - 1), y};
        engine::Input::PointerDown(m_Pointer);
        m_Down = true;
        return;
    }
    const float goalX = m_Target ? m_Target->transform()->position().x + AimOffset(m_Target->transform()->position())
                                 : pos.x;
    m_TargetX = goalX;
    const float step = k_FingerSpeed * width * engine::Time::unscaledDeltaTime();
    float dx;
    if (relative) {
        const float swipe = std::max(config->MovementXData.Simple.SwipeKof, 0.01f);
        dx = std::clamp((goalX - pos.x) / swipe * width, -step, step);
        const float next = m_Pointer.x + dx;
        if (next < width * k_EdgeMargin || next > width * (1 - k_EdgeMargin)) {
            // Out of room: lift the finger and put it down again in the middle.
            engine::Input::PointerUp();
            m_Down = false;
            m_PressAt = engine::Time::time() + k_LiftTime;
            return;
        }
    } else {
        const float goal = std::clamp(cam->WorldToScreenPoint({goalX, pos.y, 0}).x, 1.f, width - 1);
        dx = std::clamp(goal - m_Pointer.x, -step, step);
    }
    if (dx != 0) {
        m_Pointer.x += dx;
        engine::Input::PointerMove(m_Pointer);
    }
}

float Apex(float y, float vy, float gravityScale) {
    const float g = std::fabs(engine::Physics2D::gravity().y) * std::max(gravityScale, 0.01f);
    return vy > 0 ? y + vy * vy / (2 * g) : y;
}

LandingChoice ChooseLanding(engine::Vec3 pos, float vy, float gravityScale, float viewTop, float clearance) {
    const float apex = Apex(pos.y, vy, gravityScale);
    LandingChoice choice;
    for (const auto& owned : engine::Engine::Get().Objects()) {
        engine::GameObject* go = owned.get();
        if (!go->activeInHierarchy() || go->destroyed() || !IsLandable(*go)) continue;
        const float y = go->transform()->position().y;
        if (y > viewTop) continue;
        if (y > pos.y + k_NextAbove) {
            if (y < apex - clearance && (!choice.next || y < choice.next->transform()->position().y))
                choice.next = go;
        } else if (y < pos.y && (!choice.below || y > choice.below->transform()->position().y)) {
            choice.below = go;
        }
    }
    return choice;
}

void Autopilot::ChooseTarget(engine::Vec3 pos, float vy, float gravityScale) {
    const bool rising = vy > 0;
    const bool lost = !m_Target || !m_Target->activeInHierarchy();
    if (rising == m_Rising && !lost) {
        // While falling, a target that is no longer below the ball was missed.
        if (rising || m_Target->transform()->position().y < pos.y) return;
    }
    m_Rising = rising;
    const LandingChoice choice = ChooseLanding(pos, vy, gravityScale, std::numeric_limits<float>::infinity(), k_ClearAbove);
    if (rising) {
        m_Target = choice.next ? choice.next : choice.below;
    } else if (!m_Target || lost || m_Target->transform()->position().y >= pos.y) {
        m_Target = choice.below;
    }
}

}  // namespace skybounce
