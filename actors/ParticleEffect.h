#pragma once
// Sprite particles for the ball's trails and weather, the bounce dust, the
// diamond's burst and spark. An effect draws its particles itself, one sprite
// each, with no object per particle; its slots are sized once when the effect
// is created, so emitting and simulating allocate nothing. Particles move in
// world space, so a trail stays behind a moving emitter; a particle's drawn
// pose, size and colour are worked out when a frame is drawn.
#include <cstddef>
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
    // The raw numbers of the next eight draws, without taking them; Skip takes them.
    void Peek(uint32_t (&out)[8]) const;
    void Skip(int draws) { m_Count += uint32_t(draws); }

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
    // Set before the effect is first enabled.
    ParticleSettings settings;

    // Sizes the particle slots and takes their places in the drawing order;
    // the creation step does it when a template did not.
    void Build();
    int aliveCount() const { return m_alive; }
    // Emits `count` particles now (as many as are free), into the first free slots.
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
    // The slots, in drawing order, in blocks of four with each field of the
    // four side by side, so that a frame's step takes a block at once;
    // positions and velocities in world space. A free slot's lifetime is
    // infinite, so it never counts as expired.
    static constexpr size_t kBlock = 4;
    struct Block {
        float age[kBlock], lifetime[kBlock], x[kBlock], y[kBlock], vx[kBlock], vy[kBlock], rotation[kBlock],
            spin[kBlock];
    };
    bool Alive(size_t slot) const { return (m_used[slot >> 6] >> (slot & 63)) & 1; }
    void EmitHere(int count);
    void Free(size_t slot);
    void Advance(float dt, engine::Vec2 pull, float damping);

    // In the engine's block memory: effects are built again with every scene.
    std::vector<Block, engine::BlockAllocator<Block>> m_blocks;
    std::vector<engine::Color, engine::BlockAllocator<engine::Color>> m_tint;
    std::vector<uint64_t, engine::BlockAllocator<uint64_t>> m_used;  // a bit per slot: alive
    size_t m_slots = 0;
    int m_alive = 0;
    engine::WorldPose m_pose;  // the emitter's, at the last update or emission
    VisualJitter m_jitter;
    float m_emitDebt = 0;
    bool m_asleep = false;  // no rate and nothing alive: not stepped until it emits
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
