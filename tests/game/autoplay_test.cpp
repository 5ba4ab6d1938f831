#include "game/Autopilot.h"
#include "game_fixture.h"

namespace gametest {
namespace {

class AutoplayTest : public GameTest {
protected:
    skybounce::Autopilot pilot;

    void Play(int frames, const std::function<void(int)>& each = {}) {
        for (int f = 0; f < frames; ++f) {
            engine::Input::BeginFrame();
            pilot.BeforeFrame();
            engine::Engine::Get().Step(kFrame);
            if (each) each(f);
        }
    }
};

TEST_F(AutoplayTest, ClimbsFiveLevelsInAMinuteInMostSeeds) {
    int climbed = 0;
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        engine::Random::InitState(seed);
        engine::Prefs().DeleteAll();
        Launch();
        pilot.Reset();
        Play(3600);
        const int best = Storage()->BestLevel();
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
        if (f % 60) return;
        maxPlatforms = std::max(maxPlatforms, engine::Engine::Get().CountWithTag("platform"));
        maxObjects = std::max(maxObjects, engine::Engine::Get().ObjectCount());
        if (f == 7200) objectsAtTwoMinutes = maxObjects;
    });
    EXPECT_LE(maxPlatforms, 20u);
    EXPECT_LE(maxObjects, objectsAtTwoMinutes + objectsAtTwoMinutes / 4);
    EXPECT_GE(Storage()->BestLevel(), 10);
}

}  // namespace
}  // namespace gametest
