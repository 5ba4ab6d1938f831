#pragma once
// Base of the steering components on the ball. Each variant moves only the
// ball's X and keeps its height; at the end of its step it applies the wall
// rule (stop at a wall, or wrap to the other one on a large enough step).
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/render.h"
#include "steering/MovementXData.h"

namespace engine {
class Rigidbody2D;
}

namespace skybounce {

// X of a remembered pointer screen position when there is none; anything below
// k_HasPointer counts as a real position.
inline constexpr float k_NoPointer = 99999;
inline constexpr float k_HasPointer = 99998;

class MovementXBase : public engine::Component {
public:
    // Walls centred on world X = 0: half the view's width plus Offset, from
    // the main camera at every read.
    float LeftWall() const;
    float RightWall() const;
    float Offset() const { return m_Offset; }
    void SetOffset(float offset) { m_Offset = offset; }

    virtual void start();
    // Called through Player::MovementIsOn at the first accepted touch.
    virtual void StartWork();
    void StopWork() { m_IsWork = false; }
    // Every frame once the splash screen has finished.
    virtual void update() {}

    void Start() override;
    void Update() override;

    bool IsWorking() const { return m_IsWork; }
    engine::Vec2 BodyPosition() const { return m_BodyPosition; }

protected:
    // The acting record, or null while the configuration is not loaded.
    static MovementXData* Data();
    static bool IsSplashFinished();
    // A touch is down or the primary mouse button is held.
    static bool IsPointerHeld();
    // The pointer's world X through the main camera taken at start().
    float PointerWorldX() const;
    // Body and camera are there; steps do nothing without them.
    bool CanSteer() const;
    // The record when `type` is the selected variant, the splash screen has
    // finished and the ball can be steered; otherwise null.
    const MovementXData* ActingData(MovementXData::TypeMovement type) const;
    engine::Vec2 ReadBody() const;

    // The wall rule on `x` for a step of size `s`. With `mayWrap` false it only
    // clamps; a wrap uses the plain walls, a stop uses the clamp values.
    // True when it wrapped.
    bool ApplyWallRule(float& x, float s, bool mayWrap, float leftClamp, float rightClamp) const;
    bool ApplyWallRule(float& x, float s, bool mayWrap) const;

    // Writes (m_BodyPosition.x, m_BodyPosition.y) to the object (depth 0) or the body.
    void WriteObjectPosition();
    void WriteBodyPosition();

    bool m_IsWork = false;
    engine::Rigidbody2D* m_Rigidbody = nullptr;
    engine::Vec2 m_BodyPosition;

private:
    struct Walls {
        float left, right;
    };
    Walls CurrentWalls() const;
    static float PortalMove();

    engine::Ref<engine::Camera> m_CameraBase;
    float m_Offset = 0;
};

}  // namespace skybounce
