#include "game/HumanAutopilot.h"

#include <algorithm>
#include <cmath>

#include "actors/Player.h"
#include "game/GameConfiguration.h"
#include "game/GameController.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/render.h"

namespace skybounce {
namespace {

constexpr float k_PressHeight = 0.2f;  // of the screen height, from the bottom
// Before it has seen the ball fall, a person expects about the first level's pull.
constexpr float k_GravityPrior = 15.f;
constexpr double k_FitWindow = 0.2;        // s of looks a flight is read from
constexpr size_t k_FitLooks = 6;           // looks it takes to judge the pull of gravity
constexpr float k_BounceSeen = 0.05f;      // a turn from falling to rising this deep is a bounce
constexpr float k_KickSeen = 3.f;          // units/s: a rise faster than gravity allows starts a new arc
constexpr float k_BelowBall = 0.5f;        // a falling ball lands on what is this far below its centre
constexpr float k_RestAbove = 0.48f;       // the ball's centre above a platform's when it lands there
constexpr float k_SameTarget = 1.2f;       // a platform seen again within this distance is the same one
constexpr double k_SpeedWindow = 0.1;      // s of looks the sideways speed is read over

}  // namespace

PlayerModel PlayerModel::Novice() {
    PlayerModel m;
    m.reactionMin = 0.30f;
    m.reactionMax = 0.45f;
    m.lookInterval = 0.35f;
    m.clearance = 0.8f;
    m.apexError = 0.25f;
    m.aimError = 0.34f;
    m.aimErrorPerSpeed = 0.07f;
    m.fingerSpeed = 1.1f;
    m.edgeMargin = 0.10f;
    m.liftTime = 0.25f;
    m.replaceSpread = 0.12f;
    return m;
}

PlayerModel PlayerModel::Casual() { return PlayerModel{}; }

PlayerModel PlayerModel::Skilled() {
    PlayerModel m;
    m.reactionMin = 0.13f;
    m.reactionMax = 0.19f;
    m.lookInterval = 0.15f;
    m.clearance = 0.5f;
    m.apexError = 0.08f;
    m.aimError = 0.13f;
    m.aimErrorPerSpeed = 0.025f;
    m.fingerSpeed = 2.2f;
    m.edgeMargin = 0.05f;
    m.liftTime = 0.10f;
    m.replaceSpread = 0.05f;
    return m;
}

std::optional<PlayerModel> PlayerModel::Named(const std::string& skill) {
    if (skill == "novice") return Novice();
    if (skill == "casual") return Casual();
    if (skill == "skilled") return Skilled();
    return std::nullopt;
}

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
    m_SeenVy = 0;
    m_Gravity = 0;  // a new run starts at the first level: judged afresh
    m_ApexDraw = 0;
    m_ArcFromBounce = false;
    m_ArcStart = m_ArcTop = 0;
    m_LastRise = 0;
    m_ArcLooks = 0;
    m_Remaining = 0;
    m_HasTarget = false;
    m_Delay = DrawDelay();
}

void HumanAutopilot::Look(Player& ball, engine::Camera& camera, double now) {
    Seen& s = m_Seen[m_Head];
    const engine::Vec3 pos = ball.transform()->position();
    const engine::Rect view = camera.WorldViewRect();
    s.t = now;
    s.ball = {pos.x, pos.y};
    s.viewTop = view.y + view.height;
    s.viewBottom = view.y;
    s.travel = m_Travel;
    s.platforms = 0;
    for (const auto& owned : engine::Engine::Get().Objects()) {
        const engine::GameObject* go = owned.get();
        if (s.platforms == s.platform.size()) break;
        if (!go->activeInHierarchy() || go->destroyed() || !IsLandable(*go)) continue;
        const engine::Vec3 p = go->transform()->position();
        if (p.y > s.viewTop || p.y < s.viewBottom) continue;
        s.platform[s.platforms++] = {p.x, p.y};
    }
    m_Head = (m_Head + 1) % m_Seen.size();
    m_Count = std::min(m_Count + 1, m_Seen.size());
}

const HumanAutopilot::Seen* HumanAutopilot::Perceive(double now, size_t* index) const {
    for (size_t i = 0; i < m_Count; ++i) {
        const Seen& s = Back(i);
        if (s.t <= m_LastSeenAt) return nullptr;
        if (s.t <= now - m_Delay) {
            *index = i;
            return &s;
        }
    }
    return nullptr;
}

