#include "actors/ParticleEffect.h"

#include <algorithm>
#include <cmath>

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
    m_particles.resize(size_t(std::max(settings.maxParticles, 0)));
    for (Particle& p : m_particles) {
        engine::GameObject* go = engine::GameObject::Create("particle");
        go->SetLayer(gameObject()->layer());
        go->transform()->SetParent(transform(), false);
        p.transform = go->transform();
        p.renderer = go->AddComponent<engine::SpriteRenderer>();
        p.renderer->sprite = settings.sprite;
        p.renderer->sortingLayer = settings.sortingLayer;
        p.renderer->sortingOrder = settings.sortingOrder;
        p.renderer->SetEnabled(false);
    }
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
    if (count <= 0) return;
    const Frame frame = CurrentFrame();
    Vec2 at = frame.origin.xy() + settings.emitOffset;
    for (Particle& p : m_particles) {
        if (count == 0) break;
        if (p.alive) continue;
        --count;
        p.alive = true;
        ++m_alive;
        p.age = 0;
        p.lifetime = std::max(m_jitter.Range(settings.lifetimeMin, settings.lifetimeMax), 1e-3f);
        p.position = {at.x + m_jitter.Range(-settings.emitBox.x, settings.emitBox.x),
                      at.y + m_jitter.Range(-settings.emitBox.y, settings.emitBox.y)};
        p.velocity = {m_jitter.Range(settings.velocityMin.x, settings.velocityMax.x),
                      m_jitter.Range(settings.velocityMin.y, settings.velocityMax.y)};
        p.rotation = m_jitter.Range(0.f, 360.f);
        p.spin = m_jitter.Range(settings.spinMin, settings.spinMax);
        p.renderer->SetEnabled(true);
        Draw(p, 0, frame);
    }
}

void ParticleEffect::Kill(Particle& p) {
    if (!p.alive) return;
    p.alive = false;
    --m_alive;
    p.renderer->SetEnabled(false);
}

void ParticleEffect::Clear() {
    for (Particle& p : m_particles) Kill(p);
}

ParticleEffect::Frame ParticleEffect::CurrentFrame() const {
    const engine::WorldPose& pose = transform()->worldPose();
    Frame f{pose.position, pose.scale, pose.rotation};
    if (pose.rotation != 0) {
        f.cos = std::cos(-pose.rotation * engine::kDeg2Rad);
        f.sin = std::sin(-pose.rotation * engine::kDeg2Rad);
    }
    return f;
}

void ParticleEffect::Draw(Particle& p, float t, const Frame& frame) {
    float dx = p.position.x - frame.origin.x, dy = p.position.y - frame.origin.y;
    Vec2 v = frame.rotation == 0 ? Vec2{dx, dy} : Vec2{dx * frame.cos - dy * frame.sin, dx * frame.sin + dy * frame.cos};
    const engine::Vec3& s = frame.scale;
    p.transform->SetLocalPose({s.x != 0 ? v.x / s.x : 0, s.y != 0 ? v.y / s.y : 0, s.z != 0 ? (0 - frame.origin.z) / s.z : 0},
                              p.rotation - frame.rotation);
    float size = engine::Lerp(settings.sizeStart, settings.sizeEnd, t);
    p.renderer->size = {size, size};
    p.renderer->color = engine::Lerp(settings.colorStart, settings.colorEnd, t);
}

void ParticleEffect::Update() {
    float dt = engine::Time::deltaTime();
    if (settings.rate > 0) {
        m_emitDebt += settings.rate * dt;
        int due = int(m_emitDebt);
        m_emitDebt -= float(due);
        Emit(due);
    }
    if (m_alive > 0) {
        const Frame frame = CurrentFrame();
        float damping = std::max(0.f, 1 - settings.drag * dt);
        for (Particle& p : m_particles) {
            if (!p.alive) continue;
            p.age += dt;
            if (p.age >= p.lifetime) {
                Kill(p);
                continue;
            }
            p.velocity = (p.velocity + settings.acceleration * dt) * damping;
            p.position += p.velocity * dt;
            p.rotation += p.spin * dt;
            Draw(p, p.age / p.lifetime, frame);
        }
    }
    if (settings.returnToPool && settings.rate <= 0 && m_alive == 0) engine::Pools::Return(gameObject());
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

// ---------------------------------------------------------------- ConfettiPiece

void ConfettiPiece::Awake() {
    m_Renderer = GetComponent<engine::SpriteRenderer>();
    m_Jitter.Seed(gameObject()->creationOrder());
}

void ConfettiPiece::OnEnable() {
    static constexpr engine::Color k_Colors[] = {
        engine::Color::RGBA8(255, 82, 82),  engine::Color::RGBA8(255, 214, 64), engine::Color::RGBA8(96, 224, 255),
        engine::Color::RGBA8(160, 255, 112), engine::Color::RGBA8(255, 112, 196), engine::Color::RGBA8(176, 128, 255),
    };
    m_Age = 0;
    m_Velocity = {m_Jitter.Range(-1.5f, 1.5f), m_Jitter.Range(0.5f, 2.5f)};
    m_Spin = m_Jitter.Range(-540.f, 540.f);
    m_SwayPhase = m_Jitter.Range(0.f, 6.2832f);
    m_Color = k_Colors[m_Jitter.Range(0, int(std::size(k_Colors)))];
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
