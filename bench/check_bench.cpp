// trevalo-trace --check over 1,000 ship files, each with five requirements and two Delta
// factors (so three runs a ship), against --summary over the same 1,000 ships and over the
// same 3,000 runs: what the check adds beyond the summaries themselves.
#include "ship/shipfile.h"
#include "trace/trace.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr int MaxSpeeds = 10, Agilities = 100; // 1,000 ships

double maxSpeedAt(int i)
{
    return 5000 + 1000 * i;
}
double agilityAt(int j)
{
    return 0.5 + 0.025 * j;
}

/// The ship files, written once into a temporary folder.
const std::vector<std::string>& shipFiles()
{
    static const std::vector<std::string> files = [] {
        const auto dir = std::filesystem::temp_directory_path() / "trevalo-check-bench";
        std::filesystem::create_directories(dir);
        std::vector<std::string> out;
        for (int i = 0; i < MaxSpeeds; ++i)
            for (int j = 0; j < Agilities; ++j) {
                ship::Ship s;
                s.figures.maxSpeed = maxSpeedAt(i);
                s.figures.agility = agilityAt(j);
                s.requirements.bounds = {{ship::Column::CaptureTime, {{}, 60.0}},
                                         {ship::Column::Offset, {-1.0, 5.0}},
                                         {ship::Column::Wobble, {{}, 0.05}}};
                s.requirements.settled = true;
                s.requirements.inside = false;
                s.requirements.deltaFactors = {0.5, 2};
                std::string error;
                const auto path = dir / ("ship-" + std::to_string(i) + "-" + std::to_string(j) + ".json");
                std::ofstream(path) << *ship::writeShip(s, error);
                out.push_back(path.string());
            }
        return out;
    }();
    return files;
}

/// Runs trevalo-trace with `args` on one thread (argument 1) or one per core (0), into /dev/null.
void runTrace(benchmark::State& state, std::vector<std::string> args)
{
    const std::string jobs = std::to_string(state.range(0) == 0 ? std::thread::hardware_concurrency() : 1u);
    args.insert(args.end(), {"--jobs", jobs});
    const std::vector<std::string_view> words(args.begin(), args.end());
    std::FILE* sink = std::fopen("/dev/null", "w");
    for (auto _ : state)
        benchmark::DoNotOptimize(trace::runCommand(words, sink, sink));
    std::fclose(sink);
    state.SetItemsProcessed(state.iterations() * MaxSpeeds * Agilities);
}

/// The same ships as a sweep: --maxspeed 5000:14000:1000 --agility 0.5:2.975:0.025.
std::vector<std::string> sweepOfTheShips()
{
    return {"--summary", "--maxspeed", "5000:14000:1000", "--agility", "0.5:2.975:0.025"};
}

void BM_CheckFiles(benchmark::State& state)
{
    std::vector<std::string> args = {"--check"};
    const std::vector<std::string>& files = shipFiles();
    args.insert(args.end(), files.begin(), files.end());
    runTrace(state, args);
}

void BM_SummaryOfTheShips(benchmark::State& state)
{
    runTrace(state, sweepOfTheShips());
}

/// The three runs of each ship a check makes (Delta 0.5, 1 and 2), as a sweep.
void BM_SummaryOfTheRuns(benchmark::State& state)
{
    std::vector<std::string> args = sweepOfTheShips();
    args.insert(args.end(), {"--delta", "0.5,1,2"});
    runTrace(state, args);
}

} // namespace

BENCHMARK(BM_CheckFiles)->Arg(1)->Arg(0)->ArgName("jobs")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SummaryOfTheShips)->Arg(1)->Arg(0)->ArgName("jobs")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SummaryOfTheRuns)->Arg(1)->Arg(0)->ArgName("jobs")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
