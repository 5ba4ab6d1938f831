/*
 * Supplies the entry point as a macro, to be used once per program at file scope; the BENCHMARK
 * lines have registered their functions before it runs.
 */
#pragma once
// main of a benchmark program: its benchmarks run inside one engine::Runtime.
#include <benchmark/benchmark.h>

#include "platform/runtime/runtime.h"

// The runtime is declared first, so it outlives the benchmarks and Shutdown. An unknown flag ends
// with exit code 1. The closing static_assert takes the caller's semicolon.
#define SKYBOUNCE_BENCHMARK_MAIN()                                                   \
    int main(int argc, char** argv) {                                                \
        engine::Runtime runtime;                                                     \
        benchmark::Initialize(&argc, argv);                                          \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;            \
        benchmark::RunSpecifiedBenchmarks();                                         \
        benchmark::Shutdown();                                                       \
        return 0;                                                                    \
    }                                                                                \
    static_assert(true)
