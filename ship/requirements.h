// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// What a ship must do: bounds on its summary's figures, the settled and inside flags, and
/// the Delta factors with which all of it must hold too. Kept in a ship or session file's
/// optional "requirements" object:
///
///     "requirements": {
///       "capture_time": {"max": 20},
///       "wobble": {"min": 0, "max": 0.05},
///       "settled": true,
///       "inside": false,
///       "delta_factors": [0.5, 2]
///     }
///
/// No Qt and no computation: the verdicts are analysis/requirementcheck.h's.
namespace ship {

/// A figure of the summary a requirement may bound: the numeric columns of trevalo-trace
/// --summary (its 0/1 columns settled and inside are the two flags instead), then the wobble.
enum class Column {
    MaxSpeed,        ///< the ship's figures, as run (with a Delta factor: Delta multiplied)
    BaseOrbit,
    Mass,
    Agility,
    Delta,
    Frames,          ///< frames computed
    Laps,            ///< complete laps
    CaptureTime,     ///< seconds of model time; none when not settled
    Period,          ///< of the settled lap, seconds; the lap figures are none when not settled
    RMin,            ///< length units
    RMean,
    RMax,
    Offset,          ///< (r_mean - |R|) / |R|, a fraction
    ClosestApproach, ///< least |r - |R||, length units
    SpeedMin,        ///< length units per second
    SpeedMean,
    SpeedMax,
    Wobble,          ///< (r_max - r_min) / r_mean of the settled lap, a fraction
};

/// How many columns there are.
constexpr std::size_t ColumnCount = static_cast<std::size_t>(Column::Wobble) + 1;

/// Each column's name, as in the file, the --summary header and --require: "capture_time".
constexpr std::array<std::string_view, ColumnCount> ColumnNames = {
    "maxspeed", "baseorbit", "mass",     "agility",          "delta",     "frames",     "laps",
    "capture_time", "period", "r_min",   "r_mean",           "r_max",     "offset",     "closest_approach",
    "speed_min", "speed_mean", "speed_max", "wobble",
};

/// The column's name ("capture_time").
constexpr std::string_view columnName(Column column)
{
    return ColumnNames[static_cast<std::size_t>(column)];
}
/// The column named `name`, or none when no column is.
std::optional<Column> columnNamed(std::string_view name);

/// Bounds on a value: min <= value <= max, either side optional (both inclusive). A bound
/// with neither side holds for any value, even none.
struct Bound {
    std::optional<double> min; ///< finite when set
    std::optional<double> max; ///< finite when set, and >= min when both are
};

/// A bound on one column.
struct ColumnBound {
    Column column = Column::CaptureTime;
    Bound bound;
};

/// Most Delta factors a ship's requirements may list: each one is a run of the ship more.
constexpr std::size_t MaxDeltaFactors = 16;

/// A ship's requirements. Empty by default: a file without "requirements" has none.
struct Requirements {
    /// Bounds on columns. Read from a file: at most one per column, in the columns' order.
    /// Added with --require, a column may be bounded again (both bounds must hold); a file
    /// holds one per column, so writeRequirements refuses a second.
    std::vector<ColumnBound> bounds;
    /// "settled": the value the summary's settled flag must have (true: the run settles).
    std::optional<bool> settled;
    /// "inside": the value the summary's inside flag must have (false: no frame comes
    /// inside the circle).
    std::optional<bool> inside;
    /// "delta_factors": every requirement must also hold for the ship with Delta multiplied
    /// by each of these (finite, above 0; at most MaxDeltaFactors). As the file gives them;
    /// Delta itself (factor 1) is always checked, see checkedFactors.
    std::vector<double> deltaFactors;

    /// No bound, no flag and no factor.
    bool empty() const { return bounds.empty() && !settled && !inside && deltaFactors.empty(); }
    /// How many requirements each Delta factor checks: the bounds and the flags set.
    std::size_t count() const { return bounds.size() + (settled ? 1 : 0) + (inside ? 1 : 0); }
    /// The Delta factors checked: 1 first, then deltaFactors in their order without 1 and
    /// without repeats (compared as numbers).
    std::vector<double> checkedFactors() const;
    /// What a check judges: these without the bounds not in force, those with neither side
    /// (a session's row not filled in yet, which would pass anything) and those boundError
    /// finds wrong (a session keeps a row as the panel showed it).
    Requirements inForce() const;
    friend bool operator==(const Requirements&, const Requirements&) = default;
};

bool operator==(const Bound& a, const Bound& b);
bool operator==(const ColumnBound& a, const ColumnBound& b);

/// What is wrong with `bound`: "min above max", "min is not finite" (for a bound from the
/// dialog's fields, where 1e999 reads as infinity); empty when nothing is.
std::string boundError(const Bound& bound);

/// What is wrong with `requirements` as a file would hold them, in the words a file's
/// refusal uses after "requirements: " ("column 'wobble' bounded twice", "min above max
/// for 'r_min'", "delta factor 0 is not above 0"); empty when nothing is.
std::string requirementsError(const Requirements& requirements);

/// What is wrong with `requirements` as a session would hold them: requirementsError's
/// faults but those of a bound on its own (boundError's), which a session keeps as the
/// workbench's panel showed them, not in force.
std::string sessionError(const Requirements& requirements);

/// A requirement as --require writes it and trevalo-trace prints it: "capture_time <= 20",
/// "r_min >= 90", "0.01 <= wobble <= 0.05" (numbers in their shortest exact text),
/// "wobble" alone for a bound with neither side. With `valueText`, the bounds in its words
/// (the window shows an offset in percent).
std::string requirementText(const ColumnBound& bound, std::string (*valueText)(double) = nullptr);
/// The word a session file writes a number that is not finite as, JSON having no number
/// for it: "inf", "-inf", "nan" or "-nan" (the sign of a NaN is kept, as arithmetic on
/// x86-64 makes "-nan").
std::string_view nonFiniteWord(double value);
/// The number `word` (one of nonFiniteWord's) stands for, or none for any other text.
std::optional<double> nonFiniteNamed(std::string_view word);

/// The flags' texts: "settled" or "not settled", "inside" or "not inside".
std::string settledText(bool settled);
std::string insideText(bool inside);

} // namespace ship
