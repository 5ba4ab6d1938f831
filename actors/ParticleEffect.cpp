#include "actors/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "actors/Player.h"
#include "platform/engine/engine.h"
#include "platform/engine/pool.h"

namespace skybounce {

using engine::Vec2;

// ---------------------------------------------------------------- VisualJitter

uint32_t VisualJitter::Next() {
    uint32_t x = m_Seed ^ (m_Count++ * 0x85EBCA6Bu);
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

float VisualJitter::Range(float lo, float hi) { return lo + (hi - lo) * float(Next() >> 8) * (1.f / 16777215.f); }

int VisualJitter::Range(int lo, int hi) { return hi <= lo ? lo : lo + int(Next() % uint32_t(hi - lo)); }

// ---------------------------------------------------------------- ParticleEffect

void ParticleEffect::Build() {
    if (!m_particles.empty()) return;
    const int slots = std::max(settings.maxParticles, 0);
    m_particles.resize(size_t(slots));
    m_live.reserve(size_t(slots));
    sprite = settings.sprite;
    sortingLayer = settings.sortingLayer;
    sortingOrder = settings.sortingOrder;
    ReserveSlots(slots);
}

void ParticleEffect::Awake() {
    m_jitter.Seed(gameObject()->creationOrder());
    Build();
}

void ParticleEffect::OnEnable() {
    m_emitDebt = 0;
    Emit(settings.burst);
}

void ParticleEffect::OnDisable() { Clear(); }

void ParticleEffect::Emit(int count) {
    if (count <= 0 || m_live.size() == m_particles.size()) return;
    m_pose = transform()->worldPose();
    const Vec2 at = settings.local ? settings.emitOffset : m_pose.position.xy() + settings.emitOffset;
    for (size_t slot = 0; slot < m_particles.size() && count > 0; ++slot) {
        Particle& p = m_particles[slot];
        if (p.alive) continue;
        --count;
        p.alive = true;
        m_live.push_back(int(slot));
        p.age = 0;
        p.lifetime = std::max(m_jitter.Range(settings.lifetimeMin, settings.lifetimeMax), 1e-3f);
        p.position = {at.x + m_jitter.Range(-settings.emitBox.x, settings.emitBox.x),
                      at.y + m_jitter.Range(-settings.emitBox.y, settings.emitBox.y)};
        p.velocity = {m_jitter.Range(settings.velocityMin.x, settings.velocityMax.x),
                      m_jitter.Range(settings.velocityMin.y, settings.velocityMax.y)};
        p.rotation = m_jitter.Range(settings.rotationMin, settings.rotationMax);
        p.spin = m_jitter.Range(settings.spinMin, settings.spinMax);
        if (!settings.palette.empty())
            p.tint = settings.palette[size_t(m_jitter.Range(0, int(settings.palette.size())))];
    }
}

void ParticleEffect::Clear() {
    for (int slot : m_live) m_particles[size_t(slot)].alive = false;
    m_live.clear();
}

bool ParticleEffect::Instance(int slot, engine::SpriteInstance& out) const {
    if (slot < 0 || size_t(slot) >= m_particles.size()) return false;
    const Particle& p = m_particles[size_t(slot)];
    if (!p.alive) return false;
    const engine::WorldPose& now = transform()->worldPose();
    if (settings.local) {
        out.position = now.TransformPoint(engine::Vec3(p.position)).xy();
        out.rotation = now.rotation + p.rotation;
    } else {
        out.position = now.TransformPoint(m_pose.InverseTransformPoint(engine::Vec3(p.position))).xy();
        out.rotation = now.rotation + (p.rotation - m_pose.rotation);
    }
    const float t = p.age / p.lifetime;
    const float size = engine::Lerp(settings.sizeStart, settings.sizeEnd, t);
    out.size = {size * settings.aspect * now.scale.x, size * now.scale.y};
    const engine::Color c = engine::Lerp(settings.colorStart, settings.colorEnd, t);
    out.color = {c.r * p.tint.r, c.g * p.tint.g, c.b * p.tint.b, c.a * p.tint.a};
    return true;
}

void ParticleEffect::Update() {
    const float dt = engine::Time::deltaTime();
    if (settings.rate > 0) {
        m_emitDebt += settings.rate * dt;
        int due = int(m_emitDebt);
        m_emitDebt -= float(due);
        Emit(due);
    }
    if (!m_live.empty()) {
        m_pose = transform()->worldPose();
        const Vec2 pull = settings.acceleration * dt;
        const float damping = std::max(0.f, 1 - settings.drag * dt);
        int* live = m_live.data();
        size_t count = m_live.size();
        for (size_t i = 0; i < count;) {
            Particle& p = m_particles[size_t(live[i])];
            p.age += dt;
            if (p.age >= p.lifetime) {
                p.alive = false;
                live[i] = live[--count];
                continue;
            }
            p.velocity = (p.velocity + pull) * damping;
            p.position += p.velocity * dt;
            p.rotation += p.spin * dt;
            ++i;
        }
        m_live.resize(count);
    }
    if (settings.returnToPool && settings.rate <= 0 && m_live.empty()) engine::Pools::Return(gameObject());
}

// ---------------------------------------------------------------- Orbit

void Orbit::OnEnable() { Place(); }

void Orbit::Update() {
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
    m_Depth += (depth - m_Depth) * std::min(1.f, 6 * dt);
    const float hertz = 1.2f + 0.6f * float(charges);
    m_Phase = std::fmod(m_Phase + hertz * dt, 1.f);
    const float wave = std::sin(m_Phase * 360 * engine::kDeg2Rad);
    m_Light->intensity = m_Intensity * (1 + m_Depth * (0.35f + 0.65f * wave));
    const float warm = charges >= 3 ? 0.6f : 0.f;
    m_Light->color = engine::Lerp(m_Color, engine::Color{1, 0.62f, 0.3f, m_Color.a}, warm);
}

// ---------------------------------------------------------------- ConfettiPiece

void ConfettiPiece::Awake() {
    m_Renderer = GetComponent<engine::SpriteRenderer>();
    m_Jitter.Seed(gameObject()->creationOrder());
}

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
    float sway = std::sin(m_SwayPhase + m_Age * 7) * 0.8f;
    transform()->Translate({(m_Velocity.x + sway) * dt, m_Velocity.y * dt, 0});
    transform()->SetRotation(transform()->rotation() + m_Spin * dt);
    if (m_Renderer) {
        float fade = engine::Clamp((lifetime - m_Age) / (lifetime * 0.3f), 0, 1);
        m_Renderer->color.a = m_Color.a * fade;
    }
}

}  // namespace skybounce
