/*
 * Bursts a line into falling pieces and makes it whole again for reuse. Awake records the label's
 * colour and the pieces, Explode sets them fading and flying, LateUpdate releases the object to
 * its pool once it is below the down wall, and OnEnable undoes the burst when it is next enabled.
 * The exploded flag ties these steps together.
 */
#include "game/LevelLine.h"

#include <string>

#include "actors/DownWall.h"
#include "game/GameController.h"
#include "platform/engine/engine.h"
#include "platform/engine/guard.h"
#include "platform/engine/pool.h"
#include "platform/engine/tween.h"
#include "platform/engine/random.h"
#include "platform/engine/ui.h"
#include "platform/engine/ui_tweens.h"
#include "platform/physics/physics2d.h"

namespace skybounce {

void LevelLine::Awake() {
    m_Label = gameObject()->GetComponentInChildren<engine::Text>(true);
    if (m_Label) m_LabelColor = m_Label->color;
    for (engine::Rigidbody2D* piece : lines)
        if (piece) m_Pieces.Keep(piece);
}

void LevelLine::OnEnable() {
    if (!exploded) return;
    exploded = false;
    m_DownWall.reset();
    m_Pieces.Restore();
    if (m_Label) {
        // The fade must be stopped before the colour is restored, or it would go on changing it.
        engine::Tween::Kill(m_Label);
        m_Label->color = m_LabelColor;
    }
    if (auto* trigger = GetComponent<engine::BoxCollider2D>()) trigger->SetEnabled(true);
}

void LevelLine::SetLevelLineText() {
    SB_GUARD(m_Label);
    GameController* controller = GameController::instance.get();
    // At level 0 the label reads LEVEL1, the same as with no controller.
    m_Label->SetText("LEVEL" + std::to_string((controller ? controller->level : 0) + 1));
}

void LevelLine::Explode() {
    if (exploded) return;
    if (m_Label) engine::DOFade(m_Label, 0, 0.4f).SetEase(engine::Ease::Linear);
    for (engine::Rigidbody2D* piece : lines) {
        if (!piece) continue;
        // Forces act only on dynamic bodies, so the type is changed before the push.
        piece->SetBodyType(engine::RigidbodyType2D::Dynamic);
        piece->SetAngularVelocity(float(engine::Random::Range(-90, 90)));
        piece->SetGravityScale(2);
        piece->AddForce({0, float(engine::Random::Range(200, 400))}, engine::ForceMode2D::Force);
    }
    exploded = true;
    m_DownWall = engine::Engine::Get().FindWithTag(DownWall::k_Tag);
}

void LevelLine::LateUpdate() {
    if (!exploded || !m_DownWall) return;
    if (transform()->position().y < m_DownWall->transform()->position().y) engine::Pools::Release(gameObject());
}

}  // namespace skybounce
