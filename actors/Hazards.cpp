/*
 * Moves two kinds of hazard through their rigid bodies. Enemy takes its limits from the Player and
 * a random drift on becoming visible, so Start must have found the body by then; ExplodingBall
 * gets one random push.
 */
#include "actors/Hazards.h"

#include "actors/Player.h"
#include "platform/engine/engine.h"
#include "platform/engine/guard.h"
#include "platform/engine/random.h"
#include "platform/physics/physics2d.h"

namespace skybounce {

using engine::Random;

void Enemy::Start() {
    myBody = GetComponent<engine::Rigidbody2D>();
    float sx = Random::Range(0.6f, 0.7f);
    float sy = Random::Range(0.6f, 0.7f);
    transform()->SetLocalScale({sx, sy, 0});
}

void Enemy::OnBecameVisible() {
    if (const Player* ball = engine::Engine::Get().FindObjectOfType<Player>()) {
        leftWall = ball->leftWall + 0.3f;
        rightWall = ball->rightWall - 0.3f;
    }
    // Values 0 to 50 give a drift to the right; the rest lie between -1.0 and 0.2, mostly to the
    // left.
    int r = Random::Range(0, 100);
    float v = r <= 50 ? Random::Range(0.2f, 1.0f) : Random::Range(-1.0f, 0.2f);
    float spin = float(Random::Range(-90, 90));
    SB_GUARD(myBody);
    myBody->SetVelocity({v, 0});
    myBody->SetAngularVelocity(spin);
}

void Enemy::LateUpdate() {
    SB_GUARD(myBody);
    if (transform()->position().x < leftWall) myBody->SetVelocity({-myBody->velocity().x, 0});
    if (transform()->position().x > rightWall) myBody->SetVelocity({-myBody->velocity().x, 0});
}

void ExplodingBall::Start() {
    myBody = GetComponent<engine::Rigidbody2D>();
    SB_GUARD(myBody);
    float x = float(Random::Range(-300, 300));
    float y = float(Random::Range(-100, 100));
    // A force acts for one physics step: 300 on a mass of 1 over 0.02 seconds adds 6 units a
    // second.
    myBody->AddForce({x, y}, engine::ForceMode2D::Force);
}

}  // namespace skybounce
