/*
 * Plays the real game with two simulated players and checks the outcome: levels reached, object
 * counts, reaction times and repeatability. Both fixtures drive a frame in the same order: begin
 * the input frame, let the pilot act, then step the engine, so that the step sees the pointer the
 * pilot has just set. The random seed, and where runs are compared also the saved prefs, are set
 * before Launch so that each run starts from a known state.
 */
#include "game/Autopilot.h"
#include "game/HumanAutopilot.h"
#include "game_fixture.h"

namespace gametest {
namespace {

class AutoplayTest : public GameTest {
protected:
    skybounce::Autopilot pilot;

    // The callback runs after the step and gets the zero-based frame index, so it sees the
    // finished frame.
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
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        engine::Random::InitState(seed);
        engine::Prefs().DeleteAll();
        Launch();
        // One pilot serves all six seeds, so what it remembers of the previous run has to go.
        pilot.Reset();
        Play(7200);
        const int best = Storage()->BestLevel();
        climbed += best >= 5;
        EXPECT_TRUE(Controller()->firstTouch) << "seed " << seed;
        // Steering goes through the real pointer path: the press is low on the screen.
        EXPECT_LT(engine::Input::mousePosition().y, 1920 - GameController::k_TopDeadZone);
    }
    // One of the six seeds may fall short of level 5.
    EXPECT_GE(climbed, 5);
}

TEST_F(AutoplayTest, LiveObjectsStayBoundedOverTwentyMinutes) {
    engine::Random::InitState(7);
    Launch();
    size_t maxPlatforms = 0, maxObjects = 0, objectsAtTwoMinutes = 0;
    Play(72000, [&](int f) {
        // Counts once a second, 1200 samples in all. Frame 7200 is a multiple of 60, so it gets
        // past this return and sets the two-minute mark below.
        if (f % 60) return;
        maxPlatforms = std::max(maxPlatforms, engine::Engine::Get().CountWithTag("platform"));
        maxObjects = std::max(maxObjects, engine::Engine::Get().ObjectCount());
        if (f == 7200) objectsAtTwoMinutes = maxObjects;
    });
    EXPECT_LE(maxPlatforms, 20u);
    // Allows a quarter more than the peak of the first two minutes: a peak of 80 objects permits
    // 100. A steady leak over the other eighteen minutes would go past that.
    EXPECT_LE(maxObjects, objectsAtTwoMinutes + objectsAtTwoMinutes / 4);
    EXPECT_GE(Storage()->BestLevel(), 10);
}

// What the human-like autopilot did, frame by frame.
struct HumanTrace {
    std::vector<skybounce::HumanAutopilot::Decision> decisions;
    std::vector<double> bounces;  // when the ball started rising again
    std::string pointer;          // every frame's pointer state
    // Negative means it has not happened yet; Play fills in the time once and then leaves it
    // alone.
    double firstPress = -1;
    double splashDone = -1;
};

class HumanAutoplayTest : public GameTest {
protected:
    HumanTrace Play(uint64_t seed, int frames) {
        // The game's own randomness is the same in each run, so two runs differ only by the
        // pilot's seed.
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
            // A changed counter is the sign of a new decision; without the comparison the same one
            // would be stored again every frame.
            if (pilot.decisions() != before) trace.decisions.push_back(pilot.lastDecision());
            auto* splash = PelmoraSDKSlim::Managers::Instance()->SplashScreen.get();
            if (trace.splashDone < 0 && (!splash || splash->IsFinished)) trace.splashDone = engine::Time::unscaledTime();
            if (trace.firstPress < 0 && engine::Input::GetMouseButton(0)) trace.firstPress = engine::Time::unscaledTime();
            const engine::Vec2 p = engine::Input::mousePosition();
            // Pressed at x 540 gives "1540,". Comparing two such strings compares whole runs.
            trace.pointer += std::to_string(engine::Input::GetMouseButton(0)) + std::to_string(int(p.x)) + ",";
            engine::Engine::Get().Step(kFrame);
            auto* body = Controller()->thePlayer->GetComponent<engine::Rigidbody2D>();
            // vy is the speed after the previous step, so a bounce is the change from falling or
            // resting to rising.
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
    EXPECT_GE(t.firstPress, t.splashDone + model.reactionMin - 1e-6);
    for (const auto& d : t.decisions) {
        EXPECT_GE(d.delay, model.reactionMin);
        EXPECT_LE(d.delay, model.reactionMax);
        EXPECT_GE(d.actedAt - d.seenAt, d.delay - 1e-6);
        EXPECT_LE(d.targetY, d.viewTop) << "aimed at a platform above the view";
        if (d.reason != skybounce::HumanAutopilot::Reason::Bounce) continue;
        // The bounce it reacted to came before what it saw.
        const auto it = std::upper_bound(t.bounces.begin(), t.bounces.end(), d.seenAt + 1e-6);
        // upper_bound finds the first bounce after the sighting, so the one before it is the
        // latest the pilot can have seen. With bounces at 1.0, 1.8 and 2.6 and a sighting at 2.0
        // it points at 2.6, and the step back gives 1.8. At begin() there would be nothing to step
        // back to.
        ASSERT_NE(it, t.bounces.begin());
        EXPECT_GE(d.actedAt - *std::prev(it), d.delay - 1e-6);
    }
}

TEST_F(HumanAutoplayTest, TheSeedDecidesTheRun) {
    const HumanTrace a = Play(3, 1200), b = Play(3, 1200), c = Play(4, 1200);
    EXPECT_EQ(a.pointer, b.pointer);
    EXPECT_NE(a.pointer, c.pointer);
}

}  // namespace
}  // namespace gametest
