/*
 * Plays the game through synthetic pointer events, from a delayed and imprecise view of the ball.
 * Each frame Play stores a snapshot in a ring buffer, Perceive picks one old enough to have been
 * noticed, Decide turns it into a landing target and a finger goal, and MoveFinger works towards
 * that goal at a limited speed. The random numbers come from m_Rng alone, so adding, removing or
 * reordering a draw shifts the ones that follow it in a seeded run.
 */
#include "game/HumanAutopilot.h"

#include <algorithm>
#include <cmath>

#include "actors/Player.h"
#include "game/GameConfiguration.h"
#include "game/GameController.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/render.h"
#include "platform/physics/physics2d.h"

namespace skybounce {
namespace {

constexpr float k_PressHeight = 0.2f;  // of the screen height, from the bottom

}  // namespace

HumanAutopilot::HumanAutopilot(uint64_t seed, PlayerModel model)
    : m_Model(model), m_Rng(seed * 0x2545F4914F6CDD1Dull + 0x6A09E667F3BCC909ull) {}

// SplitMix64 step; the top 24 bits scaled by 2^-24 fit a float exactly, so the result lies in [0,
// 1) and never rounds up to 1.
float HumanAutopilot::Uniform() {
    uint64_t z = (m_Rng += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return float(z >> 40) * (1.0f / 16777216.0f);
}

float HumanAutopilot::Normal() {
    // Box-Muller transform. The floor on u1 keeps log away from zero and bounds the result at
    // about 5.7 sigma either way.
    const float u1 = std::max(Uniform(), 1e-7f);
    const float u2 = Uniform();
    return std::sqrt(-2.f * std::log(u1)) * std::cos(6.2831853f * u2);
}

float HumanAutopilot::DrawDelay() {
    return m_Model.reactionMin + (m_Model.reactionMax - m_Model.reactionMin) * Uniform();
}

void HumanAutopilot::Reset() {
    Lift();
    m_Started = false;
    m_PressAt = -1;
    m_Count = 0;
    m_LastSeenAt = -1;
    m_SeenRising = false;
    m_Remaining = 0;
    m_Target.reset();
    m_Delay = DrawDelay();
}

const HumanAutopilot::Seen* HumanAutopilot::Perceive(double now) const {
    // The newest moment of the view that is at least the reaction delay old.
    for (size_t i = 0; i < m_Count; ++i) {
        const Seen& s = Back(i);
        // The scan stops at the last moment already perceived, so a longer newly drawn delay can't
        // take the view back in time.
        if (s.t <= m_LastSeenAt) return nullptr;
        if (s.t <= now - m_Delay) return &s;
    }
    return nullptr;
}

void HumanAutopilot::Play(Player& ball, engine::Camera& camera) {
    engine::Camera* cam = &camera;
    const double now = engine::Time::unscaledTime();
    GameConfiguration* config = GameConfiguration::Instance();
    const bool relative = config && config->MovementXData.Movement == MovementXData::TypeMovement::Simple;

    auto* body = ball.GetComponent<engine::Rigidbody2D>();
    const engine::Vec3 pos = ball.transform()->position();
    const engine::Rect view = cam->WorldViewRect();
    // Recorded before the early returns below, so the history already builds up during the splash
    // and the starting wait.
    m_Seen[m_Head] = {now, {pos.x, pos.y}, body ? body->velocity().y : 0.f, body ? body->gravityScale() : 1.f,
                      view.y + view.height, m_Travel};
    m_Head = (m_Head + 1) % m_Seen.size();
    m_Count = std::min(m_Count + 1, m_Seen.size());

    if (SplashCovers()) return;
    if (!m_Started) {
        if (m_PressAt < 0) m_PressAt = now + m_Delay;
        if (now < m_PressAt) return;
        m_Started = true;
        m_Last = {Reason::Start, now - m_Delay, now, m_Delay, pos.y, view.y + view.height};
        ++m_Decisions;
        m_Delay = DrawDelay();
        m_PressAt = now;  // the first press follows at once
    }
    if (const Seen* seen = Perceive(now)) {
        const bool rising = seen->vy > 0;
        // A change in the sign of the vertical speed means a bounce or an apex; the first moment
        // seen counts as one too.
        if (m_LastSeenAt < 0 || rising != m_SeenRising) {
            Decide(*seen, rising ? Reason::Bounce : Reason::Apex, now, relative);
        } else if (seen->t - m_Last.seenAt >= m_Model.lookInterval) {
            Decide(*seen, Reason::Look, now, relative);
        }
        m_SeenRising = rising;
        m_LastSeenAt = seen->t;
    }
    MoveFinger(now, engine::Time::unscaledDeltaTime(), relative);
}

void HumanAutopilot::Decide(const Seen& seen, Reason reason, double now, bool relative) {
    // It keeps to the platform it aims for while the ball can still land on
    // it, and looks for the next one at each bounce.
    engine::GameObject* target = reason == Reason::Bounce ? nullptr : m_Target.get();
    const float apex = Apex(seen.ball.y, seen.vy, seen.gravityScale);
    if (target) {
        const float y = target->transform()->position().y;
        // Rising, the platform must lie more than the clearance under the apex: with apex 3 and
        // clearance 0.65, below 2.35. Falling, it only has to be under the ball.
        const bool landable = seen.vy > 0 ? y < apex - m_Model.clearance : y < seen.ball.y;
        if (!target->activeInHierarchy() || y > seen.viewTop || !landable) target = nullptr;
    }
    if (!target) {
        const engine::Vec3 ball{seen.ball.x, seen.ball.y, 0};
        const LandingChoice choice = ChooseLanding(ball, seen.vy, seen.gravityScale, seen.viewTop, m_Model.clearance);
        target = seen.vy > 0 && choice.next ? choice.next : choice.below;
        m_Target = target;
    }

    // The ball's sideways speed as seen, over the tenth of a second before.
    float vx = 0;
    for (size_t i = 0; i < m_Count; ++i) {
        const Seen& s = Back(i);
        // Takes the first moment more than 0.1 s older than the one seen, or the oldest held. If
        // that is the seen moment itself, vx stays 0 and nothing is divided by zero.
        if (s.t < seen.t - 0.1 || i + 1 == m_Count) {
            if (seen.t > s.t) vx = (seen.ball.x - s.ball.x) / float(seen.t - s.t);
            break;
        }
    }
    const float spread = m_Model.aimError + m_Model.aimErrorPerSpeed * std::fabs(vx);
    const float goalX = target ? target->transform()->position().x + Normal() * spread : seen.ball.x;

    const float width = float(engine::Screen::width());
    GameConfiguration* config = GameConfiguration::Instance();
    if (relative) {
        // It knows how far its own finger has moved since the moment it saw.
        const float swipe = std::max(config->MovementXData.Simple.SwipeKof, 0.01f);
        // World distance over swipe is a share of the screen width. A goal 1 unit away with swipe
        // 5 on a 1080 px screen is 216 px; if the finger has moved 40 px towards it since, 176
        // remain.
        m_Remaining = (goalX - seen.ball.x) / swipe * width - (m_Travel - seen.travel);
    } else if (engine::Camera* cam = engine::Camera::main()) {
        m_GoalScreenX = std::clamp(cam->WorldToScreenPoint({goalX, seen.ball.y, 0}).x, 1.f, width - 1);
    }
    m_Last = {reason, seen.t, now, m_Delay, target ? target->transform()->position().y : seen.ball.y, seen.viewTop};
    ++m_Decisions;
    m_Delay = DrawDelay();
}

void HumanAutopilot::MoveFinger(double now, float dt, bool relative) {
    const float width = float(engine::Screen::width());
    if (!m_Down) {
        if (now < m_PressAt) return;
        float x = width / 2 + (Uniform() * 2 - 1) * m_Model.replaceSpread * width;
        // Goals are clamped to at least 1, so 0 means none has been set and the finger lands in
        // the middle.
        if (!relative) x = m_GoalScreenX > 0 ? m_GoalScreenX : width / 2;
        m_Pointer = {std::clamp(x, 1.f, width - 1), float(engine::Screen::height()) * k_PressHeight};
        engine::Input::PointerDown(m_Pointer);
        m_Down = true;
        return;
    }
    const float step = m_Model.fingerSpeed * width * dt;
    float dx;
    if (relative) {
        // At 1.6 widths per second, 1080 px and a 1/60 s frame, a step is at most 28.8 px.
        dx = std::clamp(m_Remaining, -step, step);
        const float next = m_Pointer.x + dx;
        if (next < width * m_Model.edgeMargin || next > width * (1 - m_Model.edgeMargin)) {
            // Out of room: the thumb comes off and is put down again near the middle.
            engine::Input::PointerUp();
            // m_Remaining is kept, so the rest of the swipe goes on after the thumb lands.
            m_Down = false;
            m_PressAt = now + m_Model.liftTime;
            return;
        }
        m_Remaining -= dx;
        m_Travel += dx;
    } else {
        dx = std::clamp(m_GoalScreenX - m_Pointer.x, -step, step);
    }
    if (dx != 0) {
        m_Pointer.x += dx;
        engine::Input::PointerMove(m_Pointer);
    }
}

}  // namespace skybounce
