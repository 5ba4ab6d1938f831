#pragma once
// Swipe first, then follow: a press starts a relative swipe that carries the
// ball toward the finger (amplified toward it, damped away from it, never past
// it); once the ball is close the ball eases after the finger while it is held.
// Acts from the first accepted touch of a run while Movement is DampingV2; a
// switch to it later in the run takes over at the next physics step, as a
// swipe from where the finger is then.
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
    // The swipe reference from the pointer as it is now.
    void SetReference();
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
    // The swipe reference's screen position: a step converts it through the
    // camera as it is then, so a zoom does not move the ball under a still finger.
    engine::Vec2 m_OldPointerScreen;
    bool m_IsRunStarted = false;  // StartWork has run
    bool m_IsDamping = false;
    bool m_IsMouseDown = false;
};

}  // namespace skybounce
