// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/orbit.h"
#include "ship/requirements.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

/// Whether a ship meets its requirements (ship/requirements.h), from summaries already
/// computed: nothing here runs the model, so the map may ask it for every cell. Pure,
/// deterministic, any thread.
namespace analysis {

/// The value of `column` in `summary`; none when the summary has none (the lap figures and
/// the capture time of a run that did not settle) or it is not finite (the CSV's empty
/// field). The wobble is (r_max - r_min) / r_mean of the settled lap, none when r_mean is 0.
std::optional<double> columnValue(const Summary& summary, ship::Column column);

/// The ship to run for Delta factor `factor`: `figures` with delta multiplied by it (the
/// product rounded once; factor 1 gives the figures as they are).
motion::ShipFigures withDeltaFactor(const motion::ShipFigures& figures, double factor);

/// The summary of one run a check uses: the ship with Delta multiplied by `factor`.
struct FactorSummary {
    double factor = 1;      ///< 1 for the ship as it is
    const Summary* summary = nullptr; ///< that run's summary, which the caller keeps
};

/// What one requirement gave for one Delta factor.
struct Verdict {
    /// Which requirement: a bound on a column, or one of the two flags.
    enum class Kind { Bound, Settled, Inside };
    Kind kind = Kind::Bound;
    ship::ColumnBound bound; ///< Kind::Bound: the column and its bound
    bool wanted = false;     ///< Settled, Inside: the flag's wanted value
    double factor = 1;       ///< the Delta factor of the run (1: the ship as it is)
    /// The value found: the column's (none when the summary has none, which no bound with
    /// a side accepts), or for a flag 1 when it is set and 0 when not.
    std::optional<double> value;
    bool holds = false; ///< the value meets the bound, or the flag has its wanted value

    /// The requirement's text: ship::requirementText, settledText or insideText of the
    /// wanted value ("capture_time <= 20", "not inside").
    std::string requirementText() const;
    /// The value's text: the column's shortest exact number or "none"; "yes" or "no" for a
    /// flag.
    std::string valueText() const;
    /// The column's name, or "settled" / "inside" for a flag.
    std::string columnText() const;
};

/// Whether `value` meets `bound`: min <= value <= max for the sides given; none meets only
/// a bound with no side.
bool meets(const std::optional<double>& value, const ship::Bound& bound);

/// The verdicts of `requirements` for each run in `runs`: for each run in the order given,
/// the bounds in their order, then settled, then inside. A run per factor of
/// requirements.checkedFactors() is expected (the caller ran them); only the runs given are
/// judged. Cheap: a few comparisons per requirement.
std::vector<Verdict> check(const ship::Requirements& requirements, std::span<const FactorSummary> runs);

/// The verdicts of `requirements` for the one summary of the ship as it is (factor 1),
/// ignoring its Delta factors: what the map shades a cell by.
std::vector<Verdict> check(const ship::Requirements& requirements, const Summary& summary);

/// Whether every verdict holds (true for none).
bool allHold(std::span<const Verdict> verdicts);

/// Whether `summary` meets every requirement, its Delta factors left aside; the same as
/// allHold(check(requirements, summary)) without building the verdicts.
bool holds(const ship::Requirements& requirements, const Summary& summary);

} // namespace analysis
