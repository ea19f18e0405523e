// SPDX-License-Identifier: MIT
#include "analysis/requirementcheck.h"

#include "ship/shipfile.h"

#include <cmath>

namespace analysis {

namespace {

std::optional<double> finite(double v)
{
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

template <class Judge>
void eachVerdict(const ship::Requirements& r, const Summary& summary, double factor, Judge&& judge)
{
    for (const ship::ColumnBound& b : r.bounds) {
        Verdict v;
        v.bound = b;
        v.factor = factor;
        v.value = columnValue(summary, b.column);
        v.holds = meets(v.value, b.bound);
        judge(std::move(v));
    }
    const auto flag = [&](Verdict::Kind kind, const std::optional<bool>& wanted, bool found) {
        if (!wanted)
            return;
        Verdict v;
        v.kind = kind;
        v.wanted = *wanted;
        v.factor = factor;
        v.value = found ? 1 : 0;
        v.holds = found == *wanted;
        judge(std::move(v));
    };
    flag(Verdict::Kind::Settled, r.settled, summary.settled);
    flag(Verdict::Kind::Inside, r.inside, summary.inside);
}

} // namespace

std::optional<double> columnValue(const Summary& s, ship::Column column)
{
    using ship::Column;
    const std::optional<Lap>& lap = s.settledLap;
    const auto lapFigure = [&lap](double Lap::*figure) {
        return lap ? finite((*lap).*figure) : std::nullopt;
    };
    switch (column) {
    case Column::MaxSpeed: return finite(s.figures.maxSpeed);
    case Column::BaseOrbit: return finite(s.figures.baseOrbit);
    case Column::Mass: return finite(s.figures.mass);
    case Column::Agility: return finite(s.figures.agility);
    case Column::Delta: return finite(s.figures.delta);
    case Column::Frames: return static_cast<double>(s.frames);
    case Column::Laps: return static_cast<double>(s.laps);
    case Column::CaptureTime: return s.captureTime ? finite(*s.captureTime) : std::nullopt;
    case Column::Period: return lapFigure(&Lap::period);
    case Column::RMin: return lapFigure(&Lap::rMin);
    case Column::RMean: return lapFigure(&Lap::rMean);
    case Column::RMax: return lapFigure(&Lap::rMax);
    case Column::Offset: return s.offset ? finite(*s.offset) : std::nullopt;
    case Column::ClosestApproach: return s.closestApproach ? finite(*s.closestApproach) : std::nullopt;
    case Column::SpeedMin: return lapFigure(&Lap::speedMin);
    case Column::SpeedMean: return lapFigure(&Lap::speedMean);
    case Column::SpeedMax: return lapFigure(&Lap::speedMax);
    case Column::Wobble:
        if (!lap || lap->rMean == 0)
            return std::nullopt;
        return finite((lap->rMax - lap->rMin) / lap->rMean);
    }
    return std::nullopt;
}

motion::ShipFigures withDeltaFactor(const motion::ShipFigures& figures, double factor)
{
    motion::ShipFigures f = figures;
    if (factor != 1)
        f.delta = figures.delta * factor;
    return f;
}

bool meets(const std::optional<double>& value, const ship::Bound& bound)
{
    if (!bound.min && !bound.max)
        return true;
    if (!value)
        return false;
    return (!bound.min || *value >= *bound.min) && (!bound.max || *value <= *bound.max);
}

std::string Verdict::requirementText() const
{
    switch (kind) {
    case Kind::Settled: return ship::settledText(wanted);
    case Kind::Inside: return ship::insideText(wanted);
    case Kind::Bound: break;
    }
    return ship::requirementText(bound);
}

std::string Verdict::valueText() const
{
    if (kind != Kind::Bound)
        return value == 1.0 ? "yes" : "no";
    return value ? ship::numberText(*value) : "none";
}

std::string Verdict::columnText() const
{
    switch (kind) {
    case Kind::Settled: return "settled";
    case Kind::Inside: return "inside";
    case Kind::Bound: break;
    }
    return std::string(ship::columnName(bound.column));
}

std::vector<Verdict> check(const ship::Requirements& requirements, std::span<const FactorSummary> runs)
{
    std::vector<Verdict> verdicts;
    verdicts.reserve(requirements.count() * runs.size());
    for (const FactorSummary& run : runs)
        eachVerdict(requirements, *run.summary, run.factor, [&verdicts](Verdict v) { verdicts.push_back(std::move(v)); });
    return verdicts;
}

std::vector<Verdict> check(const ship::Requirements& requirements, const Summary& summary)
{
    const FactorSummary run{1, &summary};
    return check(requirements, std::span(&run, 1));
}

bool allHold(std::span<const Verdict> verdicts)
{
    for (const Verdict& v : verdicts)
        if (!v.holds)
            return false;
    return true;
}

bool holds(const ship::Requirements& r, const Summary& summary)
{
    for (const ship::ColumnBound& b : r.bounds)
        if (!meets(columnValue(summary, b.column), b.bound))
            return false;
    return (!r.settled || *r.settled == summary.settled) && (!r.inside || *r.inside == summary.inside);
}

} // namespace analysis