void HumanAutopilot::Estimate(size_t i, float* vy, float* gravity) {
    // The positions seen over the last fifth of a second of one arc of flight
    // (back to the bounce, where the ball was lowest), fitted with a parabola.
    *gravity = m_Gravity > 0 ? m_Gravity : k_GravityPrior;
    *vy = 0;
    const Seen& seen = Back(i);
    size_t n = 0;
    double st = 0, stt = 0, sttt = 0, stttt = 0, sy = 0, sty = 0, stty = 0;
    float lowest = seen.ball.y;
    for (size_t j = i; j < m_Count; ++j) {
        const Seen& s = Back(j);
        const double tau = s.t - seen.t;
        if (tau < -k_FitWindow) break;
        if (s.ball.y > lowest + k_BounceSeen && lowest < seen.ball.y - k_BounceSeen && j > i) break;  // before the bounce
        lowest = std::min(lowest, s.ball.y);
        const double y = s.ball.y - seen.ball.y;
        ++n;
        st += tau, stt += tau * tau, sttt += tau * tau * tau, stttt += tau * tau * tau * tau;
        sy += y, sty += tau * y, stty += tau * tau * y;
    }
    if (n < 3 || stt < 1e-6) return;
    // y = a + b tau + c tau^2, by least squares (Cramer's rule on the normal equations).
    const double m[3][3] = {{double(n), st, stt}, {st, stt, sttt}, {stt, sttt, stttt}};
    const double r[3] = {sy, sty, stty};
    auto det = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double d = det(m);
    if (n >= k_FitLooks && std::fabs(d) > 1e-18) {
        double mb[3][3], mc[3][3];
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                mb[row][col] = col == 1 ? r[row] : m[row][col];
                mc[row][col] = col == 2 ? r[row] : m[row][col];
            }
        const float g = float(-2 * det(mc) / d);
        if (g > 1.f && g < 400.f) {
            m_Gravity = m_Gravity > 0 ? 0.7f * m_Gravity + 0.3f * g : g;
            *gravity = m_Gravity;
        }
        (void)mb;
    }
    // The speed now, from a straight-line fit of the positions with the pull taken out.
    const double g = *gravity;
    const double sy2 = sy + 0.5 * g * stt, sty2 = sty + 0.5 * g * sttt;
    const double denom = double(n) * stt - st * st;
    if (std::fabs(denom) > 1e-12) *vy = float((double(n) * sty2 - st * sy2) / denom);
}

void HumanAutopilot::Play(Player& ball, engine::Camera& camera) {
    const double now = engine::Time::unscaledTime();
    GameConfiguration* config = GameConfiguration::Instance();
    const bool relative = config && config->MovementXData.Movement == MovementXData::TypeMovement::Simple;
    Look(ball, camera, now);

    if (SplashCovers()) return;
    if (!m_Started) {
        if (m_PressAt < 0) m_PressAt = now + m_Delay;
        if (now < m_PressAt) return;
        m_Started = true;
        const Seen& seen = Back(0);
        m_Last = Decision{Reason::Start, now - m_Delay, now, m_Delay, 0, 0, seen.ball.y, false, seen.ball.x, seen.ball.y,
                          seen.viewTop};
        ++m_Decisions;
        m_Delay = DrawDelay();
        m_PressAt = now;  // the first press follows at once
    }
    size_t index = 0;
    if (const Seen* seen = Perceive(now, &index)) {
        float vy = 0, gravity = 0;
        Estimate(index, &vy, &gravity);
        const bool rising = vy > 0;
        const float predicted = m_SeenVy - gravity * float(seen->t - std::max(m_LastSeenAt, 0.0));
        const bool bounced = rising && m_SeenVy <= 0;
        const bool newArc = bounced || (rising && vy > predicted + k_KickSeen);
        if (newArc) {
            // What the last arc taught it: how high a bounce carries the ball.
            if (m_ArcFromBounce && m_ArcTop > m_ArcStart) m_LastRise = m_ArcTop - m_ArcStart;
            m_ArcFromBounce = bounced;
            m_ArcStart = m_ArcTop = seen->ball.y;
            m_ArcLooks = 0;
            m_ApexDraw = Normal();
        }
        m_ArcTop = std::max(m_ArcTop, seen->ball.y);
        m_ArcStart = std::min(m_ArcStart, seen->ball.y);
        ++m_ArcLooks;
        if (m_LastSeenAt < 0 || newArc) {
            Decide(*seen, index, vy, gravity, Reason::Bounce, now, relative);
        } else if (rising != (m_SeenVy > 0)) {
            Decide(*seen, index, vy, gravity, Reason::Apex, now, relative);
        } else if (seen->t - m_Last.seenAt >= m_Model.lookInterval) {
            Decide(*seen, index, vy, gravity, Reason::Look, now, relative);
        }
        m_SeenVy = vy;
        m_LastSeenAt = seen->t;
    }
    MoveFinger(now, engine::Time::unscaledDeltaTime(), relative);
}

