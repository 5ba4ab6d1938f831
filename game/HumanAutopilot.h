#pragma once
// An autopilot with a person's limits, for measuring how hard the climb is
// for people. It sees the screen late: what it acts on is a snapshot of the
// view as it was one reaction delay ago (the ball's position, the platforms
// in view: where they were, whether they were there). It reads nothing else:
// not the ball's body, not the live platforms. From the ball's positions it
// has seen it estimates the ball's speed and the pull of gravity, and once it
// sees the ball rise it estimates where the ball will come down, with an
// error that grows with the rise still ahead, moves toward a platform there
// and re-plans as it sees more. It aims imprecisely, moves its finger at a
// finite speed and re-places its thumb at the screen's edges. It draws its
// own randomness from the run's seed, never from the game's random source.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "game/Autopilot.h"

namespace skybounce {

// How good the modelled player is. Three skills are named (Novice, Casual,
// Skilled); each field can be changed on its own.
struct PlayerModel {
    float reactionMin = 0.18f;        // s: reaction delay, drawn per decision in [min, max]
    float reactionMax = 0.28f;
    float lookInterval = 0.25f;       // s: a fresh look at the ball while nothing changes
    float clearance = 0.65f;          // how far under the expected apex a platform must be to aim for it
    float apexError = 0.15f;          // spread (one sigma) of the expected apex, per unit of rise still ahead
    float aimError = 0.22f;           // world units: spread (one sigma) of where the finger aims
    float aimErrorPerSpeed = 0.045f;  // more spread per unit/s of the ball's sideways speed as seen
    float fingerSpeed = 1.6f;         // screen widths per second
    float edgeMargin = 0.07f;         // of the screen width: the thumb runs out of room there
    float liftTime = 0.14f;           // s the thumb is off the glass before it is put down again
    float replaceSpread = 0.08f;      // of the screen width: where around the middle it lands again

    static PlayerModel Novice();
    static PlayerModel Casual();
    static PlayerModel Skilled();
    // "novice", "casual" or "skilled"; nothing for another name.
    static std::optional<PlayerModel> Named(const std::string& skill);
};

class HumanAutopilot : public Pilot {
public:
    enum class Reason { Start, Bounce, Apex, Look };
    // One decision: the moment of the view it acted on, when it acted, the
    // reaction delay drawn for it, what it made of the ball's flight and the
    // platform it chose, as it saw them then.
    struct Decision {
        Reason reason = Reason::Start;
        double seenAt = 0;
        double actedAt = 0;
        float delay = 0;
        float vy = 0;          // the ball's vertical speed, estimated from the positions seen
        float gravity = 0;     // the pull on it, estimated likewise (units/s², positive)
        float apex = 0;        // where it expects the ball's rise to end
        bool hasTarget = false;
        float targetX = 0;     // the platform aimed for (the ball's position when none)
        float targetY = 0;
        float viewTop = 0;     // top of the view at seenAt
    };

    HumanAutopilot(uint64_t seed, PlayerModel model = {});

    const PlayerModel& model() const { return m_Model; }
    const Decision& lastDecision() const { return m_Last; }
    long decisions() const { return m_Decisions; }

    // Most platforms one look holds; the ring keeps about 1.6 s of looks at 60 frames a second.
    static constexpr size_t k_SeenPlatforms = 40;
    static constexpr size_t k_Looks = 96;

private:
    struct SeenPlatform {
        float x = 0, y = 0;
    };
    struct Seen {
        double t = 0;
        engine::Vec2 ball;
        float viewTop = 0;
        float viewBottom = 0;
        float travel = 0;  // the finger's total sideways travel while down, in pixels
        uint32_t platforms = 0;
        std::array<SeenPlatform, k_SeenPlatforms> platform{};
    };

    void Reset() override;
    void Play(Player& ball, engine::Camera& camera) override;
    void Look(Player& ball, engine::Camera& camera, double now);
    // The i-th newest look (0: this frame's).
    const Seen& Back(size_t i) const { return m_Seen[(m_Head + m_Seen.size() - 1 - i) % m_Seen.size()]; }
    // The newest look at least the reaction delay old that was not acted on yet.
    const Seen* Perceive(double now, size_t* index) const;
    // Speed and gravity from the looks before the i-th, along one arc of flight.
    void Estimate(size_t index, float* vy, float* gravity);
    void Decide(const Seen& seen, size_t index, float vy, float gravity, Reason reason, double now, bool relative);
    void MoveFinger(double now, float dt, bool relative);
    float Uniform();
    float Normal();
    float DrawDelay();

    PlayerModel m_Model;
    uint64_t m_Rng;
    std::array<Seen, k_Looks> m_Seen{};
    size_t m_Head = 0;  // next slot to write
    size_t m_Count = 0;

    bool m_Started = false;
    double m_PressAt = 0;
    double m_LastSeenAt = -1;
    float m_SeenVy = 0;
    float m_Gravity = 0;     // the running estimate; 0 until one is made
    float m_ApexDraw = 0;    // this arc's error of judgement, in sigmas
    bool m_ArcFromBounce = false;  // the arc seen began with a bounce (not a push)
    float m_ArcStart = 0, m_ArcTop = 0;  // lowest and highest the ball was seen in this arc
    float m_LastRise = 0;    // how high the last bounce's arc went
    size_t m_ArcLooks = 0;
    float m_Delay = 0;
    engine::Vec2 m_Pointer;
    float m_Travel = 0;
    float m_Remaining = 0;    // relative steering: finger travel still to do, pixels
    float m_GoalScreenX = 0;  // absolute steering: where the finger should be
    bool m_HasTarget = false;
    SeenPlatform m_Target;
    float m_AimOffset = 0;
    Decision m_Last;
    long m_Decisions = 0;
};

}  // namespace skybounce
