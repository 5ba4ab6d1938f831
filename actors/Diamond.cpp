/*
 * Runs a pickup through one collection: PlayerTrigger draws the amount, credits it to the game
 * controller and labels a pooled text, then Explode places the text and the bursts and returns the
 * diamond to its pool. The firstCollision flag blocks further touches until OnEnable clears it for
 * the next use.
 */
#include "actors/Diamond.h"

#include <cstdio>

#include "game/GameConfiguration.h"
#include "game/GameController.h"
#include "game/TextEffect.h"
#include "platform/engine/guard.h"
#include "platform/engine/pool.h"
#include "platform/engine/random.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui.h"

namespace skybounce {

void Diamond::Start() {
    engine::Tween::Scale(transform(), 0.35f, 0.3f)
        .SetEase(engine::Ease::Linear)
        .SetLoops(engine::kInfiniteLoops, engine::LoopType::Yoyo);
}

void Diamond::OnEnable() { firstCollision = false; }

void Diamond::PlayerTrigger() {
    if (firstCollision) return;
    firstCollision = true;
    textEffect = engine::Pools::Take(TextEffect::k_PoolId);
    diamonds = engine::Random::Range(10, 20);
    if (GameController* gc = GameController::instance.get()) gc->AddDiamonds(diamonds);
    if (textEffect)
        if (auto* text = textEffect->GetComponentInChildren<engine::Text>(true)) {
            // Room enough for a sign, any 32-bit number and the final zero.
            char label[16];
            std::snprintf(label, sizeof label, "+%d", diamonds);
            text->SetText(label);
        }
    engine::Tween::Kill(this);
    Explode();
}

void Diamond::Explode() {
    // Read first, while the diamond is still in place; returning it to the pool comes last.
    engine::Vec3 at = transform()->position();
    if (textEffect) textEffect->transform()->SetPosition(at);
    const GameConfiguration* config = GameConfiguration::Instance();
    SB_GUARD(config);
    engine::Pools::Take(config->diamondParticlesID, at);
    engine::Pools::Take(config->diamondSparkID, at);
    engine::Pools::Return(config->diamondID, gameObject());
}

}  // namespace skybounce
