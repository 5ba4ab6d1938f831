#pragma once
// Plays like a player for demos, soak runs and balance checks: it feeds the
// engine's pointer input (a press low on the screen, then moves) to steer the
// ball toward the platform it should land on next, landing near its centre
// but not always on it.
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace skybounce {

class Autopilot {
public:
    // Call once per frame after Input::BeginFrame and before the engine step.
    void BeforeFrame();
    void Reset();

    // Where the autopilot wants the ball, in world X (for tests and logs).
    float targetX() const { return m_TargetX; }

private:
    void ChooseTarget(engine::Vec3 ballPosition, float vy, float gravityScale);

    bool m_Down = false;
    bool m_Rising = false;
    engine::Ref<engine::GameObject> m_Target;
    int m_SceneLoads = -1;
    double m_PressAt = 0;
    float m_TargetX = 0;
    engine::Vec2 m_Pointer;
};

}  // namespace skybounce
