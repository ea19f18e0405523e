#include "app/workbench/analysisresult.h"

#include <utility>

AnalysisResult computeAnalysis(const motion::ShipFigures& figures, const std::atomic<bool>* cancel)
{
    AnalysisResult r;
    r.figures = figures;
    r.summary = analysis::analyse(figures, analysis::Horizon{std::nullopt, 1'000'000, 0, cancel});
    analysis::Trace trace;
    analysis::analyse(figures, analysis::Horizon{std::nullopt, 1'000'000, 2, cancel}, &trace);
    r.frames = trace.frames.size();
    // Thinned here, on the job thread, so that keeping an entry costs the interface nothing.
    r.series = std::make_shared<const EntrySeries>(makeEntrySeries(trace, figures.delta));
    r.distance = std::move(trace.distance);
    r.speed = std::move(trace.speed);
    motion::ShipFigures half = figures, twice = figures;
    half.delta = figures.delta / 2;
    twice.delta = figures.delta * 2;
    r.halfDelta = analysis::analyse(half, analysis::Horizon{std::nullopt, 1'000'000, 0, cancel});
    r.doubleDelta = analysis::analyse(twice, analysis::Horizon{std::nullopt, 1'000'000, 0, cancel});
    return r;
}
