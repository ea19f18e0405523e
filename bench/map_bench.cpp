// The map's costs on all cores: the full 64 x 64 map of summaries until settled (at most
// 20,000 frames) around the default ship, its 16 x 16 first picture and a 256 x 256 map;
// and the same with requirements, whose shading judges each cell's own summary; and
// Nearest passing ship with a Delta factor.
#include "analysis/grid.h"
#include "analysis/requirementcheck.h"
#include "tuning/feasibleregion.h"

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

/// Five requirements of which about half the default map meets all.
ship::Requirements fiveRequirements()
{
    ship::Requirements r;
    r.bounds = {{ship::Column::CaptureTime, {std::nullopt, 60.0}},
                {ship::Column::Offset, {-1.0, 5.0}},
                {ship::Column::Wobble, {std::nullopt, 0.05}}};
    r.settled = true;
    r.inside = false;
    return r;
}

/// The shading the map adds with requirements: each cell judged, the passing region's outline.
std::size_t shade(const analysis::Grid& g, const ship::Requirements& r)
{
    const std::vector<bool> passing =
        tuning::passingCells(g, [&r](const analysis::Summary& s) { return analysis::holds(r, s); });
    const auto outline = tuning::regionOutline(passing, g.acrossValues.size(), g.upValues.size());
    benchmark::DoNotOptimize(outline.data());
    return static_cast<std::size_t>(std::count(passing.begin(), passing.end(), true));
}

/// The map computed and shaded, as the window does with requirements: compare with BM_Map.
void BM_MapWithRequirements(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    const analysis::GridRequest request = defaultMap(count);
    const ship::Requirements r = fiveRequirements();
    std::size_t passing = 0;
    for (auto _ : state)
        passing = shade(analysis::computeGrid(request, jobs), r);
    state.counters["passing_cells"] = static_cast<double>(passing);
}
BENCHMARK(BM_MapWithRequirements)->Arg(64)->ArgName("cells_per_axis")->Unit(benchmark::kMillisecond)->UseRealTime();

/// The shading alone, on the interface thread when a map or the requirements come.
void BM_RequirementShading(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const analysis::Grid g = analysis::computeGrid(defaultMap(count), std::max(1u, std::thread::hardware_concurrency()));
    const ship::Requirements r = fiveRequirements();
    std::size_t passing = 0;
    for (auto _ : state)
        passing = shade(g, r);
    state.counters["passing_cells"] = static_cast<double>(passing);
}
BENCHMARK(BM_RequirementShading)->Arg(64)->Arg(256)->ArgName("cells_per_axis")->Unit(benchmark::kMicrosecond);

/// Nearest passing ship with a Delta factor, on a 32 x 32 map where the cells shaded as
/// passing (by Delta alone) mostly fail with 4 x Delta: from the map's corner at four
/// times the default Agility and MaxSpeed. Counts the ships run with the map's horizon and
/// with a factor; the map itself is computed once, outside the timing.
void BM_NearestPassEveryFactor(benchmark::State& state)
{
    const unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    const analysis::GridRequest request = defaultMap(32);
    const analysis::Grid g = analysis::computeGrid(request, jobs);
    ship::Requirements r = fiveRequirements();
    r.deltaFactors = {4};
    const std::vector<bool> passing =
        tuning::passingCells(g, [&r](const analysis::Summary& s) { return analysis::holds(r, s); });
    motion::ShipFigures at = request.figures;
    at.agility = request.across.to;
    at.maxSpeed = request.up.to;
    std::atomic<std::uint64_t> onMap = 0, withFactor = 0;
    bool found = false;
    for (auto _ : state) {
        onMap = withFactor = 0;
        const auto pass = tuning::nearestPassEveryFactor(
            g, passing, at, r,
            [&](const motion::ShipFigures& f) {
                ++onMap;
                return analysis::analyse(f, request.horizon);
            },
            [&](const motion::ShipFigures& f) {
                ++withFactor;
                return analysis::analyse(f, analysis::Horizon{});
            },
            jobs);
        found = pass.has_value();
        benchmark::DoNotOptimize(pass);
    }
    state.counters["shaded_passing"] = static_cast<double>(std::count(passing.begin(), passing.end(), true));
    state.counters["runs_on_map"] = static_cast<double>(onMap);
    state.counters["runs_with_factor"] = static_cast<double>(withFactor);
    state.counters["found"] = found;
}
BENCHMARK(BM_NearestPassEveryFactor)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
