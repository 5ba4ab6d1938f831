#pragma once
// Autopilots play like a player for demos, soak runs and balance checks: they
// feed the engine's pointer input (a press low on the screen, then moves) to
// steer the ball toward the platform it should land on next.
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace engine {
class Camera;
}

namespace skybounce {

class Player;

class Pilot {
public:
    virtual ~Pilot() = default;
    // Call once per frame after Input::BeginFrame and before the engine step.
    void BeforeFrame();

protected:
    // A new run started (the scene was loaded).
    virtual void Reset() = 0;
    void Lift();
    // A frame with the ball in play.
    virtual void Play(Player& ball, engine::Camera& camera) = 0;
    static bool SplashCovers();

    bool m_Down = false;  // the finger is on the screen

private:
    int m_SceneLoads = -1;
};

// The platforms an autopilot may aim for, from the ball's height and
// vertical speed: the lowest landable one above the ball that the ball's apex
// clears by `clearance`, else the highest one below it. Platforms above
// `viewTop` are not considered (a player cannot see them).
struct LandingChoice {
    engine::GameObject* next = nullptr;
    engine::GameObject* below = nullptr;
};
// Platforms a ball can land on: plain, moving, cracked and the start platform.
bool IsLandable(const engine::GameObject& go);
LandingChoice ChooseLanding(engine::Vec3 ball, float vy, float gravityScale, float viewTop, float clearance);
// How high the ball rises above `y` from there at vertical speed `vy`.
float Apex(float y, float vy, float gravityScale);

// Sees everything at once and acts within the frame: the best player there can be.
class Autopilot : public Pilot {
public:
    void Reset() override;

    // Where the autopilot wants the ball, in world X (for tests and logs).
    float targetX() const { return m_TargetX; }

private:
    void Play(Player& ball, engine::Camera& camera) override;
    void ChooseTarget(engine::Vec3 ballPosition, float vy, float gravityScale);

    bool m_Rising = false;
    engine::Ref<engine::GameObject> m_Target;
    double m_PressAt = 0;
    float m_TargetX = 0;
    engine::Vec2 m_Pointer;
};

}  // namespace skybounce
