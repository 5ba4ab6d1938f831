#pragma once
// Swipe first, then follow: a press starts a relative swipe that carries the
// ball toward the finger (amplified toward it, damped away from it, never past
// it); once the ball is close the ball eases after the finger while it is held.
// Acts for a whole run when Movement was DampingV2 at the first accepted touch.
#include "steering/MovementXBase.h"

namespace skybounce {

class MovementXDampingV2 : public MovementXBase {
public:
    void start() override;
    void StartWork() override;
    // Entry points for pointer event bindings; the per-frame tracking does the same.
    void tapDownCallback();
    void tapUpCallback() { m_IsMouseDown = false; }
    // The pointer's world point at depth 10.
    engine::Vec3 getMousePosition() const;
    void dampingUpdate();
    void simpleUpdate();

    // Replaces the base's per-frame step: press and release tracking.
    void Update() override;
    void FixedUpdate() override;

    bool IsDamping() const { return m_IsDamping; }
    bool IsMouseDown() const { return m_IsMouseDown; }

protected:
    engine::Ref<engine::Camera> m_CameraDampingV2;

private:
    engine::Vec3 m_OldMousePosition;
    bool m_IsDamping = false;
    bool m_IsMouseDown = false;
};

}  // namespace skybounce
