#pragma once

#include "analysis/grid.h"
#include "ship/requirements.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tuning {

/// Whether a ship whose run gave this summary meets its requirements. Called from several
/// threads at once.
using Passes = std::function<bool(const analysis::Summary& summary)>;

/// Which cells of a map pass, one flag per cell in the order of Grid::cells: the verdict
/// of each cell's own summary, nothing run again.
std::vector<bool> passingCells(const analysis::Grid& grid, const Passes& passes);

/// The outline of the region where every requirement holds: the edges between a passing
/// cell and a failing one or the map's edge, in cell coordinates (cell (i, j)'s centre at
/// (i, j), so an edge lies at a half). Neighbouring edges are joined along each line.
std::vector<analysis::Segment> regionOutline(const std::vector<bool>& passing, std::size_t across, std::size_t up);

/// Whether cell (i, j) passes and has a neighbour across or up that fails.
bool onBoundary(const std::vector<bool>& passing, std::size_t across, std::size_t up, std::size_t i, std::size_t j);

/// Where `value` lies along `axis` in the axis's own scale: 0 at its first value and 1 at
/// its last, by ratio on a logarithmic axis. NaN for a value a log axis cannot place.
double axisPosition(const analysis::Axis& axis, double value);

/// The passing cell nearest the figures `at` in the map's own scales (each axis by
/// axisPosition, from 0 at its first value to 1 at its last, so a log axis by log
/// distance), or none when no cell passes. On a tie the first in the order of Grid::cells.
std::optional<std::pair<std::size_t, std::size_t>> nearestPassingCell(const analysis::Grid& grid,
                                                                      const std::vector<bool>& passing,
                                                                      const motion::ShipFigures& at);

/// The figures at `t` (0 .. 1) along the straight line, in the axes' scales, from `from`
/// to `to`; the figures off the axes are `from`'s. Exactly `from` at 0 and `to`'s two
/// figures at 1.
motion::ShipFigures alongLine(const analysis::GridRequest& map, const motion::ShipFigures& from,
                              const motion::ShipFigures& to, double t);

/// A passing ship found near some figures.
struct NearestPass {
    motion::ShipFigures figures;    ///< the ship that passes
    analysis::Summary summary;      ///< its run's, with the map's horizon
    bool refined = false;           ///< moved off the cell to the boundary by the seek
};

/// Summarises a ship with the map's horizon; any thread, several at once.
using Summarise = std::function<analysis::Summary(const motion::ShipFigures& figures)>;

/// The passing ship nearest `at` on `grid`: `at` itself when it passes (its two axes'
/// figures with the map's others), else the nearest cell shaded as `passing` whose own
/// summary `passes` accepts (one it rejects is struck, and the search goes on with the next
/// nearest: `passing` may judge less than `passes`, as a map shaded by Delta alone does;
/// the cells' verdicts are worked out `jobs` at once); where that cell lies on the region's
/// boundary (struck cells counting as failing), the last passing ship along the straight
/// line (in the axes' scales) from the cell's figures towards `at`, found by the goal
/// seek's crossing search (analysis::findCrossings on the outcome "passes": 1, "fails":
/// -1), once a search. Either way the two figures are then given the fewest significant
/// digits that still pass, within the seek's ShortestReach. Only ships that `passes`
/// accepts come back; none when no cell passes or `cancel` was set.
std::optional<NearestPass> nearestPass(const analysis::Grid& grid, const std::vector<bool>& passing,
                                       const motion::ShipFigures& at, const Passes& passes, const Summarise& summarise,
                                       unsigned jobs = 1, const std::atomic<bool>* cancel = nullptr);

/// The passing ship nearest `at` on `grid` that meets `requirements` with every Delta
/// factor too. The cells are shaded by Delta alone (`passing`, each by its own summary);
/// the ship found is also run with Delta multiplied by each other factor (`untilSettled`,
/// as the workbench and trevalo-trace --check run them), and a cell whose ship fails one
/// is passed over for the next nearest. `onMap` runs a ship with the map's horizon. Every
/// ship is run once a search, with the map's horizon and with each factor. None when no
/// cell passes with every factor or `cancel` was set.
std::optional<NearestPass> nearestPassEveryFactor(const analysis::Grid& grid, const std::vector<bool>& passing,
                                                  const motion::ShipFigures& at, const ship::Requirements& requirements,
                                                  const Summarise& onMap, const Summarise& untilSettled,
                                                  unsigned jobs = 1, const std::atomic<bool>* cancel = nullptr);

} // namespace tuning
