#include "tuning/comparison.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace tuning {

namespace {

// The figures' rows come first, labelled and ordered as the table of figures.
static_assert(static_cast<int>(Row::Delta) + 1 == motion::FigureCount);

/// The figure a row shows, or none for a settled figure's row.
constexpr std::optional<motion::Figure> figureOfRow(Row row)
{
    if (static_cast<int>(row) < motion::FigureCount)
        return static_cast<motion::Figure>(row);
    return std::nullopt;
}

/// The rows after the figures'.
constexpr RowRule settledRules[] = {
    {Row::LapsUntilSettled, "Laps until settled", Direction::LowerIsBetter},
    {Row::CaptureTime, "Capture time", Direction::LowerIsBetter},
    {Row::AbsOffset, "|Offset| from BaseOrbit (%)", Direction::LowerIsBetter, true},
    {Row::Wobble, "Wobble (r_max - r_min) / r_mean", Direction::LowerIsBetter},
    {Row::Period, "Period", Direction::Plain},
    {Row::MeanDistance, "Mean distance", Direction::Plain},
    {Row::MeanSpeed, "Mean speed", Direction::Plain},
    {Row::ClosestApproach, "Closest approach", Direction::Plain},
};
static_assert(motion::FigureCount + static_cast<int>(std::size(settledRules)) == RowCount);

constexpr std::array<RowRule, RowCount> rules = [] {
    std::array<RowRule, RowCount> r{};
    for (int k = 0; k < motion::FigureCount; ++k)
        r[static_cast<std::size_t>(k)] = {static_cast<Row>(k), motion::infoOf(static_cast<motion::Figure>(k)).label,
                                          Direction::Plain};
    std::copy(std::begin(settledRules), std::end(settledRules), r.begin() + motion::FigureCount);
    return r;
}();

} // namespace

std::span<const RowRule> rowRules()
{
    return rules;
}

std::string_view directionRule()
{
    return "Each change is against the baseline, absolute and in percent. Lower is better, and "
           "coloured so, for capture time, laps until settled, |offset| from BaseOrbit and wobble "
           "(r_max - r_min) / r_mean; the other rows are plain. A figure that is undefined "
           "(not settled, no lap) has no change.";
}

std::optional<double> rowValue(Row row, const ship::Figures& f, const std::optional<analysis::Summary>& summary)
{
    if (const auto figure = figureOfRow(row))
        return f.*motion::memberOf(motion::fieldOf(*figure));
    if (!summary)
        return std::nullopt;
    const analysis::Summary& s = *summary;
    const bool settledLap = s.settled && s.settledLap;
    switch (row) {
    case Row::LapsUntilSettled:
        return s.settled ? std::optional<double>(static_cast<double>(s.laps)) : std::nullopt;
    case Row::CaptureTime: return s.captureTime;
    case Row::AbsOffset: return s.offset ? std::optional<double>(std::abs(*s.offset)) : std::nullopt;
    case Row::Wobble:
        if (!settledLap)
            return std::nullopt;
        return (s.settledLap->rMax - s.settledLap->rMin) / s.settledLap->rMean;
    case Row::Period: return settledLap ? std::optional<double>(s.settledLap->period) : std::nullopt;
    case Row::MeanDistance: return settledLap ? std::optional<double>(s.settledLap->rMean) : std::nullopt;
    case Row::MeanSpeed: return settledLap ? std::optional<double>(s.settledLap->speedMean) : std::nullopt;
    case Row::ClosestApproach: return s.closestApproach;
    default: return std::nullopt;
    }
}

Change compareValue(Direction direction, std::optional<double> value, std::optional<double> baseline)
{
    Change c;
    if (!value || !baseline)
        return c;
    const double v = *value, b = *baseline;
    // No "nan": a change between infinities has no size, and none against an infinite
    // baseline a percentage.
    if (!std::isnan(v - b))
        c.absolute = v - b;
    if (b != 0 && std::isfinite(100 * (v - b) / std::abs(b)))
        c.percent = 100 * (v - b) / std::abs(b);
    if (direction == Direction::Plain || std::isnan(v) || std::isnan(b))
        return c;
    c.verdict = v < b ? Verdict::Better : v > b ? Verdict::Worse : Verdict::Same;
    return c;
}

Comparison compare(std::span<const Subject> subjects, std::optional<std::size_t> baseline)
{
    Comparison table;
    const Subject* base = baseline && *baseline < subjects.size() ? &subjects[*baseline] : nullptr;
    for (const Subject& subject : subjects) {
        table.titles.push_back(subject.title);
        std::vector<Cell> column;
        for (const RowRule& rule : rules) {
            Cell cell;
            cell.value = rowValue(rule.row, subject.figures, subject.summary);
            if (base && &subject != base)
                cell.change = compareValue(rule.direction, cell.value, rowValue(rule.row, base->figures, base->summary));
            column.push_back(cell);
        }
        table.cells.push_back(std::move(column));
    }
    return table;
}

} // namespace tuning
