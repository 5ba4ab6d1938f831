#pragma once
// What a level-up looks like: a brief flash of the new level's colour over the play,
// the "LEVEL N" text popping, and confetti fired from the bottom corners of the view
// across it. It watches the controller's level, so the run's flow (the sound, the
// texts, the ball's pooled confetti pieces) stays where it is.
#include "platform/engine/object.h"

namespace engine {
class Camera;
class Image;
class RectTransform;
}  // namespace engine

namespace skybounce {

class ParticleEffect;

class LevelUpEffect : public engine::Component {
public:
    static constexpr float k_FlashAlpha = 0.55f;
    static constexpr float k_FlashDuration = 0.5f;
    static constexpr int k_ConfettiPerSide = 60;
    static constexpr int k_Waves = 4;  // fired a few frames apart, so the pieces spread

    engine::Image* flash = nullptr;
    engine::RectTransform* levelText = nullptr;
    engine::Camera* camera = nullptr;
    ParticleEffect* cannons[2] = {};  // left and right, children of the camera

    void Start() override;
    void LateUpdate() override;

private:
    void Play(int level);
    void Fire();
    int m_Level = 0;
    int m_WavesLeft = 0, m_FramesToWave = 0;
};

}  // namespace skybounce
