// SPDX-License-Identifier: MIT
// The C library's single-ship step against the inline C++ frame it wraps: one frame per
// call (the call, the float-mode guard and the copy are the difference) and many.
#include "trevalo/trevalo.h"

#include "motion/floatmode.h"
#include "motion/integrator.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

void BM_InlineFrame(benchmark::State& state)
{
    motion::MotionState s;
    motion::setUpShip(s);
    int frameInTick = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(motion::computeFrame(s, frameInTick));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InlineFrame);

/// The host float-mode guard each computing call takes, alone: most of a one-frame step's
/// cost beyond the frame.
void BM_FloatModeGuard(benchmark::State& state)
{
    for (auto _ : state) {
        const motion::DefaultFloatMode mode;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloatModeGuard);

/// trevalo_ship_step(ship, frames) per iteration, then the position read.
void BM_LibraryStep(benchmark::State& state)
{
    const trevalo_ship_def def = trevalo_default_ship_def();
    trevalo_ship* ship = nullptr;
    if (trevalo_ship_create(&def, &ship) != TREVALO_OK) {
        state.SkipWithError("trevalo_ship_create failed");
        return;
    }
    const auto frames = static_cast<std::uint64_t>(state.range(0));
    trevalo_vec2 p{};
    for (auto _ : state) {
        trevalo_ship_step(ship, frames);
        trevalo_ship_position(ship, &p);
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    trevalo_ship_destroy(ship);
}
BENCHMARK(BM_LibraryStep)->Arg(1)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
