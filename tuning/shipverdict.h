#pragma once

#include "analysis/orbit.h"
#include "ship/requirements.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tuning {

/// One requirement of a ship, judged over every Delta factor its requirements check.
struct RequirementRow {
    std::string requirement; ///< "capture_time <= 20", "settled", "not inside"
    bool holds = true;       ///< for every factor checked
    /// Each failing factor's value against the requirement, as trevalo-trace --check says
    /// it: "capture_time = 25.3, needs capture_time <= 20, Delta x 2" (an offset in percent,
    /// as the window shows it: "offset = 141.9 %, needs offset <= 50 %"); joined by "; ".
    /// Empty when it holds.
    std::string failure;
};

/// What the window shows of a ship against its requirements.
struct ShipVerdict {
    std::vector<RequirementRow> rows; ///< the bounds in order, then settled, then inside
    bool holds = true;                ///< every row holds
};

/// A ship's figures as a key for the verdicts and runs kept of it: their bits, so that a
/// ship is found again only by exactly its figures.
using FiguresKey = std::array<std::uint64_t, 5>;
FiguresKey figuresKey(const motion::ShipFigures& figures);

/// The mark and the word of a verdict, never colour alone: "✓ pass" or "✗ fail".
std::string verdictWord(bool holds);

/// Whether the window shows `column` in percent: the offset, which files and trevalo-trace's
/// lines keep as a fraction of BaseOrbit.
bool inPercent(ship::Column column);

/// A bound's requirement as the window says it: ship::requirementText with an offset's
/// numbers in percent ("offset <= 150 %" for the file's "offset": {"max": 1.5}).
std::string requirementText(const ship::ColumnBound& bound);

/// The requirements' texts in the order of ShipVerdict::rows, as the window says them.
std::vector<std::string> requirementTexts(const ship::Requirements& requirements);

/// A Delta factor's run: the summary of `figures` (Delta already multiplied), none when it
/// was cancelled. Any thread.
using FactorRun = std::function<std::optional<analysis::Summary>(const motion::ShipFigures& figures)>;

/// Judges the ship `figures` whose run gave `summary` against `requirements`: the summary
/// itself for Delta, `run` for each other Delta factor. None when a run was cancelled.
std::optional<ShipVerdict> judge(const ship::Requirements& requirements, const motion::ShipFigures& figures,
                                 const analysis::Summary& summary, const FactorRun& run);

} // namespace tuning
