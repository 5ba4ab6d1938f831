/*
 * Each enable replays the effect: OnEnable sets the starting pose and starts the tilt and the
 * growth, the tilt's completion starts the fade, and the fade's completion returns the object to
 * its pool.
 */
#include "game/TextEffect.h"

#include "game/GameConfiguration.h"
#include "platform/engine/pool.h"
#include "platform/engine/random.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui.h"
#include "platform/engine/ui_tweens.h"

namespace skybounce {

void TextEffect::Awake() {
    tweenDuration = 0.4f;
    myTransform = transform();
    myText = GetComponent<engine::Text>();
}

void TextEffect::OnEnable() {
    if (GameConfiguration* config = GameConfiguration::Instance(); config && myText)
        myText->color = config->RandomTextEffectColor();
    const int side = engine::Random::Range(0, 2);
    // A reused object still has the scale and rotation its last run ended with, so both are reset
    // before the tweens start.
    myTransform->SetLocalScale({0.2f, 0.2f, 0});
    myTransform->SetLocalRotation(side == 0 ? -5.f : 5.f);
    engine::Tween::LocalRotate(myTransform, side == 0 ? 5.f : -5.f, tweenDuration)
        .SetEase(engine::Ease::Linear)
        .OnComplete([this] { FadeOut(); });
    engine::Tween::Scale(myTransform, 1.f, tweenDuration);
}

void TextEffect::FadeOut() {
    if (!myText) return Despawn();
    engine::DOFade(myText, 0, 0.3f).OnComplete([this] { Despawn(); });
}

void TextEffect::Despawn() { engine::Pools::Return(k_PoolId, gameObject()); }

}  // namespace skybounce
