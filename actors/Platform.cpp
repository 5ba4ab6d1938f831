/*
 * Tells a landing near a platform's centre from one further out, and bursts the pieces of cracked
 * platforms. A landing comes in through IncreaseBounces and ends in the player's TurboCharge or
 * ZeroCharges. Awake collects the parts that stay with the object, while OnEnable clears the state
 * of an earlier use, because pooled objects are used again. A cracked platform runs from OnEnable
 * through a delayed Explode to LateUpdate, which hands it back to its pool.
 */
#include "actors/Platform.h"

#include <algorithm>
#include <vector>

#include "actors/Player.h"
#include "game/GameConfiguration.h"
#include "game/GameController.h"
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/pool.h"
#include "platform/engine/random.h"
#include "platform/engine/tween.h"
#include "platform/physics/physics2d.h"

namespace skybounce {

using engine::Tween;

// ---------------------------------------------------------------- Platform

void Platform::Awake() {
    myRenderer = GetComponent<engine::SpriteRenderer>();
    ghost = transform()->childCount() > 0 ? transform()->GetChild(0)->gameObject() : nullptr;
}

void Platform::OnEnable() {
    hasChanged = false;
    ballCollisions = 0;
    if (myRenderer) myRenderer->sprite = empty;
    firstBounce = false;
    if (!isMovingPlatform) return;
    // The sweep below loops without end, so one left from an earlier enable has to go before the
    // position is reset and a new one starts. From -1 to 1 it swings evenly about the parent's
    // origin.
    Tween::Kill(transform());
    transform()->SetLocalPosition({0, -1, 0});
    const GameConfiguration* config = GameConfiguration::Instance();
    float speed = config ? config->movingPlatformSpeed : 0;
    Tween::LocalMoveY(transform(), 1, speed)
        .SetEase(engine::Ease::Linear)
        .SetLoops(engine::kInfiniteLoops, engine::LoopType::Yoyo);
}

Player* Platform::ball() {
    if (!m_Ball) m_Ball = engine::Engine::Get().FindObjectOfType<Player>();
    return m_Ball.get();
}

// Only a first landing inside feverPoint earns a charge. With a radius of 0.4, a first landing at
// 0.3 charges the ball; a second at 0.3, or a first at exactly 0.4, zeroes the charges.
void Platform::IncreaseBounces(float collisionPoint) {
    ballCollisions += 1;
    if (!firstBounce) {
        firstBounce = true;
        if (ghost) StartGhostPulse();
    }
    const GameController* gc = GameController::instance.get();
    const GameConfiguration* config = GameConfiguration::Instance();
    feverPoint = config ? config->FeverRadius(gc ? gc->level : 0) : GameConfiguration::k_MinFeverRadius;

    Player* player = ball();
    if (collisionPoint < feverPoint) {
        // A later centre hit can still switch the sprite to full, even though it no longer earns a
        // charge.
        if (!hasChanged) {
            hasChanged = true;
            if (myRenderer) myRenderer->sprite = full;
        }
        if (ballCollisions == 1) {
            if (player) player->TurboCharge();
            return;
        }
    }
    if (player) player->ZeroCharges();
}

// Needs a ghost; IncreaseBounces checks for one. Two yoyo loops take the scale from 1 to 1.4 and
// back, then the ghost is hidden again.
void Platform::StartGhostPulse() {
    ghost->SetActive(true);
    ghost->transform()->SetPosition(transform()->position());
    ghost->transform()->SetLocalScale({1, 1, 0});
    Tween::Scale(ghost->transform(), 1.4f, 0.3f)
        .SetEase(engine::Ease::Linear)
        .SetLoops(2, engine::LoopType::Yoyo)
        .OnComplete([this] { DisableGhost(); });
}

void Platform::DisableGhost() {
    if (ghost) ghost->SetActive(false);
}

// ---------------------------------------------------------------- PlatformDespawn

void PlatformDespawn::Despawn() { engine::Pools::Return(myID, gameObject()); }

// ---------------------------------------------------------------- CrackedPlatformActivated

void CrackedPlatformActivated::Awake() {
    for (int i = 0; i < transform()->childCount(); ++i)
        if (auto* body = transform()->GetChild(i)->gameObject()->GetComponent<engine::Rigidbody2D>()) m_Pieces.Keep(body);
}

void CrackedPlatformActivated::OnEnable() {
    m_Pieces.Restore();
    m_Exploded = false;
    const GameController* gc = GameController::instance.get();
    if (gc && gc->soundOn)
        if (auto* source = GetComponent<engine::AudioSource>()) source->Play();
    Invoke("Explode", 0.1f, [this] { Explode(); });
}

void CrackedPlatformActivated::Explode() {
    for (size_t i = 0; i < m_Pieces.size(); ++i) {
        engine::Rigidbody2D* body = m_Pieces[i];
        // Pieces already taken away are skipped, so they get no push while inactive.
        if (!body->gameObject()->activeInHierarchy()) continue;
        // A kinematic body does not react to forces, so this comes before AddForce.
        body->SetIsKinematic(false);
        body->SetAngularVelocity(float(engine::Random::Range(-180, 180)));
        float x = float(engine::Random::Range(-200, 200));
        float y = float(engine::Random::Range(50, 150));
        body->AddForce({x, y}, engine::ForceMode2D::Force);
    }
    m_Exploded = true;
}

void CrackedPlatformActivated::LateUpdate() {
    // Without the m_Exploded test the holder could be released before its burst.
    if (m_Exploded && m_Pieces.AllGone()) engine::Pools::Release(gameObject());
}

}  // namespace skybounce
