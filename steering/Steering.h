#pragma once
// The steering set the ball carries.
namespace engine {
class GameObject;
}

namespace skybounce {

// Adds one component of each variant to the ball, in TypeMovement order
// (Simple, Damping, DampingV2, Velocity, DampingSimple). The ball needs its
// Rigidbody2D and Player for the variants to act. The walls of every variant
// but Simple (whose walls follow Simple.SideOffset) lie one ball radius inside
// the view, from the ball's CircleCollider2D, so the ball stops wholly in view.
void AddMovementComponents(engine::GameObject* ball);

// The ball's radius in world units along X: its CircleCollider2D's radius
// times its X scale; 0 without a collider.
float BallRadius(const engine::GameObject* ball);

}  // namespace skybounce
