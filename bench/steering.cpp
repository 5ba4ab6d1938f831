// One physics step of the ball's five steering components while a finger
// moves, for each selected variant; allocations per step once warm.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/bench_main.h"
#include "bench/alloc_counter.h"
#include "game/GameConfiguration.h"
#include "kit/core/SplashScreenManager.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/render.h"
#include "platform/physics/physics2d.h"
#include "steering/MovementXBase.h"
#include "steering/Steering.h"

namespace {

using skybounce::MovementXData;

// Sets up a one-ball scene for the variant picked by range(0), warms it, then calls FixedUpdate on
// the steering components directly, so the timed loop holds no full engine step.
void BM_SteeringStep(benchmark::State& state) {
    engine::Log::SetConsole(false);
    auto& eng = engine::Engine::Get();
    eng.Reset();
    engine::Input::Reset();
    auto config = std::make_unique<skybounce::GameConfiguration>();
    MovementXData& d = config->MovementXData;
    // The benchmark argument is cast straight to the enum, so the DenseRange below has to match
    // its values.
    d.Movement = MovementXData::TypeMovement(state.range(0));
    d.PortalMove = 1;
    d.Simple = {7, -0.32f};
    d.Damping = {40, 0.6f};
    d.DampingV2 = {40, 0.2f, 0.5f};
    d.Velocity = {30};
    config->gravityScalePerLevel = {0};
    skybounce::GameConfiguration::SetInstance(std::move(config));

    eng.RegisterScene("BenchSteering", [] {
        engine::GameObject* cam = engine::GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->AddComponent<engine::Camera>()->orthographicSize = 6;
        engine::GameObject* ball = engine::GameObject::Create("Ball");
        ball->AddComponent<engine::Rigidbody2D>()->SetGravityScale(0);
        skybounce::AddMovementComponents(ball);
    });
    eng.LoadSceneNow("BenchSteering");
    PelmoraSDKSlim::SplashScreenManager::Instance();
    eng.Step(engine::Time::fixedDeltaTime());
    std::vector<skybounce::MovementXBase*> steering;
    eng.Find("Ball")->GetComponents(steering);
    for (auto* s : steering) s->StartWork();
    engine::Input::PointerDown({540, 100});

    float x = 540, dx = 9;
    auto step = [&] {
        x += dx;
        // The finger sweeps between 99 and 981. From 540 in steps of 9 it reaches 981 on step 49
        // and turns; the next value, 972, is back inside the bounds, so the direction doesn't flip
        // twice.
        if (x < 100 || x > 980) dx = -dx;
        engine::Input::PointerMove({x, 100});
        for (auto* s : steering) s->FixedUpdate();
    };
    // A hundred steps take the finger past its right turn and back to 522, so first-use
    // allocations fall before the count is read.
    for (int i = 0; i < 100; ++i) step();
    const std::size_t before = g_allocations;
    for (auto _ : state) step();
    state.counters["allocs/step"] =
        benchmark::Counter(double(g_allocations - before) / double(state.iterations()));
    // d still refers into the configuration handed to SetInstance, so the label has to be read
    // before the instance is cleared below.
    state.SetLabel(skybounce::ToString(d.Movement));
    eng.Reset();
    skybounce::GameConfiguration::SetInstance(nullptr);
}
BENCHMARK(BM_SteeringStep)->DenseRange(0, 4)->Unit(benchmark::kNanosecond);

}  // namespace

SKYBOUNCE_BENCHMARK_MAIN();
