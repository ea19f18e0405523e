// The map's costs on all cores: the full 64 x 64 map of summaries until settled (at most
// 20,000 frames) around the default ship, its 16 x 16 first picture and a 256 x 256 map.
#include "analysis/grid.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

/// The map the window opens with: Agility across and MaxSpeed up, each from a quarter to
/// four times the default on a logarithmic scale.
analysis::GridRequest defaultMap(std::size_t count)
{
    analysis::GridRequest r;
    const motion::ShipFigures f;
    r.figures = f;
    r.across = {analysis::Figure::Agility, f.agility / 4, f.agility * 4, count, analysis::AxisScale::Log};
    r.up = {analysis::Figure::MaxSpeed, f.maxSpeed / 4, f.maxSpeed * 4, count, analysis::AxisScale::Log};
    r.horizon.cap = 20'000;
    return r;
}

void BM_Map(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    const analysis::GridRequest r = defaultMap(count);
    std::uint64_t frames = 0, unsettled = 0;
    for (auto _ : state) {
        const analysis::Grid g = analysis::computeGrid(r, jobs);
        frames = unsettled = 0;
        for (const analysis::Summary& s : g.cells) {
            frames += s.frames;
            unsettled += !s.settled;
        }
        benchmark::DoNotOptimize(g.cells.data());
    }
    state.counters["jobs"] = jobs;
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["not_settled"] = static_cast<double>(unsettled);
}
BENCHMARK(BM_Map)->Arg(16)->Arg(64)->ArgName("cells_per_axis")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Map)->Arg(256)->ArgName("cells_per_axis")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
