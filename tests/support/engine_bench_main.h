// The whole of a benchmark program over the engine: its benchmarks run, then the engine's shared
// state is let go, so that the leak checker of a sanitizer build sees a clean end.
#pragma once

#include <benchmark/benchmark.h>

#include "engine/core/session/engine_globals.h"

namespace quenvar_tests {

inline int RunEngineBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    quenvar::EngineGlobals::Shutdown();
    return 0;
}

}  // namespace quenvar_tests
