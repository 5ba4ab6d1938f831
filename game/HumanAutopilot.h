#pragma once
// An autopilot with a person's limits, for measuring how hard the climb is
// for people: it sees the game late, aims imprecisely, moves its finger at a
// finite speed and re-places its thumb at the screen's edges. It looks only
// at what the screen shows (nothing above the view) and draws its own
// randomness from the run's seed, never from the game's random source.
#include <array>
#include <cstdint>

#include "game/Autopilot.h"

namespace skybounce {

// How good the modelled player is. The defaults are an ordinary casual player.
struct PlayerModel {
    float reactionMin = 0.18f;        // s: reaction delay, drawn per decision in [min, max]
    float reactionMax = 0.28f;
    float lookInterval = 0.25f;       // s: a fresh look at the ball while nothing changes
    float clearance = 0.65f;          // how far under the ball's apex a platform must be to aim for it
    float aimError = 0.22f;           // world units: spread (one sigma) of where the finger aims
    float aimErrorPerSpeed = 0.045f;  // more spread per unit/s of the ball's horizontal speed
    float fingerSpeed = 1.6f;         // screen widths per second
    float edgeMargin = 0.07f;         // of the screen width: the thumb runs out of room there
    float liftTime = 0.14f;           // s the thumb is off the glass before it is put down again
    float replaceSpread = 0.08f;      // of the screen width: where around the middle it lands again
};

class HumanAutopilot : public Pilot {
public:
    enum class Reason { Start, Bounce, Apex, Look };
    // One decision: what it saw (the moment of the view it acted on), when it
    // acted, and the reaction delay drawn for it.
    struct Decision {
        Reason reason = Reason::Start;
        double seenAt = 0;
        double actedAt = 0;
        float delay = 0;
        float targetY = 0;  // the platform aimed for (the ball's height when none)
        float viewTop = 0;  // top of the view at seenAt
    };

    HumanAutopilot(uint64_t seed, PlayerModel model = {});

    const PlayerModel& model() const { return m_Model; }
    const Decision& lastDecision() const { return m_Last; }
    long decisions() const { return m_Decisions; }

private:
    struct Seen {
        double t = 0;
        engine::Vec2 ball;
        float vy = 0;
        float gravityScale = 1;
        float viewTop = 0;
        float travel = 0;  // the finger's total sideways travel while down, in pixels
    };

    void Reset() override;
    void Play(Player& ball, engine::Camera& camera) override;
    // The i-th newest moment seen (0: this frame's).
    const Seen& Back(size_t i) const { return m_Seen[(m_Head + m_Seen.size() - 1 - i) % m_Seen.size()]; }
    const Seen* Perceive(double now) const;
    void Decide(const Seen& seen, Reason reason, double now, bool relative);
    void MoveFinger(double now, float dt, bool relative);
    float Uniform();
    float Normal();
    float DrawDelay();

    PlayerModel m_Model;
    uint64_t m_Rng;
    std::array<Seen, 256> m_Seen{};
    size_t m_Head = 0;  // next slot to write
    size_t m_Count = 0;

    bool m_Started = false;
    double m_PressAt = 0;
    double m_LastSeenAt = -1;
    bool m_SeenRising = false;
    float m_Delay = 0;
    engine::Vec2 m_Pointer;
    float m_Travel = 0;
    float m_Remaining = 0;  // relative steering: finger travel still to do, pixels
    float m_GoalScreenX = 0;  // absolute steering: where the finger should be
    engine::Ref<engine::GameObject> m_Target;
    Decision m_Last;
    long m_Decisions = 0;
};

}  // namespace skybounce
