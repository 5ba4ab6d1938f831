/*
 * Follows the pointer until a wrap, then swipes by the pointer's motion until release.
 * m_OldMousePosition links the steps, so each path stores the pointer before it returns.
 */
#include "steering/MovementXDampingSimple.h"

#include "platform/engine/engine.h"
#include "platform/engine/input.h"

namespace skybounce {

void MovementXDampingSimple::FixedUpdate() {
    const MovementXData* data = ActingData(MovementXData::TypeMovement::DampingSimple);
    if (!data || !IsPointerHeld()) {
        m_OldMousePosition.x = k_NoPointer;
        // Release restores both defaults, so the next press follows again.
        m_IsDamping = true;
        return;
    }

    const engine::Vec2 pointer = engine::Input::mousePosition();
    const engine::Vec2 body = ReadBody();
    if (m_IsDamping) {
        const float rate = engine::Clamp(data->Damping.Damping * engine::Time::fixedDeltaTime(), 0, 1);
        m_BodyPosition = engine::Vec2(engine::Lerp(body.x, PointerWorldX(), rate), body.y);
        if (ApplyWallRule(m_BodyPosition.x, m_BodyPosition.x - body.x, data->CanPortal)) m_IsDamping = false;
        WriteObjectPosition();
        // Kept up to date while following too, so the first swipe step after a wrap measures one
        // step of motion and does not jump.
        m_OldMousePosition = engine::Vec3(pointer.x, pointer.y, 0);
        return;
    }

    m_BodyPosition = body;
    float a = 0;
    if (m_OldMousePosition.x < k_HasPointer && engine::Screen::width() > 0) {
        // A pointer moved 54 pixels on a 540 pixel screen with SwipeKof 5 gives 0.5 world units.
        a = (pointer.x - m_OldMousePosition.x) / float(engine::Screen::width()) * data->Simple.SwipeKof;
        m_BodyPosition.x += a;
    }
    m_OldMousePosition = engine::Vec3(pointer.x, pointer.y, 0);
    ApplyWallRule(m_BodyPosition.x, a, true);
    WriteObjectPosition();
}

}  // namespace skybounce
