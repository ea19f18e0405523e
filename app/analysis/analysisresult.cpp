#include "app/analysis/analysisresult.h"

#include <optional>

namespace {

constexpr unsigned LapsAfterSettled = 2; // a little of the settled orbit, to see it

} // namespace

AnalysisResult computeAnalysis(const motion::ShipFigures& figures, const std::atomic<bool>* cancel)
{
    // One run gives both: the summary where the run settled, so it is the row of
    // `trevalo-trace --summary`, and the series, which go on for two laps more. Only the two
    // series and the thinned path are kept per frame, not the frames.
    AnalysisResult r;
    r.figures = figures;
    PathThinner path;
    analysis::Watch watch;
    watch.frame = [&r, &path](const motion::Frame& f, double distance, double speed) {
        r.distance.push_back(distance);
        r.speed.push_back(speed);
        path.add(f.position.x, f.position.y);
    };
    const analysis::Horizon horizon{.frames = std::nullopt, .cap = analysis::Horizon{}.cap,
                                    .lapsAfterSettled = LapsAfterSettled, .cancel = cancel};
    const analysis::Summary end = analysis::analyse(figures, horizon, nullptr, &watch);
    r.summary = watch.settled ? *watch.settled : end;
    r.frames = r.distance.size();
    // Thinned here, on the job thread, so that keeping an entry costs the interface nothing.
    r.series = std::make_shared<const EntrySeries>(makeEntrySeries(r.distance, r.speed, path.take(), figures.delta));
    motion::ShipFigures half = figures, twice = figures;
    half.delta = figures.delta / 2;
    twice.delta = figures.delta * 2;
    const analysis::Horizon untilSettled{.frames = std::nullopt, .cap = analysis::Horizon{}.cap,
                                         .lapsAfterSettled = 0, .cancel = cancel};
    r.halfDelta = analysis::analyse(half, untilSettled);
    r.doubleDelta = analysis::analyse(twice, untilSettled);
    return r;
}
