#pragma once
#include <cstdint>

namespace engine {

// The game's one seeded random source (xoshiro128**), so a seed replays a run.
class Random {
public:
    static void InitState(uint64_t seed);
    // Integer in [min, max); min when max <= min.
    static int Range(int min, int max);
    // Float in [min, max], both ends included.
    static float Range(float min, float max);
    static float Value();  // [0, 1]
    static uint32_t Next();
};

}  // namespace engine
