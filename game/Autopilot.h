#pragma once
// Autopilots play like a player for demos, soak runs and balance checks: they
// feed the engine's pointer input (a press low on the screen, then moves) to
// steer the ball toward the platform it should land on next.
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace skybounce {

class Pilot {
public:
    virtual ~Pilot() = default;
    // Call once per frame after Input::BeginFrame and before the engine step.
    virtual void BeforeFrame() = 0;
};

// The platforms an autopilot may aim for, from the ball's height and
// vertical speed: the lowest landable one above the ball that the ball's apex
// clears, else the highest one below it. Platforms above `viewTop` are not
// considered (a player cannot see them).
struct LandingChoice {
    engine::GameObject* next = nullptr;
    engine::GameObject* below = nullptr;
};
LandingChoice ChooseLanding(engine::Vec3 ball, float vy, float gravityScale, float viewTop);

// Sees everything at once and acts within the frame: the best player there can be.
class Autopilot : public Pilot {
public:
    void BeforeFrame() override;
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