void HumanAutopilot::Decide(const Seen& seen, size_t index, float vy, float gravity, Reason reason, double now,
                            bool relative) {
    // Where it expects the rise to end: early in a bounce's arc, as high as the
    // last bounce went; then from the flight it has seen. The more rise still
    // ahead, the rougher the guess.
    float rise = vy > 0 ? vy * vy / (2 * gravity) : 0.f;
    if (vy > 0 && m_ArcFromBounce && m_LastRise > 0 && m_ArcLooks < k_FitLooks)
        rise = std::max(0.f, m_ArcStart + m_LastRise - seen.ball.y);
    const float apex = seen.ball.y + rise * std::max(0.f, 1 + m_Model.apexError * m_ApexDraw);

    // The platform it aims for: the one it chose while the ball can still come
    // down onto it, else (and at each new arc) the highest one it saw that
    // the ball will come down onto with room to spare.
    const float under = vy > 0 ? apex - k_RestAbove - m_Model.clearance : seen.ball.y - k_BelowBall;
    const SeenPlatform* best = nullptr;
    const SeenPlatform* same = nullptr;
    for (uint32_t p = 0; p < seen.platforms; ++p) {
        const SeenPlatform& s = seen.platform[p];
        if (m_HasTarget && std::fabs(s.x - m_Target.x) + std::fabs(s.y - m_Target.y) <= k_SameTarget) same = &s;
        if (s.y < under && (!best || s.y > best->y)) best = &s;
    }
    const float keepUnder = vy > 0 ? apex - k_RestAbove : seen.ball.y - k_BelowBall;
    if (reason != Reason::Bounce && same && same->y < keepUnder) best = same;
    const bool changed = !best || !same || best != same;
    m_HasTarget = best != nullptr;
    if (best) m_Target = *best;

    // The ball's sideways speed as seen, over the tenth of a second before.
    float vx = 0;
    for (size_t i = index; i < m_Count; ++i) {
        const Seen& s = Back(i);
        if (s.t < seen.t - k_SpeedWindow || i + 1 == m_Count) {
            if (seen.t > s.t) vx = (seen.ball.x - s.ball.x) / float(seen.t - s.t);
            break;
        }
    }
    const float spread = m_Model.aimError + m_Model.aimErrorPerSpeed * std::fabs(vx);
    // A new platform to aim for is a new guess of where its middle is.
    if (changed) m_AimOffset = Normal() * spread;
    const float goalX = m_HasTarget ? m_Target.x + m_AimOffset : seen.ball.x;

    const float width = float(engine::Screen::width());
    GameConfiguration* config = GameConfiguration::Instance();
    if (relative) {
        // It knows how far its own finger has moved since the moment it saw.
        const float swipe = std::max(config->MovementXData.Simple.SwipeKof, 0.01f);
        m_Remaining = (goalX - seen.ball.x) / swipe * width - (m_Travel - seen.travel);
    } else if (engine::Camera* cam = engine::Camera::main()) {
        // The finger goes where the ball should be, as the view showed it then.
        const float left = cam->WorldToScreenPoint({0, seen.ball.y, 0}).x;
        const float perUnit = cam->WorldToScreenPoint({1, seen.ball.y, 0}).x - left;
        m_GoalScreenX = std::clamp(left + perUnit * goalX, 1.f, width - 1);
    }
    m_Last = Decision{reason, seen.t, now, m_Delay, vy, gravity, apex, m_HasTarget, m_HasTarget ? m_Target.x : seen.ball.x,
                      m_HasTarget ? m_Target.y : seen.ball.y, seen.viewTop};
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
