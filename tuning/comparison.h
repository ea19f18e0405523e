#pragma once

#include "analysis/orbit.h"
#include "ship/shipfile.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tuning {

/// The rows of the comparison table: the figures that shape the orbit (motion::Figure, in
/// its order, labelled as the dialog labels them), then the settled figures. TimeFactor and
/// Refresh only pace and draw a run, so they have no row.
enum class Row {
    MaxSpeed,
    BaseOrbit,
    Mass,
    Agility,
    Delta,
    LapsUntilSettled, ///< complete laps of a settled run
    CaptureTime,      ///< seconds of model time
    AbsOffset,        ///< |offset| from BaseOrbit, a fraction of it (shown in percent)
    Wobble,           ///< (rMax - rMin) / rMean of the settled lap
    Period,           ///< seconds of model time
    MeanDistance,     ///< length units
    MeanSpeed,        ///< length units per second
    ClosestApproach,  ///< least |r - |R||, length units
};
constexpr int RowCount = 13;

/// Which way a row's change is better.
enum class Direction {
    LowerIsBetter,
    Plain, ///< neither way is better: the change is shown uncoloured
};

/// How a change is coloured.
enum class Verdict { Better, Worse, Same, Plain };

/// A row's label and direction.
struct RowRule {
    Row row;
    std::string_view label; ///< with the unit where the value is shown in one
    Direction direction;
    bool percent = false; ///< the value is a fraction, shown as a percentage (see percentText)
};

/// Every row, in table order.
std::span<const RowRule> rowRules();

/// The rule in words, for the table's tooltip.
std::string_view directionRule();

/// A row's value for an entry: empty when it is undefined (no summary yet, not settled).
std::optional<double> rowValue(Row row, const ship::Figures& figures, const std::optional<analysis::Summary>& summary);

/// One value's change against the baseline's.
struct Change {
    std::optional<double> absolute; ///< value - baseline, empty when either is undefined
    std::optional<double> percent;  ///< 100 x (value - baseline) / |baseline|, empty also at baseline 0 and when not finite
    Verdict verdict = Verdict::Plain;
};

/// The change from `baseline` to `value` under `direction`. Undefined or NaN values and
/// Plain rows give Verdict::Plain.
Change compareValue(Direction direction, std::optional<double> value, std::optional<double> baseline);

/// What a column shows: the current figures or a pinned entry.
struct Subject {
    std::string title;
    ship::Figures figures;
    std::optional<analysis::Summary> summary;
};

/// One cell: the value, and its change against the baseline's when there is a baseline
/// and the column is not the baseline itself.
struct Cell {
    std::optional<double> value;
    std::optional<Change> change;
};

/// The table: cells[column][row], columns in the order of `subjects`.
struct Comparison {
    std::vector<std::string> titles;
    std::vector<std::vector<Cell>> cells;
};

/// Compares every subject with subjects[baseline] (none: values only).
Comparison compare(std::span<const Subject> subjects, std::optional<std::size_t> baseline);

} // namespace tuning
