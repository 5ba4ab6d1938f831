/*
 * Drives the game frame by frame with two autopilots and checks how far they climb and what they
 * base their moves on. In every loop the order is the same: BeginFrame, then the pilot's
 * BeforeFrame, then the engine's Step, so the pilot's input is in place before the game advances.
 * The first pilot is judged by its results, the human-like one by its decisions, which are
 * compared with what the test itself recorded of the screen. Random state, preferences and
 * configuration are shared by the whole program, so tests that depend on them set them before
 * Launch.
 */
#include "game/Autopilot.h"
#include "game/HumanAutopilot.h"
#include "game_fixture.h"

#include <cmath>
#include <map>

namespace gametest {
namespace {

class AutoplayTest : public GameTest {
protected:
    skybounce::Autopilot pilot;

    // The callback runs after the step, so it sees the world as frame f left it; an empty function
    // is skipped.
    void Play(int frames, const std::function<void(int)>& each = {}) {
        for (int f = 0; f < frames; ++f) {
            engine::Input::BeginFrame();
            pilot.BeforeFrame();
            engine::Engine::Get().Step(kFrame);
            if (each) each(f);
        }
    }
};

TEST_F(AutoplayTest, ClimbsFiveLevelsInTwoMinutesInMostSeeds) {
    int climbed = 0;
    // The pilot is a fixture member that outlives each launch, so it is reset per seed, and the
    // preferences are cleared so that BestLevel cannot carry over from the seed before.
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        engine::Random::InitState(seed);
        engine::Prefs().DeleteAll();
        Launch();
        pilot.Reset();
        Play(7200);
        const int best = Storage()->BestLevel();
        // The comparison adds 0 or 1, so one seed of the six may fall short of level 5.
        climbed += best >= 5;
        EXPECT_TRUE(Controller()->firstTouch) << "seed " << seed;
        // Steering goes through the real pointer path: the press is low on the screen.
        EXPECT_LT(engine::Input::mousePosition().y, 1920 - GameController::k_TopDeadZone);
    }
    EXPECT_GE(climbed, 5);
}

TEST_F(AutoplayTest, LiveObjectsStayBoundedOverTwentyMinutes) {
    engine::Random::InitState(7);
    Launch();
    size_t maxPlatforms = 0, maxObjects = 0, objectsAtTwoMinutes = 0;
    Play(72000, [&](int f) {
        // Samples are taken once in 60 frames. 7200 is a multiple of 60, so the two-minute mark
        // below is not skipped.
        if (f % 60) return;
        maxPlatforms = std::max(maxPlatforms, engine::Engine::Get().CountWithTag("platform"));
        maxObjects = std::max(maxObjects, engine::Engine::Get().ObjectCount());
        // This keeps the highest count so far, not the count at that moment.
        if (f == 7200) objectsAtTwoMinutes = maxObjects;
    });
    EXPECT_LE(maxPlatforms, 20u);
    // The peak of the whole run may exceed the early peak by a quarter: with 40 objects at two
    // minutes, up to 50 are accepted. A steady leak over the other eighteen minutes would go past
    // that.
    EXPECT_LE(maxObjects, objectsAtTwoMinutes + objectsAtTwoMinutes / 4);
    EXPECT_GE(Storage()->BestLevel(), 10);
}

// What the human-like autopilot did, frame by frame.
struct HumanTrace {
    std::vector<skybounce::HumanAutopilot::Decision> decisions;
    std::vector<double> bounces;  // when the ball started rising again
    std::string pointer;          // every frame's pointer state
    // Both times stay at -1 until the event is first seen.
    double firstPress = -1;
    double splashDone = -1;
};

class HumanAutoplayTest : public GameTest {
protected:
    HumanTrace Play(uint64_t seed, int frames) {
        // The world's random state is the same for every call, so two traces can differ only
        // through the pilot's own seed.
        engine::Random::InitState(1);
        engine::Prefs().DeleteAll();
        Launch();
        skybounce::HumanAutopilot pilot(seed);
        HumanTrace trace;
        float vy = 0;
        for (int f = 0; f < frames; ++f) {
            engine::Input::BeginFrame();
            const long before = pilot.decisions();
            pilot.BeforeFrame();
            // A changed counter is the sign of a new decision; without this check the last one
            // would be recorded again on every frame.
            if (pilot.decisions() != before) trace.decisions.push_back(pilot.lastDecision());
            auto* splash = PelmoraSDKSlim::Managers::Instance()->SplashScreen.get();
            // A splash screen that no longer exists counts as finished, too.
            if (trace.splashDone < 0 && (!splash || splash->IsFinished)) trace.splashDone = engine::Time::unscaledTime();
            if (trace.firstPress < 0 && engine::Input::GetMouseButton(0)) trace.firstPress = engine::Time::unscaledTime();
            const engine::Vec2 p = engine::Input::mousePosition();
            trace.pointer += std::to_string(engine::Input::GetMouseButton(0)) + std::to_string(int(p.x)) + ",";
            engine::Engine::Get().Step(kFrame);
            auto* body = Controller()->thePlayer->GetComponent<engine::Rigidbody2D>();
            // A bounce is a change from falling or resting to rising. Since vy starts at 0, the
            // first rise after launch counts as well.
            if (vy <= 0 && body->velocity().y > 0) trace.bounces.push_back(engine::Time::unscaledTime());
            vy = body->velocity().y;
        }
        return trace;
    }
};

TEST_F(HumanAutoplayTest, ActsOnlyAfterItsReactionDelayOnWhatTheScreenShows) {
    const skybounce::PlayerModel model;
    const HumanTrace t = Play(5, 3600);
    ASSERT_GT(t.decisions.size(), 50u);
    ASSERT_GT(t.bounces.size(), 10u);
    // The first press waits for the splash and then a reaction.
    ASSERT_GT(t.splashDone, 3.0);
    // A press that never came is still -1 and fails here, because the splash ended later than 3 s.
    EXPECT_GE(t.firstPress, t.splashDone + model.reactionMin - 1e-6);
    for (const auto& d : t.decisions) {
        EXPECT_GE(d.delay, model.reactionMin);
        EXPECT_LE(d.delay, model.reactionMax);
        EXPECT_GE(d.actedAt - d.seenAt, d.delay - 1e-6);
        EXPECT_LE(d.targetY, d.viewTop) << "aimed at a platform above the view";
        EXPECT_LE(d.seenAt, d.actedAt - d.delay + 1e-6) << "acted on a view newer than its delay";
        if (d.reason != skybounce::HumanAutopilot::Reason::Bounce) continue;
        // The bounce it reacted to came before what it saw.
        const auto it = std::upper_bound(t.bounces.begin(), t.bounces.end(), d.seenAt + 1e-6);
        // Finds the last bounce at or before the moment seen. With bounces at 4.0 and 5.2 and a
        // view from 5.5, that is 5.2. If the search returned begin, no bounce had come yet and
        // std::prev would step out of the vector.
        ASSERT_NE(it, t.bounces.begin());
        EXPECT_GE(d.actedAt - *std::prev(it), d.delay - 1e-6);
    }
}

TEST_F(HumanAutoplayTest, TheSeedDecidesTheRun) {
    const HumanTrace a = Play(3, 1200), b = Play(3, 1200), c = Play(4, 1200);
    EXPECT_EQ(a.pointer, b.pointer);
    EXPECT_NE(a.pointer, c.pointer);
}

// Where every platform was at each moment the autopilot looked.
using PlatformHistory = std::map<double, std::vector<engine::Vec2>>;

std::vector<engine::Vec2> PlatformsNow() {
    std::vector<engine::Vec2> out;
    for (const auto& owned : engine::Engine::Get().Objects())
        if (owned->activeInHierarchy() && !owned->destroyed() && skybounce::IsLandable(*owned))
            out.push_back(owned->transform()->position().xy());
    return out;
}

TEST_F(HumanAutoplayTest, AimsAtPlatformsAsTheyWereWhenItLookedNotAsTheyAreWhenItActs) {
    // Moving platforms from the first level, so that what it saw is seldom where they are.
    auto config = std::make_unique<GameConfiguration>(*GameConfiguration::Instance());
    config->movingPlatformAfter = 0;
    GameConfiguration::SetInstance(std::move(config));
    for (uint64_t seed : {2, 9}) {
        engine::Random::InitState(seed);
        engine::Prefs().DeleteAll();
        Launch();
        skybounce::HumanAutopilot pilot(seed, skybounce::PlayerModel::Novice());
        PlatformHistory seen;
        int checked = 0, movedSince = 0;
        for (int f = 0; f < 60 * 40; ++f) {
            engine::Input::BeginFrame();
            // Recorded before the pilot runs and at the same clock time, so whatever it looks at
            // in this frame is already in the history.
            seen[engine::Time::unscaledTime()] = PlatformsNow();
            const long before = pilot.decisions();
            pilot.BeforeFrame();
            if (pilot.decisions() != before && pilot.lastDecision().hasTarget) {
                const auto& d = pilot.lastDecision();
                const auto then = seen.find(d.seenAt);
                ASSERT_NE(then, seen.end()) << "it acted on a moment it never looked at";
                auto at = [&](const std::vector<engine::Vec2>& all) {
                    // Exact comparison is intended: the target has to be a position taken over
                    // unchanged from the view, not a corrected or predicted one.
                    return std::any_of(all.begin(), all.end(), [&](engine::Vec2 p) { return p.x == d.targetX && p.y == d.targetY; });
                };
                EXPECT_TRUE(at(then->second)) << "the platform it aims for was not there at " << d.seenAt;
                // Counts the targets where no platform stands any more. Without enough of them, a
                // pilot that aimed at the present positions would pass the check above just as
                // well.
                movedSince += !at(PlatformsNow());
                ++checked;
            }
            engine::Engine::Get().Step(kFrame);
        }
        EXPECT_GT(checked, 40);
        EXPECT_GT(movedSince, 5) << "moving platforms: what it saw is not where they are now";
    }
}

TEST_F(HumanAutoplayTest, JudgesTheFlightFromThePositionsItSawNotFromTheBody) {
    Launch();
    skybounce::HumanAutopilot pilot(4);
    // Nothing to land on; the ball is moved along arcs of its own, rising at
    // 15 units/s under a pull of 30, while its body reports a fall at 50
    // units/s and no gravity.
    for (const char* tag : {"platform", "startPlatform"})
        for (engine::GameObject* p : engine::Engine::Get().FindGameObjectsWithTag(tag)) p->SetActive(false);
    auto* ball = Controller()->thePlayer;
    auto* body = ball->GetComponent<engine::Rigidbody2D>();
    // One arc lasts 2 * 15 / 30 = 1 s. At a quarter of a second the ball is at 10 + 3.75 - 0.9375
    // = 12.8125 and still rises at 7.5 units/s.
    constexpr double v0 = 15, g = 30, arc = 2 * v0 / g;
    auto y = [&](double t) {
        const double tau = std::fmod(t, arc);
        return 10 + v0 * tau - 0.5 * g * tau * tau;
    };
    int judged = 0;
    for (int f = 0; f < 60 * 12; ++f) {
        engine::Input::BeginFrame();
        const double now = engine::Time::unscaledTime();
        const engine::Vec3 at{ball->transform()->position().x, float(y(now)), 0};
        // Transform and body are both rewritten every frame, so whatever the step did to the ball
        // does not add up and it stays on the arc.
        ball->transform()->SetPosition(at);
        body->SetPosition(at.xy());
        body->SetGravityScale(0);
        body->SetVelocity({0, -50});
        const long before = pilot.decisions();
        pilot.BeforeFrame();
        const auto& d = pilot.lastDecision();
        // Measured at the time seen, not now, since the speed the pilot reports belongs to the
        // view it judged.
        const double tau = std::fmod(d.seenAt, arc);
        // A few looks into an arc: one look after a bounce tells nothing of its speed.
        if (pilot.decisions() != before && d.reason == skybounce::HumanAutopilot::Reason::Look && tau > 0.1) {
            // Accepts 25.5 to 34.5. A pilot that read the body would report a speed near -50 and
            // miss the next check by far.
            EXPECT_NEAR(d.gravity, g, 0.15 * g) << "at " << d.seenAt;
            EXPECT_NEAR(d.vy, v0 - g * tau, 1.5) << "at " << d.seenAt;
            ++judged;
        }
        engine::Engine::Get().Step(kFrame);
    }
    EXPECT_GT(judged, 10);
}

TEST(PlayerModelTest, TheSkillsAreOrderedAndNamed) {
    using skybounce::PlayerModel;
    // The casual and skilled delays overlap between 0.18 and 0.19 s, so the skills are ordered by
    // their bounds, not by every single reaction.
    const PlayerModel n = PlayerModel::Novice(), c = PlayerModel::Casual(), s = PlayerModel::Skilled();
    EXPECT_FLOAT_EQ(n.reactionMin, 0.30f);
    EXPECT_FLOAT_EQ(n.reactionMax, 0.45f);
    EXPECT_FLOAT_EQ(c.reactionMin, 0.18f);
    EXPECT_FLOAT_EQ(c.reactionMax, 0.28f);
    EXPECT_FLOAT_EQ(s.reactionMin, 0.13f);
    EXPECT_FLOAT_EQ(s.reactionMax, 0.19f);
    EXPECT_GT(n.aimError, c.aimError);
    EXPECT_GT(c.aimError, s.aimError);
    EXPECT_LT(n.fingerSpeed, c.fingerSpeed);
    EXPECT_LT(c.fingerSpeed, s.fingerSpeed);
    EXPECT_GT(n.apexError, s.apexError);
    EXPECT_FLOAT_EQ(PlayerModel::Named("casual")->reactionMin, c.reactionMin);
    // An unknown name yields an empty optional, not a default skill.
    EXPECT_FALSE(PlayerModel::Named("expert").has_value());
}

}  // namespace
}  // namespace gametest
