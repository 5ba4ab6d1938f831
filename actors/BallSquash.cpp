#include "actors/BallSquash.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/guard.h"
#include "platform/physics/physics2d.h"

namespace skybounce {

void BallSquash::LateUpdate() {
    SB_GUARD(body && look);
    const float vy = body->velocity().y;
    // A landing turns a fall into a climb between two frames.
    if (m_lastVy <= 0.5f && vy - m_lastVy > 3) m_squashLeft = k_SquashTime;
    m_lastVy = vy;
    float sx = 1, sy = 1;
    if (m_squashLeft > 0) {
        float k = m_squashLeft / k_SquashTime;
        sy = 1 - k_Squash * k;
        sx = 1 + k_Squash * 0.8f * k;
        m_squashLeft -= engine::Time::deltaTime();
    } else {
        sy = 1 + std::min(k_MaxStretch, std::abs(vy) * k_StretchPerSpeed);
        sx = 1 / sy;
    }
    look->size = {diameter * sx, diameter * sy};
    // Squashed, the picture keeps its bottom on the platform.
    transform()->SetLocalPosition({0, -(1 - std::min(sy, 1.f)) * diameter * 0.5f, 0});
}

}  // namespace skybounce
