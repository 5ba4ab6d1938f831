/*
 * Steers by one of two modes while a press is held. Update tracks press and release every frame,
 * and FixedUpdate picks the mode: simpleUpdate swipes until the ball is near the finger, then
 * dampingUpdate eases after it until a wrap or a new press returns to swiping. Both modes measure
 * from the reference kept by SetReference, which has to be renewed whenever swiping starts.
 */
#include "steering/MovementXDampingV2.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/physics/physics2d.h"

namespace skybounce {

void MovementXDampingV2::start() {
    MovementXBase::start();
    m_IsMouseDown = false;
    m_CameraDampingV2 = engine::Camera::main();
}

// The run counts as started even when another variant is selected, which lets FixedUpdate take
// over later.
void MovementXDampingV2::StartWork() {
    const MovementXData* data = Data();
    m_IsWork = data && data->Movement == MovementXData::TypeMovement::DampingV2;
    m_IsRunStarted = true;
}

void MovementXDampingV2::SetReference() {
    m_OldMousePosition = getMousePosition();
    m_OldPointerScreen = engine::Input::mousePosition();
}

void MovementXDampingV2::tapDownCallback() {
    SetReference();
    m_IsDamping = false;
    m_IsMouseDown = true;
}

engine::Vec3 MovementXDampingV2::getMousePosition() const {
    const engine::Vec2 p = engine::Input::mousePosition();
    const engine::Camera* cam = m_CameraDampingV2.get();
    return cam ? cam->ScreenToWorldPoint(engine::Vec3(p.x, p.y, 10)) : engine::Vec3();
}

// The base's Update is not called, so the splash test is repeated here.
void MovementXDampingV2::Update() {
    if (!IsSplashFinished()) return;
    if (engine::Input::GetMouseButtonDown(0)) tapDownCallback();
    if (engine::Input::GetMouseButtonUp(0)) m_IsMouseDown = false;
}

void MovementXDampingV2::FixedUpdate() {
    const MovementXData* data = Data();
    if (m_IsRunStarted && data) {
        // A switch of Movement during the run: whichever variant it names
        // steers from now on, so steering never goes away.
        const bool selected = data->Movement == MovementXData::TypeMovement::DampingV2;
        // Only the change into this variant renews the reference; a stale one would turn all the
        // pointer's motion since then into a single swipe step.
        if (selected && !m_IsWork) {
            SetReference();
            m_IsDamping = false;
        }
        m_IsWork = selected;
    }
    if (!m_IsWork || !CanSteer() || !m_CameraDampingV2 || !data || !IsSplashFinished()) return;
    if (m_IsDamping)
        dampingUpdate();
    else
        simpleUpdate();
}

// FixedUpdate has checked the record, body and camera before this runs; they are used here without
// a test.
void MovementXDampingV2::simpleUpdate() {
    const MovementXData& data = *Data();
    m_BodyPosition = ReadBody();
    const float c = m_BodyPosition.x;
    float a = 0;
    if (m_IsMouseDown) {
        const engine::Vec3 p = getMousePosition();
        const float b = p.x;
        const engine::Vec3 old =
            m_CameraDampingV2->ScreenToWorldPoint(engine::Vec3(m_OldPointerScreen.x, m_OldPointerScreen.y, 10));
        a = b - old.x;
        // Motion toward the finger is amplified, motion away from it damped;
        // the ball never ends beyond the finger.
        if (b > c) {
            // With SwipeKof 0.5 and the finger to the right, a motion of 0.5 becomes 0.75 and one
            // of -0.5 becomes -0.25. The branch below mirrors this for a finger to the left.
            a += std::fabs(a) * data.DampingV2.SwipeKof;
            // With the ball at 1.5 and the finger at 2, a step of 0.75 is cut to 0.5.
            if (c + a > b) a = b - c;
        } else {
            a -= std::fabs(a) * data.DampingV2.SwipeKof;
            if (c + a < b) a = b - c;
        }
        m_BodyPosition.x = c + a;
        // Clears sideways speed so that only the steering moves X; the vertical speed of the jump
        // or fall stays.
        m_Rigidbody->SetVelocity(engine::Vec2(0, m_Rigidbody->velocity().y));
        m_OldMousePosition = p;
        m_OldPointerScreen = engine::Input::mousePosition();
        // Compared before the wall rule, so closeness refers to the unwrapped X.
        if (std::fabs(m_BodyPosition.x - b) < data.DampingV2.DeltaXStartDamping) m_IsDamping = true;
    }
    // Also runs without a press: the step is then 0, which cannot exceed a non-negative
    // PortalMove, so the ball is at most clamped, for instance after the view narrows.
    ApplyWallRule(m_BodyPosition.x, a, data.CanPortal);
    WriteObjectPosition();
}

void MovementXDampingV2::dampingUpdate() {
    if (!m_IsMouseDown) return;
    const MovementXData& data = *Data();
    const engine::Vec2 body = ReadBody();
    const float target = getMousePosition().x;
    // Damping 10 at a 0.02 s step covers 0.2 of the remaining distance; the cap at 1 keeps a large
    // value from overshooting the finger.
    const float rate = engine::Clamp(data.DampingV2.Damping * engine::Time::fixedDeltaTime(), 0, 1);
    m_BodyPosition = engine::Vec2(engine::Lerp(body.x, target, rate), body.y);
    if (ApplyWallRule(m_BodyPosition.x, m_BodyPosition.x - body.x, data.CanPortal)) {
        // After a wrap the finger is still on the far side, and easing on would drag the ball back
        // across the screen. Swiping from a fresh reference leaves it at the wall it came out of.
        m_IsDamping = false;
        SetReference();
    }
    WriteObjectPosition();
}

}  // namespace skybounce
