/*
 * Celebrates a climb to a higher level with a screen flash, a pop of the level text and confetti
 * fired in waves. The level is polled from the controller each late update, so nothing has to call
 * in; a change upward starts the effects, and a countdown in frames spaces the later waves.
 */
#include "game/LevelUpEffect.h"

#include "actors/ParticleEffect.h"
#include "game/GameConfiguration.h"
#include "game/GameController.h"
#include "platform/engine/input.h"
#include "platform/engine/render.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui.h"
#include "platform/engine/ui_tweens.h"

namespace skybounce {

void LevelUpEffect::Start() {
    // Taking the current level as the baseline keeps the first update from celebrating it.
    if (GameController* gc = GameController::instance.get()) m_Level = gc->level;
}

void LevelUpEffect::LateUpdate() {
    if (m_WavesLeft > 0 && --m_FramesToWave <= 0) Fire();
    GameController* gc = GameController::instance.get();
    if (!gc || gc->level == m_Level) return;
    // A drop in level is recorded without effects, so the next rise counts from there.
    const bool up = gc->level > m_Level;
    m_Level = gc->level;
    if (up) Play(m_Level);
}

void LevelUpEffect::Play(int level) {
    if (flash) {
        const GameConfiguration* config = GameConfiguration::Instance();
        const engine::Color sky = config ? config->BackgroundColor(level) : engine::Color::White();
        // An earlier fade still running would keep writing the flash's alpha over the new one.
        engine::Tween::Kill(flash);
        flash->color = engine::Lerp(sky, engine::Color::White(), 0.5f);
        flash->color.a = k_FlashAlpha;
        engine::DOFade(flash, 0, k_FlashDuration).SetEase(engine::Ease::OutQuad);
    }
    if (levelText) {
        engine::Tween::Kill(levelText);
        levelText->SetLocalScale({1.6f, 1.6f, 1});
        engine::DOScale(levelText, 1.f, 0.45f).SetEase(engine::Ease::OutBack);
    }
    m_WavesLeft = k_Waves;
    Fire();
}

void LevelUpEffect::Fire() {
    // Counted before the camera check, so a wave without a camera is spent, not retried.
    --m_WavesLeft;
    m_FramesToWave = 3;
    if (!camera) return;
    // From just below the view's bottom corners, up and across it.
    const float halfHeight = camera->orthographicSize;
    // For example, half height 5 on a 1080 x 1920 screen gives about 2.8.
    const float halfWidth = halfHeight * float(engine::Screen::width()) / float(std::max(1, engine::Screen::height()));
    for (int side = 0; side < 2; ++side) {
        ParticleEffect* cannon = cannons[side];
        if (!cannon) continue;
        const float x = side == 0 ? -halfWidth : halfWidth;
        cannon->transform()->SetLocalPosition({x, -halfHeight - 0.3f, -camera->transform()->position().z});
        cannon->Emit(k_ConfettiPerSide / k_Waves);
    }
}

}  // namespace skybounce
