#pragma once
// The ball: a dynamic body that falls and is thrown up again at each landing
// while it comes down (Player.cpp), and the reward side of its bounces:
// turbo charges, their smoke, orb and weather effects, the light, haptic
// pulses, praise words and the confetti burst of a level line (PlayerCharges.cpp).
#include <vector>

#include "platform/engine/audio.h"
#include "platform/engine/haptics.h"
#include "platform/engine/object.h"

namespace engine {
class Light2D;
}

namespace skybounce {

class MovementXBase;

class Player : public engine::Component {
public:
    // Fixed pool id of the bounce dust.
    static constexpr int k_DustPoolId = 7866;
    // Vertical speed below which the ball counts as coming down.
    static constexpr float k_FallingSpeed = 0.8f;
    // Pieces in one confetti burst and the time between two of them.
    static constexpr int k_ConfettiPieces = 14;
    static constexpr float k_ConfettiInterval = 0.05f;

    engine::Rigidbody2D* myBody = nullptr;
    int confettiSpawned = 0;
    float confettiX = 0;
    float leftWall = 0;
    float rightWall = 0;
    engine::Light2D* dynamicLight = nullptr;
    bool falling = false;
    bool confettiRight = false;
    bool confettiEffectPlaying = false;
    int turboCharges = 0;
    int diceResults = 0;
    engine::GameObject* textEffect = nullptr;
    engine::GameObject* smokeLight = nullptr;
    engine::GameObject* smokeMedium = nullptr;
    engine::GameObject* smokeBig = nullptr;
    engine::GameObject* rainOrb = nullptr;
    engine::GameObject* rain = nullptr;
    engine::GameObject* fireOrb = nullptr;
    engine::GameObject* stormOrb = nullptr;
    engine::GameObject* frostOrb = nullptr;
    engine::GameObject* lightningOrb = nullptr;
    engine::GameObject* leaves = nullptr;
    engine::GameObject* snow = nullptr;
    engine::AudioSource* SFX = nullptr;
    engine::AudioSource* secondSFX = nullptr;
    engine::AudioClip jumpClip;
    engine::AudioClip diamondClip;

    // Physics side.
    void MovementIsOn();
    void SetBounds(float leftWall, float rightWall);
    void SetGravityScale();
    void GameOverWithDelay();
    void KillFire();

    // Reward side.
    void TurboCharge();
    void ZeroCharges();
    void LightEffect();
    void ElementalEffect();
    void SpawnTextEffect(int charge);
    void RandomizeText(int charge);
    void PlayConfetti();
    void ConfettiEffect();

    // The praise word for a roll of 0..99 at tier 1..3; null for any other tier
    // or roll.
    static const char* PraiseWord(int charge, int roll);

    void Awake() override;
    void OnDisable() override;
    void Start() override;
    void FixedUpdate() override;
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;
    void OnTriggerEnter2D(engine::Collider2D* other) override;

private:
    void Pulse(engine::HapticType type) const;
    void PushUp(float forcePerGravity);
    void SetEffect(engine::GameObject* effect, bool on);

    std::vector<MovementXBase*> m_Steering;  // kept for MovementIsOn
};

}  // namespace skybounce
