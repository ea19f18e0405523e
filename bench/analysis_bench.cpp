// The orbit analysis's costs: summary frames per second on one core against the frame
// computation alone, and a sweep's rows per second on one thread and on all cores.
#include "analysis/orbit.h"
#include "analysis/seek.h"
#include "trace/trace.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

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

/// The analysis window's run: the summary and, per frame through a watch, the two series it
/// plots.
void BM_SummaryFramesWatched(benchmark::State& state)
{
    std::vector<double> distance, speed;
    distance.reserve(Frames);
    speed.reserve(Frames);
    analysis::Watch watch;
    watch.frame = [&distance, &speed](const motion::Frame&, double r, double v) {
        distance.push_back(r);
        speed.push_back(v);
    };
    for (auto _ : state) {
        distance.clear();
        speed.clear();
        benchmark::DoNotOptimize(analysis::analyse({}, analysis::Horizon{Frames, 1'000'000, 0, nullptr}, nullptr, &watch));
    }
    state.SetItemsProcessed(state.iterations() * Frames);
}
BENCHMARK(BM_SummaryFramesWatched)->Unit(benchmark::kMillisecond);

/// A summary that never settles (BaseOrbit 0: the ship flies ever farther out) over a
/// long horizon; the bookkeeping's peak entries must not grow with the frames.
void BM_SummaryNeverSettling(benchmark::State& state)
{
    const auto frames = static_cast<std::uint64_t>(state.range(0));
    const motion::ShipFigures figures{.baseOrbit = 0};
    std::size_t most = 0;
    for (auto _ : state) {
        motion::MotionState s;
        motion::setUpShip(s, figures);
        int frameInTick = 0;
        analysis::OrbitTally tally(figures);
        for (std::uint64_t n = 0; n < frames; ++n) {
            tally.add(motion::computeFrame(s, frameInTick));
            most = std::max(most, tally.marksKept());
        }
        benchmark::DoNotOptimize(tally.summary());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
    state.counters["peak_marks"] = static_cast<double>(most);
}
BENCHMARK(BM_SummaryNeverSettling)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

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

/// A typical goal seek at the default figures, on `jobs` threads (0: one per core): arg 1
/// picks maxspeed 1000:20000 for offset 0.5 (a root) or agility 0.05:5 for capture time 20
/// (a step and a root).
void BM_GoalSeek(benchmark::State& state)
{
    unsigned jobs = static_cast<unsigned>(state.range(0));
    if (jobs == 0)
        jobs = std::max(1u, std::thread::hardware_concurrency());
    analysis::SeekRequest r;
    if (state.range(1) == 0) {
        r.figure = analysis::Figure::MaxSpeed;
        r.start = 1000;
        r.stop = 20000;
        r.outcome = analysis::Outcome::Offset;
        r.target = 0.5;
    } else {
        r.figure = analysis::Figure::Agility;
        r.start = 0.05;
        r.stop = 5;
        r.outcome = analysis::Outcome::CaptureTime;
        r.target = 20;
    }
    r.jobs = jobs;
    analysis::SeekResult result;
    for (auto _ : state)
        benchmark::DoNotOptimize(result = analysis::seek(r));
    state.counters["jobs"] = jobs;
    state.counters["summaries"] = static_cast<double>(result.search.evaluations + result.answers.size());
    state.counters["answers"] = static_cast<double>(result.answers.size());
}
BENCHMARK(BM_GoalSeek)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"jobs", "seek"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
