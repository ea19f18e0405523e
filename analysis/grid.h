// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/orbit.h"
#include "analysis/seek.h"
#include "motion/integrator.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace analysis {

/// How an axis spaces its values.
enum class AxisScale { Linear, Log };

/// One axis of a map: `count` values of `figure` from `from` to `to`.
struct Axis {
    Figure figure = Figure::Agility;
    double from = 0, to = 0;           ///< the first and last value (from < to; both > 0 when Log)
    std::size_t count = 64;            ///< values, 2 .. MaxAxisValues
    AxisScale scale = AxisScale::Linear;
};

/// Most values an axis of a map has.
constexpr std::size_t MaxAxisValues = 256;

/// What is wrong with `axis`, or empty when nothing is.
std::string axisError(const Axis& axis);

/// The axis's values in order. Linear: as sampleAt() (the values of a range). Log: value i
/// is the double nearest to from x (to / from)^(i / (count - 1)) (logAxisValues), so it is
/// the same on every machine; the first and last values are `from` and `to` exactly.
std::vector<double> axisValues(const Axis& axis);

/// A map: the summary of every pair of the two axes' values, the other figures as given.
struct GridRequest {
    motion::ShipFigures figures; ///< the figures not on an axis
    Axis across, up;             ///< two different figures
    Horizon horizon;             ///< each cell's run (its cancel flag is not used: see computeGrid)
};

/// The summaries of a map, cell (i, j) at across value i and up value j.
struct Grid {
    GridRequest request;
    std::vector<double> acrossValues, upValues;
    std::vector<Summary> cells; ///< row j (one up value) after row j - 1: index j x across + i
    bool complete = false;      ///< every cell was computed (not cancelled)

    const Summary& at(std::size_t i, std::size_t j) const { return cells[j * acrossValues.size() + i]; }
    /// The figures of cell (i, j).
    motion::ShipFigures figuresAt(std::size_t i, std::size_t j) const;
};

/// Called on a computing thread each time a cell is finished; several threads may call it at once.
using CellFinished = std::function<void()>;

/// Computes every cell of `request` on `jobs` threads (the calling thread is one of them),
/// each thread taking the next cell not yet taken. Stops early once `cancel` becomes true
/// (the grid is then not complete); `finished`, when given, hears of every cell done. Any
/// thread; deterministic for any number of jobs.
Grid computeGrid(const GridRequest& request, unsigned jobs, const std::atomic<bool>* cancel = nullptr,
                 const CellFinished& finished = {});

/// The summary CSV (header and rows, each line ending "\n") of the grid's values as
/// `trevalo-trace --summary` prints it with the two axes' values as lists, the other figures
/// as given and `traceHorizon` (default: until settled, at most 1,000,000 frames; or
/// frames given): rows in trace's order, the figures in the order maxspeed, baseorbit,
/// mass, agility, delta with the later varying faster. Cells of `grid` whose run is the
/// same under both horizons (settled before the grid's cap, with both "until settled";
/// or both the same frames) are reused; the others are computed again on `jobs` threads.
/// `rowDone`, when given, hears of every row made, reused or computed (as `finished` in
/// computeGrid). Empty when cancelled.
std::string gridSummaryCsv(const Grid& grid, const Horizon& traceHorizon, unsigned jobs,
                           const std::atomic<bool>* cancel = nullptr, const CellFinished& rowDone = {});

/// The points where the field `value` (across x up values, row-major as Grid::cells; NaN
/// where undefined) crosses `level`, as line segments in cell coordinates (cell (i, j)'s
/// centre is (i, j)), by marching squares. Squares with an undefined corner draw nothing.
struct Segment {
    double x0, y0, x1, y1;
};
std::vector<Segment> contour(const std::vector<double>& value, std::size_t across, std::size_t up, double level);

} // namespace analysis
