/*
 * Measures the ball from its collider and scale, then attaches the steering components, handing
 * that radius as a negative wall offset to those that need one.
 */
#include "steering/Steering.h"

#include <cmath>

#include "platform/engine/guard.h"
#include "platform/engine/object.h"
#include "platform/physics/physics2d.h"
#include "steering/MovementXDamping.h"
#include "steering/MovementXDampingSimple.h"
#include "steering/MovementXDampingV2.h"
#include "steering/MovementXSimple.h"
#include "steering/MovementXVelocity.h"

namespace skybounce {

float BallRadius(const engine::GameObject* ball) {
    const auto* collider = ball ? ball->GetComponent<engine::CircleCollider2D>() : nullptr;
    // The absolute value keeps a mirrored ball's radius positive: 0.5 at X scale -2 gives 1.
    return collider ? collider->radius() * std::fabs(ball->transform()->localScale().x) : 0.f;
}

void AddMovementComponents(engine::GameObject* ball) {
    SB_GUARD(ball);
    const float inset = -BallRadius(ball);
    // Needs no inset here, because its start() overwrites the offset with Simple.SideOffset.
    ball->AddComponent<MovementXSimple>();
    ball->AddComponent<MovementXDamping>()->SetOffset(inset);
    ball->AddComponent<MovementXDampingV2>()->SetOffset(inset);
    ball->AddComponent<MovementXVelocity>()->SetOffset(inset);
    ball->AddComponent<MovementXDampingSimple>()->SetOffset(inset);
}

}  // namespace skybounce
