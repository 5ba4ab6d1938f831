/*
 * Turns a run of centre hits into growing rewards and ends them all at the first miss. TurboCharge
 * climbs one step per call, switching on effects and asking SpawnTextEffect for a word of the
 * matching tier; ZeroCharges switches the effects off and starts the count again. The confetti
 * burst runs apart from this: PlayConfetti sets it up once, then ConfettiEffect schedules itself
 * until its pieces are spent.
 */
#include <cstddef>

#include "actors/Player.h"
#include "game/GameConfiguration.h"
#include "game/GameController.h"
#include "game/TextEffect.h"
#include "platform/engine/pool.h"
#include "platform/engine/random.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "platform/engine/ui_tweens.h"
#include "platform/physics/physics2d.h"

namespace skybounce {

namespace {

// Rows: the roll's decade; columns: the tier.
constexpr const char* k_PraiseWords[10][3] = {
    {"Awesome!", "Brilliant!", "Astonishing!"},
    {"Nice!", "Wonderful!", "Breathtaking!"},
    {"Great!", "Terrific!", "Epic!"},
    {"Cool!", "Outstanding!", "Fabulous!"},
    {"Sweet!", "Momentous!", "Impressive!"},
    {"Superb!", "Marvelous!", "Out of this world!"},
    {"Wow!", "Majestic!", "Overwhelming!"},
    {"Remarkable!", "Ingenious!", "Simply Divine!"},
    {"Gorgeous!", "Exciting!", "The bomb!"},
    {"Amazing!", "Exceptional!", "You Rock!"},
};

// Multiplied by the body's gravity scale in PushUp.
constexpr float k_TurboPush = 300;

}  // namespace

// Roll 47 at tier 2 gives row 4 and column 1, "Momentous!". The range check keeps both indices
// inside the table.
const char* Player::PraiseWord(int charge, int roll) {
    if (charge < 1 || charge > 3 || roll < 0 || roll > 99) return nullptr;
    return k_PraiseWords[roll / 10][charge - 1];
}

void Player::SetEffect(engine::GameObject* effect, bool on) {
    if (effect) effect->SetActive(on);
}

void Player::Pulse(engine::HapticType type) const {
    GameController* gc = GameController::instance.get();
    if (gc && gc->vibrationOn) engine::Haptics::Pulse(type, false);
}

// The first two charges return early with their own smoke and word. The third adds the big smoke,
// the fire orb and one random element, then falls through to the light, the heavy pulse, the push
// and a tier 3 word. Charges from the fourth on repeat just that last part, so the element stays
// as drawn until ZeroCharges.
void Player::TurboCharge() {
    int n = turboCharges;
    turboCharges = n + 1;
    if (n == 0) {
        SetEffect(smokeLight, true);
        Pulse(engine::HapticType::LightImpact);
        SpawnTextEffect(1);
        return;
    }
    if (n == 1) {
        SetEffect(smokeMedium, true);
        Pulse(engine::HapticType::MediumImpact);
        SpawnTextEffect(2);
        return;
    }
    if (n == 2) {
        SetEffect(smokeBig, true);
        SetEffect(fireOrb, true);
        ElementalEffect();
    }
    LightEffect();
    Pulse(engine::HapticType::HeavyImpact);
    PushUp(k_TurboPush);
    SpawnTextEffect(3);
}

void Player::ZeroCharges() {
    if (const GameConfiguration* config = GameConfiguration::Instance())
        engine::DOLightRadius(dynamicLight, float(config->lightRadiusMin), 0.5f).SetEase(engine::Ease::Linear);
    // This list has to hold each effect that TurboCharge and ElementalEffect can switch on; one
    // left out would stay on after a miss.
    for (engine::GameObject* effect :
         {smokeBig, smokeLight, smokeMedium, rainOrb, rain, fireOrb, lightningOrb, frostOrb, stormOrb, leaves, snow})
        SetEffect(effect, false);
    turboCharges = 0;
}

void Player::LightEffect() {
    if (const GameConfiguration* config = GameConfiguration::Instance())
        engine::DOLightRadius(dynamicLight, float(config->lightRadiusMax), 0.8f).SetEase(engine::Ease::Linear);
}

void Player::ElementalEffect() {
    switch (engine::Random::Range(0, 4)) {
        case 0:
            SetEffect(rainOrb, true);
            SetEffect(rain, true);
            break;
        case 1:
            SetEffect(stormOrb, true);
            SetEffect(leaves, true);
            break;
        case 2:
            SetEffect(lightningOrb, true);
            break;
        // Takes the remaining draw, 3, as the frost and snow variant.
        default:
            SetEffect(frostOrb, true);
            SetEffect(snow, true);
            break;
    }
}

void Player::SpawnTextEffect(int charge) {
    // Placed at x 0 and 3 units above the ball, so the word stays centred wherever the ball is.
    textEffect = engine::Pools::Take(TextEffect::k_PoolId, {0, transform()->position().y + 3, 0});
    if (charge >= 1 && charge <= 3) RandomizeText(charge);
}

void Player::RandomizeText(int charge) {
    diceResults = engine::Random::Range(0, 100);
    const char* word = PraiseWord(charge, diceResults);
    if (!word || !textEffect) return;
    if (auto* text = textEffect->GetComponentInChildren<engine::Text>(true)) text->SetText(word);
}

void Player::PlayConfetti() {
    // While a burst runs, a further call does nothing, so LevelCompleted is not called again
    // either.
    if (confettiEffectPlaying) return;
    confettiEffectPlaying = true;
    if (GameController* gc = GameController::instance.get()) gc->LevelCompleted();
    // Follows LevelCompleted so that the gravity is read for the level as it stands after that
    // call.
    SetGravityScale();
    if (engine::Random::Range(0, 2) == 0) {
        confettiX = -3;
        confettiRight = true;
    } else {
        confettiX = 3;
        confettiRight = false;
    }
    confettiSpawned = 0;
    ConfettiEffect();
}

void Player::ConfettiEffect() {
    if (confettiSpawned >= k_ConfettiPieces) {
        confettiEffectPlaying = false;
        return;
    }
    if (const GameConfiguration* config = GameConfiguration::Instance())
        engine::Pools::Take(config->confettiID, {confettiX, transform()->position().y + 6, 0});
    confettiX += confettiRight ? 1.f : -1.f;
    // Exact comparison works because x starts at 3 or -3 and moves in whole steps, which a float
    // holds exactly.
    if (confettiX == 3) confettiRight = false;
    if (confettiX == -3) confettiRight = true;
    confettiSpawned += 1;
    Invoke("ConfettiEffect", k_ConfettiInterval, [this] { ConfettiEffect(); });
}

}  // namespace skybounce
