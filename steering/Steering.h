#pragma once
// The steering set the ball carries.
namespace engine {
class GameObject;
}

namespace skybounce {

// Adds one component of each variant to the ball, in TypeMovement order
// (Simple, Damping, DampingV2, Velocity, DampingSimple). The ball needs its
// Rigidbody2D and Player for the variants to act.
void AddMovementComponents(engine::GameObject* ball);

}  // namespace skybounce
