/*
 * Bounces the ball and sorts what it touches. FixedUpdate notes whether the ball is coming down,
 * and OnCollisionEnter2D acts on a contact only then: it plays sound and dust, tells the platform
 * and the game controller, and throws the ball up again. Triggers end the run, burst a level line
 * or collect a diamond. Start has to find the body before gravity can be set, and the level
 * decides both gravity and throw speed.
 */
#include "actors/Player.h"

#include <cmath>
#include <vector>

#include "actors/Diamond.h"
#include "actors/DownWall.h"
#include "actors/Platform.h"
#include "game/GameConfiguration.h"
#include "game/GameController.h"
#include "game/LevelLine.h"
#include "platform/engine/guard.h"
#include "platform/engine/pool.h"
#include "platform/engine/render.h"
#include "platform/physics/physics2d.h"
#include "steering/MovementXBase.h"

namespace skybounce {

using engine::GameObject;

namespace {

GameController* Controller() { return GameController::instance.get(); }
// Without a controller the level counts as 0, so gravity and throw speed can still be looked up.
int Level() {
    GameController* gc = Controller();
    return gc ? gc->level : 0;
}
bool SoundOn() {
    GameController* gc = Controller();
    return gc && gc->soundOn;
}
void PlayOn(engine::AudioSource* source, engine::AudioClip clip) {
    SB_GUARD(source);
    source->clip = clip;
    source->Play();
}

}  // namespace

void Player::Awake() {
    engine::Haptics::Prepare();
    m_Steering.reserve(8);
}

void Player::OnDisable() { engine::Haptics::Release(); }

void Player::Start() {
    myBody = GetComponent<engine::Rigidbody2D>();
    if (const GameConfiguration* config = GameConfiguration::Instance(); config && dynamicLight)
        dynamicLight->outerRadius = float(config->lightRadiusMin);
    SetGravityScale();
}

void Player::SetGravityScale() {
    const GameConfiguration* config = GameConfiguration::Instance();
    SB_GUARD(config && myBody);
    myBody->SetGravityScale(config->GravityScale(Level()));
}

void Player::FixedUpdate() {
    if (myBody) falling = myBody->velocity().y < k_FallingSpeed;
}

void Player::OnCollisionEnter2D(const engine::Collision2D& collision) {
    if (!falling) return;
    GameObject* other = collision.gameObject;
    GameController* gc = Controller();
    if (gc && gc->soundOn) PlayOn(SFX, jumpClip);
    engine::Vec3 at = transform()->position();
    engine::Pools::Take(k_DustPoolId, at);

    if (other) {
        if (Platform* platform = other->GetComponent<Platform>()) {
            platform->IncreaseBounces(std::fabs(platform->transform()->position().x - at.x));
        } else if (other->name().find(k_CrackedPlatformTag) != std::string::npos) {
            engine::Vec3 p = other->transform()->position();
            if (gc) gc->SpawnActivatedCrackedPlatform(p.x, p.y);
            engine::Pools::Return(other);
        }
        if (gc) gc->BallLandedOn(other);
    }

    // The velocity is replaced, not added to, so the throw does not depend on how fast the ball
    // fell; sideways speed is dropped.
    if (const GameConfiguration* config = GameConfiguration::Instance(); config && myBody)
        myBody->SetVelocity({0, config->PlayerVelocity(Level())});
}

void Player::OnTriggerEnter2D(engine::Collider2D* other) {
    GameObject* go = other ? other->gameObject() : nullptr;
    if (!go) return;
    if (go->CompareTag(DownWall::k_Tag)) {
        if (GameController* gc = Controller()) gc->InvokeGameOver();
        gameObject()->SetActive(false);
    } else if (go->CompareTag(LevelLine::k_Tag)) {
        if (myBody) PushUp(400);
        // With its box off, the line cannot push the ball and start confetti a second time.
        if (auto* box = go->GetComponent<engine::BoxCollider2D>()) box->SetEnabled(false);
        PlayConfetti();
        if (auto* line = go->GetComponent<LevelLine>()) line->Explode();
    } else if (go->CompareTag(Diamond::k_Tag)) {
        if (SoundOn()) PlayOn(secondSFX, diamondClip);
        if (auto* diamond = go->GetComponent<Diamond>()) diamond->PlayerTrigger();
    }
}

// The force scales with gravity, so the push stays in proportion to the pull: 400 at a gravity
// scale of 2 gives 800.
void Player::PushUp(float forcePerGravity) {
    if (myBody) myBody->AddForce({0, myBody->gravityScale() * forcePerGravity}, engine::ForceMode2D::Force);
}

void Player::MovementIsOn() {
    // clear() keeps the capacity reserved in Awake, so refilling the list with up to eight entries
    // need not allocate.
    m_Steering.clear();
    gameObject()->GetComponents(m_Steering);
    for (MovementXBase* s : m_Steering) s->StartWork();
}

void Player::SetBounds(float left, float right) {
    leftWall = left;
    rightWall = right;
}

void Player::GameOverWithDelay() {
    if (GameController* gc = Controller()) gc->InvokeGameOver();
}

void Player::KillFire() { ZeroCharges(); }

}  // namespace skybounce
