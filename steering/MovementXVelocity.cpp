/*
 * While the pointer is held, moves the body toward it by at most one fixed length per physics
 * step, then applies the wall rule and writes the position.
 */
#include "steering/MovementXVelocity.h"

#include <cmath>

#include "platform/engine/engine.h"

namespace skybounce {

void MovementXVelocity::FixedUpdate() {
    const MovementXData* data = ActingData(MovementXData::TypeMovement::Velocity);
    if (!data || !IsPointerHeld()) return;

    const engine::Vec2 body = ReadBody();
    const float target = PointerWorldX();
    const float maxStep = data->Velocity.Velocity * engine::Time::fixedDeltaTime();
    float s, x;
    // A gap shorter than one step is closed exactly, so the ball does not swing around the finger:
    // at velocity 10 and a 0.02 s step, that is under 0.2.
    if (std::fabs(target - body.x) < maxStep) {
        s = target - body.x;
        x = target;
    } else {
        s = target < body.x ? -maxStep : maxStep;
        x = body.x + s;
    }
    m_BodyPosition = engine::Vec2(x, body.y);
    ApplyWallRule(m_BodyPosition.x, s, data->CanPortal);
    WriteObjectPosition();
}

}  // namespace skybounce
