#pragma once
// On the ball's picture (a child of the ball): squashes it at each landing and
// stretches it a little with the vertical speed. It changes only the drawn
// size and the picture's offset, never the body or its collider.
#include "platform/engine/object.h"
#include "platform/engine/render.h"

namespace engine {
class Rigidbody2D;
}

namespace skybounce {

class BallSquash : public engine::Component {
public:
    static constexpr float k_SquashTime = 0.09f;
    static constexpr float k_Squash = 0.24f;       // flattening at the moment of landing
    static constexpr float k_MaxStretch = 0.08f;   // at high vertical speed
    static constexpr float k_StretchPerSpeed = 0.006f;

    engine::Rigidbody2D* body = nullptr;
    engine::SpriteRenderer* look = nullptr;
    float diameter = 0;

    void LateUpdate() override;

private:
    float m_lastVy = 0;
    float m_squashLeft = 0;
};

}  // namespace skybounce
