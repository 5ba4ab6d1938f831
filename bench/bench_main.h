/*
 * Supplies the entry point as a macro, to be expanded once per program at global scope; benchmarks
 * registered in that program share the state the two runtimes hold.
 */
#pragma once
// main of a benchmark program: its benchmarks run inside one engine::Runtime
// and the game runtime above it.
#include <benchmark/benchmark.h>

#include "app/app_state.h"
#include "game/GameState.h"
#include "kit/core/GameRuntime.h"
#include "platform/runtime/runtime.h"

// `game` is declared after `runtime`, so it is destroyed first on either return. Initialize
// removes the flags it knows from argv; a leftover one ends the program with 1 before a benchmark
// runs. The closing static_assert takes the semicolon written after the macro.
#define SKYBOUNCE_BENCHMARK_MAIN()                                                   \
    int main(int argc, char** argv) {                                                \
        engine::Runtime runtime;                                                     \
        skybounce::GameRuntime game{skybounce::MakeGameState, skybounce::MakeAppState}; \
        benchmark::Initialize(&argc, argv);                                          \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;            \
        benchmark::RunSpecifiedBenchmarks();                                         \
        benchmark::Shutdown();                                                       \
        return 0;                                                                    \
    }                                                                                \
    static_assert(true)
