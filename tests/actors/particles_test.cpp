// The particle effects step their particles in blocks; what they draw must be,
// frame by frame and to the bit, what a plain particle-by-particle system
// draws: every effect the game builds, over many seeded runs of moves, turns,
// frame lengths, emissions, switching off and on, and idle stretches.
#include <cstring>
#include <random>

#include "tests/actors/actors_fixture.h"

namespace actors_test {
namespace {

using skybounce::ParticleEffect;
using skybounce::ParticleSettings;
using skybounce::VisualJitter;

// The rules an effect follows, one particle at a time.
class ReferenceEffect {
public:
    // A negative maxParticles becomes zero slots rather than a huge unsigned size. The seed must
    // be the one the real effect uses, or the two draw different numbers from the first particle
    // on.
    ReferenceEffect(const ParticleSettings& s, uint64_t seed) : m_s(s), m_slots(size_t(std::max(s.maxParticles, 0))) {
        m_jitter.Seed(seed);
    }

    // Drops the fraction of a particle owed from before, then fires the burst. Living particles
    // are not cleared here; Disable has already done that.
    void Enable(const WorldPose& now) {
        m_debt = 0;
        Emit(m_s.burst, now);
    }
    void Disable() {
        for (Particle& p : m_slots) p.alive = false;
    }
    // Fills free slots from the lowest up and drops what does not fit: with 8 slots and 5 alive, a
    // count of 5 makes 3. When nothing can be made it returns before m_pose changes.
    void Emit(int count, const WorldPose& now) {
        if (count <= 0 || Alive() == int(m_slots.size())) return;
        m_pose = now;
        // Local particles are stored relative to the emitter. The others are stored in world
        // space, where the offset is added to the emitter's position without its rotation or
        // scale.
        const Vec2 at = m_s.local ? m_s.emitOffset : now.position.xy() + m_s.emitOffset;
        for (Particle& p : m_slots) {
            if (p.alive || count == 0) continue;
            --count;
            p.alive = true;
            p.age = 0;
            // The order of the draws from here down is part of the rule: swapping two of them
            // gives every later value a different number. The floor of 1e-3 keeps Instance from
            // dividing by a zero lifetime.
            p.lifetime = std::max(m_jitter.Range(m_s.lifetimeMin, m_s.lifetimeMax), 1e-3f);
            p.position.x = at.x + m_jitter.Range(-m_s.emitBox.x, m_s.emitBox.x);
            p.position.y = at.y + m_jitter.Range(-m_s.emitBox.y, m_s.emitBox.y);
            p.velocity.x = m_jitter.Range(m_s.velocityMin.x, m_s.velocityMax.x);
            p.velocity.y = m_jitter.Range(m_s.velocityMin.y, m_s.velocityMax.y);
            p.rotation = m_jitter.Range(m_s.rotationMin, m_s.rotationMax);
            p.spin = m_jitter.Range(m_s.spinMin, m_s.spinMax);
            // An empty palette draws no number, which leaves the sequence for the next particle
            // unshifted.
            if (!m_s.palette.empty()) p.tint = m_s.palette[size_t(m_jitter.Range(0, int(m_s.palette.size())))];
        }
    }
    // Emission comes before the motion loop, so a particle born in this step is also aged and
    // moved by the full dt.
    void Update(float dt, const WorldPose& now) {
        if (m_s.rate > 0) {
            // Whole particles are emitted and the fraction is carried over. At a rate of 30 and a
            // dt of 0.05 the first step owes 1.5, emits 1 and keeps 0.5; the next owes 2 and emits
            // 2.
            m_debt += m_s.rate * dt;
            const int due = int(m_debt);
            m_debt -= float(due);
            Emit(due, now);
        }
        if (Alive() == 0) return;
        m_pose = now;
        const Vec2 pull = m_s.acceleration * dt;
        // Without the floor at 0, a long frame with drag * dt above 1 would turn the velocity
        // around. The cannon's drag of 1.4 over 0.2 s gives 0.72.
        const float damping = std::max(0.f, 1 - m_s.drag * dt);
        for (Particle& p : m_slots) {
            if (!p.alive) continue;
            p.age += dt;
            // A particle that reaches its lifetime dies before it moves, so the age ratio in
            // Instance stays below 1.
            if (p.age >= p.lifetime) {
                p.alive = false;
                continue;
            }
            // Velocity is updated before position, and the position uses the new velocity.
            // Regrouping these sums could change the last bits, which the test compares.
            p.velocity = (p.velocity + pull) * damping;
            p.position += p.velocity * dt;
            p.rotation += p.spin * dt;
        }
    }
    bool Instance(size_t slot, const WorldPose& now, SpriteInstance& out) const {
        const Particle& p = m_slots[slot];
        if (!p.alive) return false;
        if (m_s.local) {
            out.position = now.TransformPoint(Vec3(p.position)).xy();
            out.rotation = now.rotation + p.rotation;
        } else {
            // Takes the world point back into the emitter's pose at the last emission or step,
            // then out through the present one. The round trip stays even when both poses are
            // equal, since its rounding is part of the expected bits.
            out.position = now.TransformPoint(m_pose.InverseTransformPoint(Vec3(p.position))).xy();
            out.rotation = now.rotation + (p.rotation - m_pose.rotation);
        }
        const float t = p.age / p.lifetime;
        const float size = Lerp(m_s.sizeStart, m_s.sizeEnd, t);
        // Aspect stretches the width only. Size and colour are blended from the age ratio, so they
        // need no state of their own.
        out.size = {size * m_s.aspect * now.scale.x, size * now.scale.y};
        const Color c = Lerp(m_s.colorStart, m_s.colorEnd, t);
        out.color = {c.r * p.tint.r, c.g * p.tint.g, c.b * p.tint.b, c.a * p.tint.a};
        return true;
    }
    int Alive() const {
        int n = 0;
        for (const Particle& p : m_slots) n += p.alive;
        return n;
    }

private:
    struct Particle {
        Vec2 position, velocity;
        float age = 0, lifetime = 0, rotation = 0, spin = 0;
        Color tint = Color::White();
        bool alive = false;
    };
    ParticleSettings m_s;
    std::vector<Particle> m_slots;
    VisualJitter m_jitter;
    // The emitter's pose when particles were last emitted or stepped; Instance measures
    // world-space particles against it.
    WorldPose m_pose;
    float m_debt = 0;
};

// Copies the nine floats into plain arrays so that struct padding cannot affect the comparison.
// Unlike ==, memcmp tells 0 from -0 and accepts identical NaNs.
bool SameBits(const SpriteInstance& a, const SpriteInstance& b) {
    const float x[] = {a.position.x, a.position.y, a.rotation, a.size.x, a.size.y, a.color.r, a.color.g, a.color.b, a.color.a};
    const float y[] = {b.position.x, b.position.y, b.rotation, b.size.x, b.size.y, b.color.r, b.color.g, b.color.b, b.color.a};
    return std::memcmp(x, y, sizeof x) == 0;
}

class ParticleReferenceTest : public ActorsTest {
protected:
    // The settings of every effect the actors build, plus a confetti cannon's
    // (local space, a palette, bursts fired by hand).
    std::vector<std::pair<std::string, ParticleSettings>> GameEffects() {
        std::vector<std::pair<std::string, ParticleSettings>> all;
        for (const char* name : {skybounce::k_BallTemplate, skybounce::k_BounceDustTemplate,
                                 skybounce::k_DiamondParticlesTemplate, skybounce::k_DiamondSparkTemplate}) {
            GameObject* go = Build(name, {0, 0, 0});
            std::vector<ParticleEffect*> effects;
            go->GetComponentsInChildren(effects, true);
            // Name and settings are copied out, so they outlast the object destroyed below.
            for (ParticleEffect* fx : effects) all.emplace_back(fx->gameObject()->name(), fx->settings);
            Engine::Get().Destroy(go);
        }
        ParticleSettings cannon;
        cannon.maxParticles = 60;
        cannon.lifetimeMin = 1.6f, cannon.lifetimeMax = 2.4f;
        cannon.emitBox = {0.4f, 0.4f};
        cannon.local = true;
        cannon.velocityMin = {0.5f, 8}, cannon.velocityMax = {9, 22};
        cannon.acceleration = {0, -8};
        cannon.drag = 1.4f;
        cannon.aspect = 1.7f;
        cannon.spinMin = -600, cannon.spinMax = 600;
        cannon.palette.assign(std::begin(skybounce::k_ConfettiColors), std::end(skybounce::k_ConfettiColors));
        all.emplace_back("cannon", cannon);
        Frames(1);
        return all;
    }
};

TEST_F(ParticleReferenceTest, EveryEffectDrawsWhatAParticleByParticleSystemDraws) {
    const auto effects = GameEffects();
    // Guards against an empty pass: if the templates stopped yielding effects, the loops below
    // would have little or nothing to compare.
    ASSERT_GE(effects.size(), 16u);
    constexpr float kLengths[] = {1 / 60.f, 1 / 30.f, 0.05f, 0.007f, 0.2f};
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        // One generator serves all effects of a seed, so an effect's moves depend on those run
        // before it; a failing seed has to be repeated from its first effect.
        std::mt19937 rng(seed);
        auto chance = [&](int percent) { return int(rng() % 100) < percent; };
        for (const auto& [name, base] : effects) {
            SCOPED_TRACE(name + " seed " + std::to_string(seed));
            ParticleSettings s = base;
            s.returnToPool = false;  // the object stays, so that both can be followed to the end
            GameObject* holder = GameObject::Create("Holder");
            ParticleEffect* fx = nullptr;
            GameObject* emitter = nullptr;
            {
                // Holds back the component's waking until the scope closes, so its opening burst
                // uses the settings assigned inside.
                ConstructScope scope;
                emitter = GameObject::Create("Emitter");
                emitter->transform()->SetParent(holder->transform(), false);
                fx = emitter->AddComponent<ParticleEffect>();
                fx->settings = s;
            }
            // The effect seeds its jitter from its object's creation order, so the reference gets
            // the same number.
            ReferenceEffect ref(s, emitter->creationOrder());
            const Transform* at = emitter->transform();
            ref.Enable(at->worldPose());
            bool on = true;
            for (int frame = 0; frame < 60; ++frame) {
                if (chance(30))
                    holder->transform()->SetLocalPosition({float(rng() % 9) - 4, float(frame) * 0.3f, 0});
                if (chance(10)) holder->transform()->SetLocalRotation(float(rng() % 360));
                // Scale is uneven on purpose of the check: x is 0.5, 1.5 or 2.5 and y is 1 or 2,
                // so mixed-up axes show.
                if (chance(5)) holder->transform()->SetLocalScale({0.5f + float(rng() % 3), 1 + float(rng() % 2), 1});
                if (chance(15)) emitter->transform()->SetLocalPosition({0, float(rng() % 3) * 0.25f, 0});
                // Both sides get the same count before the frame is stepped. While switched off,
                // the short circuit also skips the random draw.
                if (on && chance(12)) {
                    const int n = int(rng() % 12);
                    fx->Emit(n);
                    ref.Emit(n, at->worldPose());
                }
                if (chance(4)) {
                    on = !on;
                    emitter->SetActive(on);
                    if (on)
                        ref.Enable(at->worldPose());
                    else
                        ref.Disable();
                }
                const float dt = kLengths[rng() % std::size(kLengths)];
                Engine::Get().Step(dt);
                // Runs after the engine's step with the same dt and pose; a switched-off effect is
                // not stepped, so neither is the reference.
                if (on) ref.Update(dt, at->worldPose());

                ASSERT_EQ(fx->aliveCount(), ref.Alive()) << "frame " << frame;
                ASSERT_EQ(fx->slotCount(), s.maxParticles);
                // Slots are compared by index, dead ones included: a particle in the wrong slot
                // fails even if the picture would look alike.
                for (int slot = 0; slot < fx->slotCount(); ++slot) {
                    SpriteInstance mine, theirs;
                    const bool drawn = fx->Instance(slot, mine);
                    ASSERT_EQ(drawn, ref.Instance(size_t(slot), at->worldPose(), theirs)) << "frame " << frame << " slot " << slot;
                    if (drawn) {
                        ASSERT_TRUE(SameBits(mine, theirs)) << "frame " << frame << " slot " << slot;
                    }
                }
            }
            Engine::Get().Destroy(holder);
        }
    }
}

// An idle effect (no rate, nothing alive) is not stepped; an emission, or
// switching it off and on, brings it back.
TEST_F(ParticleReferenceTest, AnIdleEffectWakesForItsNextBurst) {
    GameObject* go = nullptr;
    ParticleEffect* fx = nullptr;
    {
        ConstructScope scope;
        go = GameObject::Create("Cannon");
        fx = go->AddComponent<ParticleEffect>();
        fx->settings.maxParticles = 8;
        fx->settings.burst = 3;
        fx->settings.lifetimeMin = fx->settings.lifetimeMax = 0.1f;
    }
    EXPECT_EQ(fx->aliveCount(), 3);
    for (int round = 0; round < 3; ++round) {
        // Ten frames are 0.2 s, twice the lifetime, so both the opening burst and the previous
        // round's particles are gone.
        Frames(10);  // a long idle stretch
        EXPECT_EQ(fx->aliveCount(), 0);
        fx->Emit(5);
        EXPECT_EQ(fx->aliveCount(), 5);
        Frames(4);  // 0.08 s
        EXPECT_EQ(fx->aliveCount(), 5);
        // Six frames make 0.12 s, clearly past the 0.1 s lifetime; stopping at five would leave
        // the result to float rounding.
        Frames(2);
        EXPECT_EQ(fx->aliveCount(), 0) << "stepped to their end";
    }
    go->SetActive(false);
    go->SetActive(true);
    // Switching on fires the configured burst of 3, not the 5 last asked of Emit.
    EXPECT_EQ(fx->aliveCount(), 3);
    Frames(6);
    EXPECT_EQ(fx->aliveCount(), 0);
}

}  // namespace
}  // namespace actors_test
