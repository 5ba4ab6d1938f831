#include "game/Autopilot.h"

#include <algorithm>
#include <cmath>

#include "actors/Platform.h"
#include "actors/Player.h"
#include "game/GameConfiguration.h"
#include "game/GameController.h"
#include "kit/core/Managers.h"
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

bool IsLandable(const engine::GameObject& go) {
    return go.CompareTag(k_PlatformTag) || go.CompareTag(k_CrackedPlatformTag);
}

}  // namespace

void Autopilot::Reset() {
    if (m_Down) engine::Input::PointerUp();
    m_Down = false;
    m_Rising = false;
    m_Target.reset();
    m_PressAt = engine::Time::time + k_ReactionTime;
}

void Autopilot::BeforeFrame() {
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
        // The ball fell: lift the finger and let the run end.
        if (m_Down) engine::Input::PointerUp();
        m_Down = false;
        return;
    }
    PelmoraSDKSlim::SplashScreenManager* splash = PelmoraSDKSlim::Managers::Instance()->SplashScreen.get();
    if ((splash && !splash->IsFinished) || engine::Time::time < m_PressAt) return;

    auto* body = ball->GetComponent<engine::Rigidbody2D>();
    const engine::Vec3 pos = ball->transform()->position();
    const float vy = body ? body->velocity().y : 0.f;
    ChooseTarget(pos, vy, body ? body->gravityScale() : 1.f);

    const float width = float(engine::Screen::width);
    const float y = float(engine::Screen::height) * k_PressHeight;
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
    const float step = k_FingerSpeed * width * engine::Time::unscaledDeltaTime;
    float dx;
    if (relative) {
        const float swipe = std::max(config->MovementXData.Simple.SwipeKof, 0.01f);
        dx = std::clamp((goalX - pos.x) / swipe * width, -step, step);
        const float next = m_Pointer.x + dx;
        if (next < width * k_EdgeMargin || next > width * (1 - k_EdgeMargin)) {
            // Out of room: lift the finger and put it down again in the middle.
            engine::Input::PointerUp();
            m_Down = false;
            m_PressAt = engine::Time::time + k_LiftTime;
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

void Autopilot::ChooseTarget(engine::Vec3 pos, float vy, float gravityScale) {
    const bool rising = vy > 0;
    const bool lost = !m_Target || !m_Target->activeInHierarchy();
    if (rising == m_Rising && !lost) {
        // While falling, a target that is no longer below the ball was missed.
        if (rising || m_Target->transform()->position().y < pos.y) return;
    }
    m_Rising = rising;
    const float g = std::fabs(engine::Physics2D::gravity().y) * std::max(gravityScale, 0.01f);
    const float apex = rising ? pos.y + vy * vy / (2 * g) : pos.y;

    engine::GameObject* next = nullptr;   // lowest landable above the ball, under the apex
    engine::GameObject* below = nullptr;  // highest landable below the ball
    for (const auto& owned : engine::Engine::Get().Objects()) {
        engine::GameObject* go = owned.get();
        if (!go->activeInHierarchy() || go->destroyed() || !IsLandable(*go)) continue;
        const float y = go->transform()->position().y;
        if (y > pos.y + k_NextAbove) {
            if (y < apex - k_ClearAbove && (!next || y < next->transform()->position().y)) next = go;
        } else if (y < pos.y && (!below || y > below->transform()->position().y)) {
            below = go;
        }
    }
    if (rising) {
        m_Target = next ? next : below;
    } else if (!m_Target || lost || m_Target->transform()->position().y >= pos.y) {
        m_Target = below;
    }
}

}  // namespace skybounce
