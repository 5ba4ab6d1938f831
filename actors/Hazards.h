#pragma once
// Two hazards that nothing in the game creates; they act wherever a scene or
// template carries them. Enemy: drifts sideways at a random speed and turns
// back at the sides of the view. ExplodingBall: thrown in a random direction
// when it is created.
#include "platform/engine/object.h"

namespace skybounce {

class Enemy : public engine::Component {
public:
    engine::Rigidbody2D* myBody = nullptr;
    float leftWall = 0;
    float rightWall = 0;

    void Start() override;
    void OnBecameVisible() override;
    void LateUpdate() override;
};

class ExplodingBall : public engine::Component {
public:
    engine::Rigidbody2D* myBody = nullptr;

    void Start() override;
};

}  // namespace skybounce
