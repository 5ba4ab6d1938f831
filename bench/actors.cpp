// Frames of the ball with every charge effect on, and frames of a ball that
// keeps bouncing on a platform (dust puffs, bounce counting, light resets);
// allocations per frame once warm.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_main.h"
#include "actors/ActorTemplates.h"
#include "actors/Player.h"
#include "bench/alloc_counter.h"
#include "game/GameConfiguration.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/pool.h"
#include "platform/engine/resources.h"
#include "platform/engine/tween.h"
#include "platform/physics/physics2d.h"

namespace {

using skybounce::Player;

// Drives one ball through fixed 1/60 s engine steps and reports time and heap allocations per
// step. The engine, pools and configuration are process-wide, and the library may call a benchmark
// function several times, so each call builds them afresh with SetUp, steps in Measure and clears
// them in TearDown. In SetUp the templates must be registered before the pools and the ball,
// because the results of FindTemplate are dereferenced unchecked.
Player* SetUp() {
    engine::Log::SetConsole(false);
    engine::Engine::Get().Reset();
    engine::Pools::Clear();
    auto config = std::make_unique<skybounce::GameConfiguration>();
    config->platformID = 1;
    config->lightRadiusMin = 3;
    config->lightRadiusMax = 6;
    config->initialFeverRadius = 0.45f;
    config->feverRadiusDecreaseByLevel = 0.03f;
    config->playerVelocityPerLevel = {12};
    config->gravityScalePerLevel = {1.5f};
    skybounce::GameConfiguration::SetInstance(std::move(config));
    skybounce::RegisterActorTemplates();
    // Key 1 is the same number as platformID above and the key BM_BouncingBall takes from; change
    // them together.
    engine::Pools::Register(1, *engine::Resources::FindTemplate(skybounce::k_PlatformTemplate), 2);
    engine::Pools::Register(Player::k_DustPoolId, *engine::Resources::FindTemplate(skybounce::k_BounceDustTemplate), 4);
    engine::Tween::Reserve(64);
    engine::GameObject* ball =
        engine::Instantiate(*engine::Resources::FindTemplate(skybounce::k_BallTemplate), {0, 1, 0}, 0);
    return ball->GetComponent<Player>();
}

void TearDown() {
    engine::Engine::Get().Reset();
    engine::Pools::Clear();
    // The configuration goes last, after the objects and pools that were set up while it was in
    // place.
    skybounce::GameConfiguration::SetInstance(nullptr);
}

void Measure(benchmark::State& state, int warmFrames) {
    constexpr float kFrame = 1.f / 60.f;
    for (int i = 0; i < warmFrames; ++i) engine::Engine::Get().Step(kFrame);
    // Read after the warm-up, so that first-time growth is left out. The count covers the whole
    // program: 30 allocations over 600 iterations show as 0.05.
    const std::size_t before = g_allocations;
    for (auto _ : state) engine::Engine::Get().Step(kFrame);
    state.counters["allocs/frame"] = benchmark::Counter(double(g_allocations - before) / double(state.iterations()));
}

void BM_BallWithEveryEffect(benchmark::State& state) {
    Player* ball = SetUp();
    engine::Engine::Get().Step(1.f / 60.f);
    // No platform is taken here, and without gravity nothing pulls the ball back down while the
    // effects run.
    ball->myBody->SetGravityScale(0);
    ball->myBody->SetVelocity({0, 12});
    for (engine::GameObject* e : {ball->smokeLight, ball->smokeMedium, ball->smokeBig, ball->fireOrb, ball->rainOrb,
                                  ball->rain, ball->stormOrb, ball->leaves, ball->lightningOrb, ball->frostOrb, ball->snow})
        e->SetActive(true);
    Measure(state, 120);
    TearDown();
}
BENCHMARK(BM_BallWithEveryEffect)->Unit(benchmark::kMicrosecond);

void BM_BouncingBall(benchmark::State& state) {
    SetUp();
    // Puts a platform at the origin, one unit below where SetUp places the ball, so that it has
    // something to land on during the 300 warm-up frames (five simulated seconds).
    engine::Pools::Take(1, {0, 0, 0});
    Measure(state, 300);
    TearDown();
}
BENCHMARK(BM_BouncingBall)->Unit(benchmark::kMicrosecond);

}  // namespace

SKYBOUNCE_BENCHMARK_MAIN();
