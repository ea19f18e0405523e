// The orbit analysis's costs: summary frames per second on one core against the frame
// computation alone, and a sweep's rows per second on one thread and on all cores.
#include "analysis/orbit.h"
#include "trace/trace.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <thread>

namespace {

constexpr std::uint64_t Frames = 20000;

void BM_ComputeFrameAlone(benchmark::State& state)
{
    for (auto _ : state) {
        motion::MotionState s;
        motion::setUpShip(s);
        int frameInTick = 0;
        for (std::uint64_t n = 0; n < Frames; ++n)
            benchmark::DoNotOptimize(motion::computeFrame(s, frameInTick));
    }
    state.SetItemsProcessed(state.iterations() * Frames);
}
BENCHMARK(BM_ComputeFrameAlone)->Unit(benchmark::kMillisecond);

void BM_SummaryFrames(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(analysis::analyse({}, analysis::Horizon{Frames, 1'000'000, 0, nullptr}));
    state.SetItemsProcessed(state.iterations() * Frames);
}
BENCHMARK(BM_SummaryFrames)->Unit(benchmark::kMillisecond);

/// 64 combinations of 20,000 frames, on `jobs` threads (0: one per core).
void BM_SweepRows(benchmark::State& state)
{
    unsigned jobs = static_cast<unsigned>(state.range(0));
    if (jobs == 0)
        jobs = std::max(1u, std::thread::hardware_concurrency());
    trace::TraceOptions o;
    o.summary = true;
    o.framesGiven = true;
    o.frames = Frames;
    o.sweep.values[3] = {};
    for (int i = 0; i < 64; ++i)
        o.sweep.values[3].list.push_back(0.5 + 0.05 * i);
    std::FILE* sink = std::fopen("/dev/null", "w");
    for (auto _ : state)
        trace::writeSummaries(o, sink, jobs);
    std::fclose(sink);
    state.SetItemsProcessed(state.iterations() * 64);
    state.counters["jobs"] = jobs;
}
BENCHMARK(BM_SweepRows)->Arg(1)->Arg(0)->ArgName("jobs")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
