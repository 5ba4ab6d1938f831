// Play frames allocate nothing once warm (hot paths, see the README's
// Benchmarks): here the heaviest of them, the frame that completes a level
// (the burst, the stored best level, the analytics fan-out and its journal).
#include <gtest/gtest.h>

#include <map>

#include "game/Autopilot.h"
#include "game_fixture.h"
#include "tests/tween/alloc_counter.h"

namespace gametest {
namespace {

using FrameAllocationsTest = GameTest;

TEST_F(FrameAllocationsTest, CompletingALevelAllocatesNothingOnceALevelHasBeenCompleted) {
    engine::Random::InitState(1);
    Launch();
    engine::Log::Capture(false);  // the test's own copy of every line would count
    skybounce::Autopilot pilot;
    pilot.Reset();
    std::map<int, size_t> allocationsByLevel;  // the frame completing each level after the first
    for (int f = 0; f < 60 * 120 && allocationsByLevel.size() < 4; ++f) {
        const int level = Controller()->level;
        engine::Input::BeginFrame();
        pilot.BeforeFrame();
        testing_alloc::Scope scope;
        engine::Engine::Get().Step(kFrame);
        const size_t allocations = scope.Count();
        if (Controller()->level > level && level >= 1) allocationsByLevel[level + 1] = allocations;
    }
    ASSERT_EQ(allocationsByLevel.size(), 4u) << "the autopilot did not climb five levels";
    for (const auto& [level, allocations] : allocationsByLevel)
        EXPECT_EQ(allocations, 0u) << "completing level " << level << " allocated";
    testing_alloc::Scope check;
    std::string heap(64, 'x');
    EXPECT_EQ(check.Count(), 1u) << "the allocation counter is not in use";
}

}  // namespace
}  // namespace gametest
