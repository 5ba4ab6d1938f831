#include "steering/MovementXDamping.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/physics/physics2d.h"

namespace skybounce {

void MovementXDamping::start() {
    MovementXBase::start();
    const auto* collider = GetComponent<engine::CircleCollider2D>();
    m_PictureWidth = collider ? 2 * collider->radius() : 1.f;
}

void MovementXDamping::FixedUpdate() {
    const MovementXData* data = ActingData(MovementXData::TypeMovement::Damping);
    if (!data || !IsPointerHeld()) return;

    const engine::Vec2 body = ReadBody();
    const float target = PointerWorldX();
    m_X = engine::Lerp(body.x, target, engine::Clamp(data->Damping.Damping * engine::Time::fixedDeltaTime(), 0, 1));
    const float maxMove = data->Damping.MaxMove;
    if (std::fabs(m_X - body.x) > maxMove) m_X = m_X > body.x ? body.x + maxMove : body.x - maxMove;
    m_BodyPosition = engine::Vec2(m_X, body.y);
    m_MoveX = m_BodyPosition.x - body.x;
    // The clamp moves the wall inward by half the ball's X scale for a picture
    // one unit wide at scale 1; ours is its collider's diameter wide.
    const float halfWidth = 0.5f * transform()->localScale().x * m_PictureWidth;
    ApplyWallRule(m_BodyPosition.x, m_MoveX, data->CanPortal, LeftWall() + halfWidth, RightWall() - halfWidth);
    WriteBodyPosition();
}

}  // namespace skybounce
