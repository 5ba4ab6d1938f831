#pragma once
// Sprite particles for the ball's trails and weather, the bounce dust, the
// diamond's burst and spark. An effect draws its particles itself, one sprite
// each, with no object per particle; its slots are sized once when the effect
// is created, so emitting and simulating allocate nothing. Particles move in
// world space, so a trail stays behind a moving emitter; a particle's drawn
// pose, size and colour are worked out when a frame is drawn.
#include <cstdint>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/render.h"

namespace skybounce {

class Player;

// Variation of the looks (particle spread, confetti flutter): a counter hashed
// per object, so tuning an effect never shifts the game's seeded sequence
// (platform layout, diamonds, praise words) and runs still replay exactly.
class VisualJitter {
public:
    void Seed(uint64_t seed) {
        m_Seed = uint32_t(seed * 0x9E3779B9u);
        m_Count = 0;
    }
    // Float in [lo, hi]; int in [lo, hi).
    float Range(float lo, float hi);
    int Range(int lo, int hi);

private:
    uint32_t Next();
    uint32_t m_Seed = 0;
    uint32_t m_Count = 0;
};

struct ParticleSettings {
    engine::Sprite sprite;
    int maxParticles = 16;
    int burst = 0;             // emitted at each enable
    float rate = 0;            // per second while the effect is active (0: bursts only)
    float lifetimeMin = 0.5f, lifetimeMax = 1.0f;
    engine::Vec2 emitOffset;   // centre of the emission area from the emitter
    engine::Vec2 emitBox;      // half extents of the emission area
    engine::Vec2 velocityMin, velocityMax;  // start velocity, drawn per axis
    engine::Vec2 acceleration;              // gravity, wind
    float drag = 0;                         // per second
    float sizeStart = 0.2f, sizeEnd = 0.1f; // world units: the height
    float aspect = 1;                       // width over height
    float spinMin = 0, spinMax = 0;         // degrees per second
    float rotationMin = 0, rotationMax = 360;  // at emission, degrees (flames stay upright)
    engine::Color colorStart = engine::Color::White();
    engine::Color colorEnd = {1, 1, 1, 0};
    // Each particle takes one of these tints (times its colour over life); none: white.
    std::vector<engine::Color, engine::BlockAllocator<engine::Color>> palette;
    int sortingLayer = 0;
    int sortingOrder = 0;
    // Particles move in the emitter's space instead of the world's: they go where it
    // goes (confetti across the camera's view however fast it climbs).
    bool local = false;
    // When the last particle of a burst-only effect dies, the object goes back
    // to its pool.
    bool returnToPool = false;
};

class ParticleEffect : public engine::SpriteListRenderer {
public:
    ParticleSettings settings;

    // Sizes the particle slots and takes their places in the drawing order;
    // the creation step does it when a template did not.
    void Build();
    int aliveCount() const { return int(m_live.size()); }
    // Emits `count` particles now (as many as are free).
    void Emit(int count);
    // Kills every particle at once.
    void Clear();

    // Drawn as a child of the emitter would be: where the last update left it
    // relative to the emitter, placed by the emitter's pose now.
    bool Instance(int slot, engine::SpriteInstance& out) const override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    struct Particle {
        engine::Vec2 position, velocity;  // world space
        float age = 0, lifetime = 0, rotation = 0, spin = 0;
        engine::Color tint = engine::Color::White();
        bool alive = false;
    };

    // In the engine's block memory: effects are built again with every scene.
    std::vector<Particle, engine::BlockAllocator<Particle>> m_particles;  // slots, in drawing order
    std::vector<int, engine::BlockAllocator<int>> m_live;  // slots of the live particles, in no order
    engine::WorldPose m_pose;           // the emitter's, at the last update or emission
    VisualJitter m_jitter;
    float m_emitDebt = 0;
};

// Turns its object around its parent's centre (the orbs around the ball).
class Orbit : public engine::Component {
public:
    float radius = 0.5f;
    float degreesPerSecond = 240;
    float phase = 0;  // degrees

    void OnEnable() override;
    void Update() override;

private:
    void Place();
};

// The ball's light breathes with the charge streak: the longer the streak, the
// deeper and quicker the pulse, and warm while the ball is on fire. Only the light's
// intensity and tint change; its radius is the game's.
class StreakLight : public engine::Component {
public:
    const Player* player = nullptr;

    void Awake() override;
    void LateUpdate() override;

private:
    engine::Light2D* m_Light = nullptr;
    engine::Color m_Color;
    float m_Intensity = 1, m_Phase = 0, m_Depth = 0;
};

// The colours of confetti.
inline constexpr engine::Color k_ConfettiColors[] = {
    engine::Color::RGBA8(255, 82, 82),  engine::Color::RGBA8(255, 214, 64), engine::Color::RGBA8(96, 224, 255),
    engine::Color::RGBA8(160, 255, 112), engine::Color::RGBA8(255, 112, 196), engine::Color::RGBA8(176, 128, 255),
};

// A confetti piece: flutters down, spins, fades and returns to its pool.
class ConfettiPiece : public engine::Component {
public:
    float lifetime = 1.6f;

    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    engine::SpriteRenderer* m_Renderer = nullptr;
    VisualJitter m_Jitter;
    engine::Vec2 m_Velocity;
    float m_Age = 0, m_Spin = 0, m_SwayPhase = 0;
    engine::Color m_Color;
};

}  // namespace skybounce
