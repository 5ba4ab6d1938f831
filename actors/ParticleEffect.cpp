/*
 * Runs short-lived visual effects: particle bursts and streams, orbiting objects, a pulsing light
 * and falling confetti. ParticleEffect keeps a fixed set of slots, four to a block, with a bitmap
 * of those in use; Update emits what is due, steps the live slots and frees the expired, and
 * Instance turns a slot into a sprite. Slots must be built before anything is emitted, and bitmap,
 * live count and lifetimes have to change together. An effect without a rate returns to its pool
 * or sleeps once empty.
 */
#include "actors/ParticleEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "actors/Player.h"
#include "platform/engine/engine.h"
#include "platform/engine/pool.h"

namespace skybounce {

using engine::Vec2;

namespace {

// Slots are stepped four at a time, in the lanes of one vector (plain
// arithmetic lane by lane, so the numbers are those of a slot-by-slot step).
using Floats = float __attribute__((vector_size(16)));
using Masks = int32_t __attribute__((vector_size(16)));

Floats Load(const float* p) {
    Floats v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void Store(float* p, Floats v) { std::memcpy(p, &v, sizeof v); }
// A comparison fills a lane with ones where it holds and zeros elsewhere, so a non-zero half means
// at least one lane holds.
bool Any(Masks m) {
    uint64_t halves[2];
    std::memcpy(halves, &m, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// Lifetime of a free slot. No finite age reaches it, so Advance can compare four lanes at once
// without asking which are in use.
constexpr float kNever = std::numeric_limits<float>::infinity();
// A draw's 24 bits to [0, 1].
constexpr float kUnit = 1.f / 16777215.f;

using Words = uint32_t __attribute__((vector_size(16)));
using Ints = int32_t __attribute__((vector_size(16)));

// Four draws' 24 bits as floats.
Floats ToFloats(const uint32_t* raw) {
    Words w;
    std::memcpy(&w, raw, sizeof w);
    return __builtin_convertvector(Ints(w >> 8), Floats);
}

}  // namespace

// ---------------------------------------------------------------- VisualJitter

uint32_t VisualJitter::Next() {
    // The result depends only on seed and count, not on the previous result, so Peek can work out
    // later draws in advance. The mixing steps there must stay identical to these.
    uint32_t x = m_Seed ^ (m_Count++ * 0x85EBCA6Bu);
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// Next()'s hash, four counts at a time.
void VisualJitter::Peek(uint32_t (&out)[8]) const {
    for (uint32_t half = 0; half < 2; ++half) {
        // The first pass covers counts 0 to 3 ahead, the second 4 to 7. m_Count stays put, so the
        // caller has to Skip what it uses.
        Words x = m_Count + 4 * half + Words{0, 1, 2, 3};
        x = m_Seed ^ (x * 0x85EBCA6Bu);
        x ^= x >> 16;
        x *= 0x7FEB352Du;
        x ^= x >> 15;
        x *= 0x846CA68Bu;
        x ^= x >> 16;
        std::memcpy(out + 4 * half, &x, sizeof x);
    }
}

// Zero bits give lo and 24 one bits give hi, up to rounding. EmitHere repeats this order of
// operations to get equal numbers.
float VisualJitter::Range(float lo, float hi) { return lo + (hi - lo) * float(Next() >> 8) * kUnit; }

// hi is excluded: Range(0, 3) gives 0, 1 or 2. An empty or reversed range gives lo and uses up no
// draw.
int VisualJitter::Range(int lo, int hi) { return hi <= lo ? lo : lo + int(Next() % uint32_t(hi - lo)); }

// ---------------------------------------------------------------- ParticleEffect


void ParticleEffect::Build() {
    static_assert(sizeof(Floats) == sizeof(Block::age), "a block's field is one vector");
    if (!m_blocks.empty()) return;
    m_slots = size_t(std::max(settings.maxParticles, 0));
    Block free{};
    std::fill_n(free.lifetime, kBlock, kNever);
    // Rounded up to whole blocks: 18 slots take 5 blocks with 20 lanes, and lanes past m_slots are
    // never handed out. Zero slots still get one block, so the check above recognises a finished
    // build.
    m_blocks.assign(std::max<size_t>((m_slots + kBlock - 1) / kBlock, 1), free);
    m_tint.assign(m_slots, engine::Color::White());
    m_used.assign((m_blocks.size() * kBlock + 63) / 64, 0);
    sprite = settings.sprite;
    sortingLayer = settings.sortingLayer;
    sortingOrder = settings.sortingOrder;
    ReserveSlots(int(m_slots));
}

void ParticleEffect::Awake() {
    m_jitter.Seed(gameObject()->creationOrder());
    Build();
}

void ParticleEffect::OnEnable() {
    m_asleep = false;  // the engine steps what it enables
    m_emitDebt = 0;
    Emit(settings.burst);
}

void ParticleEffect::OnDisable() { Clear(); }

// Takes the pose afresh, since a call may come after the object has moved. Nothing happens when
// the slots are full.
void ParticleEffect::Emit(int count) {
    if (count <= 0 || size_t(m_alive) == m_slots) return;
    m_pose = transform()->worldPose();
    EmitHere(count);
}

// Emits at m_pose.
void ParticleEffect::EmitHere(int count) {
    // Update puts an empty effect to sleep; without waking it, new particles would not age.
    if (m_asleep) {
        m_asleep = false;
        engine::Engine::Get().Wake(this);
    }
    const Vec2 at = settings.local ? settings.emitOffset : m_pose.position.xy() + settings.emitOffset;
    const ParticleSettings& s = settings;
    // Lanes follow the draw order. emitBox counts from the middle, so 0.12 means -0.12 to 0.12.
    // The eighth lane is padding.
    const Floats lo[2] = {{s.lifetimeMin, -s.emitBox.x, -s.emitBox.y, s.velocityMin.x},
                          {s.velocityMin.y, s.rotationMin, s.spinMin, 0}};
    const Floats hi[2] = {{s.lifetimeMax, s.emitBox.x, s.emitBox.y, s.velocityMax.x},
                          {s.velocityMax.y, s.rotationMax, s.spinMax, 0}};
    const Floats span[2] = {hi[0] - lo[0], hi[1] - lo[1]};
    for (size_t w = 0; w * 64 < m_slots && count > 0; ++w) {
        const size_t past = m_slots - w * 64;  // slots from this word's first on
        uint64_t open = ~m_used[w];
        // Hides bits past the last slot: 18 slots keep bits 0 to 17. The test also avoids a shift
        // by 64, which is undefined.
        if (past < 64) open &= (uint64_t(1) << past) - 1;
        for (; open && count > 0; open &= open - 1) {
            const size_t slot = w * 64 + size_t(__builtin_ctzll(open));
            m_used[w] |= uint64_t(1) << (slot & 63);
            ++m_alive;
            --count;
            // The draws in this order: lifetime, position x and y, velocity x and y,
            // rotation, spin, tint; the first seven as Range(lo, hi) would give them.
            uint32_t raw[8];
            m_jitter.Peek(raw);
            float draw[8];
            Store(draw, lo[0] + span[0] * ToFloats(raw) * kUnit);
            Store(draw + 4, lo[1] + span[1] * ToFloats(raw + 4) * kUnit);
            Block& b = m_blocks[slot / kBlock];
            const size_t lane = slot % kBlock;
            b.age[lane] = 0;
            // Kept above zero because Instance divides by it.
            b.lifetime[lane] = std::max(draw[0], 1e-3f);
            b.x[lane] = at.x + draw[1];
            b.y[lane] = at.y + draw[2];
            b.vx[lane] = draw[3];
            b.vy[lane] = draw[4];
            b.rotation[lane] = draw[5];
            b.spin[lane] = draw[6];
            // Leaves the count where seven single draws would, so the tint uses the eighth number.
            // Without a palette that number goes to the next particle.
            m_jitter.Skip(7);
            if (!settings.palette.empty())
                m_tint[slot] = settings.palette[size_t(m_jitter.Range(0, int(settings.palette.size())))];
        }
    }
}

// A free slot keeps no speed, so its numbers stay tame while it is stepped.
void ParticleEffect::Free(size_t slot) {
    // The slot has to be in use, since m_alive drops whether or not the bit was set.
    m_used[slot >> 6] &= ~(uint64_t(1) << (slot & 63));
    --m_alive;
    Block& b = m_blocks[slot / kBlock];
    const size_t lane = slot % kBlock;
    b.lifetime[lane] = kNever;
    b.vx[lane] = b.vy[lane] = 0;
}

void ParticleEffect::Clear() {
    for (size_t slot = 0; slot < m_slots && m_alive > 0; ++slot)
        if (Alive(slot)) Free(slot);
}

// One frame of every block that holds a live particle: ages, velocities under
// the pull and the drag, positions, rotations; then the particles that have
// outlived their lifetime go. What a free slot holds is never read.
void ParticleEffect::Advance(float dt, Vec2 pull, float damping) {
    for (size_t w = 0; w < m_used.size(); ++w) {
        // A copy of the word, because Free clears bits in the original during the loop.
        for (uint64_t used = m_used[w]; used;) {
            // Rounds the lowest used bit down to its block: bit 6 gives 4, and clearing bits 4 to
            // 7 makes the block step once.
            const unsigned first = unsigned(__builtin_ctzll(used)) & ~unsigned(kBlock - 1);
            used &= ~(uint64_t(0xF) << first);
            Block& b = m_blocks[(w * 64 + first) / kBlock];
            const Floats age = Load(b.age) + dt;
            Store(b.age, age);
            const Floats vx = (Load(b.vx) + pull.x) * damping;
            const Floats vy = (Load(b.vy) + pull.y) * damping;
            Store(b.vx, vx);
            Store(b.vy, vy);
            Store(b.x, Load(b.x) + vx * dt);
            Store(b.y, Load(b.y) + vy * dt);
            Store(b.rotation, Load(b.rotation) + Load(b.spin) * dt);
            if (Any(age >= Load(b.lifetime)))
                for (size_t lane = 0; lane < kBlock; ++lane)
                    if (b.age[lane] >= b.lifetime[lane]) Free(w * 64 + first + lane);
        }
    }
}

bool ParticleEffect::Instance(int slot, engine::SpriteInstance& out) const {
    if (slot < 0 || size_t(slot) >= m_slots || !Alive(size_t(slot))) return false;
    const size_t i = size_t(slot);
    const Block& b = m_blocks[i / kBlock];
    const size_t lane = i % kBlock;
    const engine::Vec3 position(b.x[lane], b.y[lane]);
    const float rotation = b.rotation[lane];
    const engine::WorldPose& now = transform()->worldPose();
    if (settings.local) {
        out.position = now.TransformPoint(position).xy();
        out.rotation = now.rotation + rotation;
    } else {
        // Stored positions belong to m_pose. Going back through it and out through the current
        // pose carries particles along with a later move: stored at 3 with the object at 2, a
        // particle shows at 3.5 once the object is at 2.5.
        out.position = now.TransformPoint(m_pose.InverseTransformPoint(position)).xy();
        out.rotation = now.rotation + (rotation - m_pose.rotation);
    }
    const float t = b.age[lane] / b.lifetime[lane];
    const float size = engine::Lerp(settings.sizeStart, settings.sizeEnd, t);
    out.size = {size * settings.aspect * now.scale.x, size * now.scale.y};
    const engine::Color c = engine::Lerp(settings.colorStart, settings.colorEnd, t);
    const engine::Color& tint = m_tint[i];
    out.color = {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
    return true;
}

void ParticleEffect::Update() {
    const float dt = engine::Time::deltaTime();
    int due = 0;
    if (settings.rate > 0) {
        // The debt carries fractions over. At 40 a second and 60 frames a second it gains 0.67 a
        // frame: nothing is due at first, then 1, with 0.33 kept.
        m_emitDebt += settings.rate * dt;
        due = int(m_emitDebt);
        m_emitDebt -= float(due);
    }
    // Particles due while the slots are full are dropped, so no burst follows when slots come
    // free.
    const bool emits = due > 0 && size_t(m_alive) < m_slots;
    if (emits || m_alive > 0) m_pose = transform()->worldPose();
    if (emits) EmitHere(due);
    if (m_alive > 0) {
        const Vec2 pull = settings.acceleration * dt;
        // Held at zero: a drag of 3 over a 0.5 second frame would give -0.5 and reverse the
        // speeds.
        const float damping = std::max(0.f, 1 - settings.drag * dt);
        Advance(dt, pull, damping);
    }
    if (settings.rate <= 0 && m_alive == 0) {
        if (settings.returnToPool) {
            engine::Pools::Return(gameObject());
        } else {
            // Nothing to step until the next emission.
            m_asleep = true;
            engine::Engine::Get().Sleep(this);
        }
    }
}

// ---------------------------------------------------------------- Orbit

void Orbit::OnEnable() { Place(); }

void Orbit::Update() {
    // Wrapped to one turn to keep precision. The phase survives disabling, so the orbit resumes
    // where it stopped.
    phase = std::fmod(phase + degreesPerSecond * engine::Time::deltaTime(), 360.f);
    Place();
}

void Orbit::Place() {
    float rad = phase * engine::kDeg2Rad;
    transform()->SetLocalPosition({std::cos(rad) * radius, std::sin(rad) * radius, 0});
}

// ---------------------------------------------------------------- StreakLight

void StreakLight::Awake() {
    m_Light = GetComponent<engine::Light2D>();
    if (m_Light) {
        // Resting values. LateUpdate computes from these, not from the light it overwrites, so
        // changes do not pile up.
        m_Color = m_Light->color;
        m_Intensity = m_Light->intensity;
    }
}

void StreakLight::LateUpdate() {
    if (!m_Light || !player) return;
    const int charges = std::min(player->turboCharges, 4);
    const float dt = engine::Time::deltaTime();
    // The depth eases toward the streak's, so a streak that ends fades out its pulse.
    const float depth = 0.12f * float(charges);
    // Closes a tenth of the gap in a 1/60 second frame; the limit of 1 stops a long frame from
    // overshooting.
    m_Depth += (depth - m_Depth) * std::min(1.f, 6 * dt);
    const float hertz = 1.2f + 0.6f * float(charges);
    // Adding up the phase lets the pulse change speed without a jump in the wave.
    m_Phase = std::fmod(m_Phase + hertz * dt, 1.f);
    const float wave = std::sin(m_Phase * 360 * engine::kDeg2Rad);
    // The bracket runs from -0.3 to 1, so at the full depth of 0.48 the intensity swings between
    // about 0.86 and 1.48 times its resting value.
    m_Light->intensity = m_Intensity * (1 + m_Depth * (0.35f + 0.65f * wave));
    const float warm = charges >= 3 ? 0.6f : 0.f;
    m_Light->color = engine::Lerp(m_Color, engine::Color{1, 0.62f, 0.3f, m_Color.a}, warm);
}

// ---------------------------------------------------------------- ConfettiPiece

void ConfettiPiece::Awake() {
    m_Renderer = GetComponent<engine::SpriteRenderer>();
    m_Jitter.Seed(gameObject()->creationOrder());
}

// The jitter is seeded once in Awake, so a reused piece draws new values instead of repeating its
// last fall. Setting the colour also restores the alpha that the fade took away.
void ConfettiPiece::OnEnable() {
    m_Age = 0;
    m_Velocity = {m_Jitter.Range(-1.5f, 1.5f), m_Jitter.Range(0.5f, 2.5f)};
    m_Spin = m_Jitter.Range(-540.f, 540.f);
    m_SwayPhase = m_Jitter.Range(0.f, 6.2832f);
    m_Color = k_ConfettiColors[m_Jitter.Range(0, int(std::size(k_ConfettiColors)))];
    transform()->SetRotation(m_Jitter.Range(0.f, 360.f));
    if (m_Renderer) m_Renderer->color = m_Color;
}

void ConfettiPiece::Update() {
    float dt = engine::Time::deltaTime();
    m_Age += dt;
    if (m_Age >= lifetime) {
        engine::Pools::Return(gameObject());
        return;
    }
    // Falls under light gravity toward a slow terminal speed, swaying sideways.
    m_Velocity.y = std::max(m_Velocity.y - 6 * dt, -2.5f);
    m_Velocity.x *= std::max(0.f, 1 - 1.5f * dt);
    // A speed, not an offset: up to 0.8 sideways, with one swing in about 0.9 seconds from the
    // piece's own starting phase.
    float sway = std::sin(m_SwayPhase + m_Age * 7) * 0.8f;
    engine::Transform* t = transform();
    const engine::Vec3 step{(m_Velocity.x + sway) * dt, m_Velocity.y * dt, 0};
    if (!t->parent()) {
        // A pooled piece has no parent: its world pose is its local one, set at once.
        t->SetLocalPose(t->localPosition() + step, t->localRotation() + m_Spin * dt);
    } else {
        t->Translate(step);
        t->SetRotation(t->rotation() + m_Spin * dt);
    }
    if (m_Renderer) {
        // Opaque until the last 30 percent of the lifetime: with a lifetime of 2, age 1.7 gives
        // 0.3 / 0.6 = 0.5.
        float fade = engine::Clamp((lifetime - m_Age) / (lifetime * 0.3f), 0, 1);
        m_Renderer->color.a = m_Color.a * fade;
    }
}

}  // namespace skybounce
