/*
 * Generates pseudo-random numbers with xoshiro128** from four words kept in the current services,
 * seeded through SplitMix64. The same seed repeats the same sequence, and Value and both ranges
 * draw from it through Next.
 */
#include "platform/engine/random.h"

#include "platform/engine/module_states.h"

namespace engine {
namespace {
struct RandomState : ModuleState {
    uint32_t s[4] = {0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x71374491u};
};
uint32_t* Words() { return static_cast<RandomState*>(CurrentServices().random)->s; }
uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

std::unique_ptr<ModuleState> MakeRandomState() { return std::make_unique<RandomState>(); }

void Random::InitState(uint64_t seed) {
    uint32_t* s = Words();
    uint64_t a = SplitMix(seed), b = SplitMix(seed);
    s[0] = uint32_t(a); s[1] = uint32_t(a >> 32); s[2] = uint32_t(b); s[3] = uint32_t(b >> 32);
    // With all four words zero the generator would return zero forever.
    if ((s[0] | s[1] | s[2] | s[3]) == 0) s[0] = 1;
}

uint32_t Random::Next() {
    uint32_t* s = Words();
    uint32_t result = Rotl(s[1] * 5, 7) * 9;
    uint32_t t = s[1] << 9;
    s[2] ^= s[0]; s[3] ^= s[1]; s[1] ^= s[2]; s[0] ^= s[3];
    s[2] ^= t; s[3] = Rotl(s[3], 11);
    return result;
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // The 64-bit subtraction keeps the widest span from overflowing. max is excluded: Range(-3, 4)
    // has a span of 7, and a draw of 12 gives -3 + 12 % 7 = 2.
    uint32_t span = uint32_t(int64_t(max) - min);
    return int(int64_t(min) + Next() % span);
}

// Divides the top 24 bits by 16777215, so both 0 and 1 can come out.
float Random::Value() { return float(Next() >> 8) / float((1u << 24) - 1); }

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

}  // namespace engine
