#include "tuning/feasibleregion.h"

#include "analysis/requirementcheck.h"
#include "analysis/seek.h"
#include "analysis/shortestdecimal.h"
#include "platform/parallelfor.h"
#include "tuning/shipverdict.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

namespace tuning {

namespace {

double valueAt(const analysis::Axis& axis, double from, double to, double t)
{
    if (from == to)
        return from;
    if (axis.scale == analysis::AxisScale::Log && from > 0 && to > 0)
        return std::exp(std::log(from) + t * (std::log(to) - std::log(from)));
    return from + t * (to - from);
}

/// `figures` with both axes' figures rounded to the fewest significant digits that still
/// pass and move neither by more than the seek's ShortestReach: a field shows "1.15", not
/// "1.1499999999999999", and the ship still passes.
motion::ShipFigures shortened(const analysis::GridRequest& map, const motion::ShipFigures& figures,
                              analysis::Summary& summary, const Passes& passes, const Summarise& summarise)
{
    const analysis::Figure x = map.across.figure, y = map.up.figure;
    const double vx = analysis::figureOf(figures, x), vy = analysis::figureOf(figures, y);
    if (!std::isfinite(vx) || !std::isfinite(vy))
        return figures;
    for (int digits = 1; digits < 17; ++digits) {
        const double rx = analysis::roundedToDigits(vx, digits), ry = analysis::roundedToDigits(vy, digits);
        if (std::abs(rx - vx) > analysis::ShortestReach * std::abs(vx) ||
            std::abs(ry - vy) > analysis::ShortestReach * std::abs(vy))
            continue;
        const motion::ShipFigures tried = analysis::withFigure(analysis::withFigure(figures, x, rx), y, ry);
        if (motion::sameBits(tried, figures))
            return figures;
        analysis::Summary s = summarise(tried);
        if (passes(s)) {
            summary = std::move(s);
            return tried;
        }
    }
    return figures;
}

/// The passing cells' indices in Grid::cells, nearest `at` first in the map's own scales
/// (as nearestPassingCell measures); on a tie in the order of Grid::cells.
std::vector<std::size_t> byDistance(const analysis::Grid& grid, const std::vector<bool>& passing,
                                    const motion::ShipFigures& at)
{
    const std::size_t nx = grid.acrossValues.size(), ny = grid.upValues.size();
    std::vector<std::pair<double, std::size_t>> cells;
    if (nx < 2 || ny < 2 || passing.size() != nx * ny)
        return {};
    const auto& r = grid.request;
    // A figure an axis cannot place (a log axis's 0) counts as its first value.
    double px = axisPosition(r.across, analysis::figureOf(at, r.across.figure));
    double py = axisPosition(r.up, analysis::figureOf(at, r.up.figure));
    px = std::isfinite(px) ? px : 0;
    py = std::isfinite(py) ? py : 0;
    for (std::size_t j = 0; j < ny; ++j)
        for (std::size_t i = 0; i < nx; ++i)
            if (passing[j * nx + i]) {
                const double dx = axisPosition(r.across, grid.acrossValues[i]) - px;
                const double dy = axisPosition(r.up, grid.upValues[j]) - py;
                cells.emplace_back(dx * dx + dy * dy, j * nx + i);
            }
    std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::size_t> order(cells.size());
    std::transform(cells.begin(), cells.end(), order.begin(), [](const auto& c) { return c.second; });
    return order;
}

} // namespace

std::vector<bool> passingCells(const analysis::Grid& grid, const Passes& passes)
{
    std::vector<bool> passing(grid.cells.size());
    for (std::size_t k = 0; k < grid.cells.size(); ++k)
        passing[k] = passes(grid.cells[k]);
    return passing;
}

bool onBoundary(const std::vector<bool>& passing, std::size_t across, std::size_t up, std::size_t i, std::size_t j)
{
    const auto at = [&](std::size_t a, std::size_t b) { return passing[b * across + a]; };
    if (i >= across || j >= up || !at(i, j))
        return false;
    return (i > 0 && !at(i - 1, j)) || (i + 1 < across && !at(i + 1, j)) || (j > 0 && !at(i, j - 1)) ||
           (j + 1 < up && !at(i, j + 1));
}

std::vector<analysis::Segment> regionOutline(const std::vector<bool>& passing, std::size_t across, std::size_t up)
{
    std::vector<analysis::Segment> outline;
    if (passing.size() != across * up)
        return outline;
    const auto pass = [&](std::ptrdiff_t a, std::ptrdiff_t b) {
        return a >= 0 && b >= 0 && static_cast<std::size_t>(a) < across && static_cast<std::size_t>(b) < up &&
               passing[static_cast<std::size_t>(b) * across + static_cast<std::size_t>(a)];
    };
    const auto nx = static_cast<std::ptrdiff_t>(across), ny = static_cast<std::ptrdiff_t>(up);
    // Horizontal edges, below cell row b (between rows b - 1 and b), joined along the row.
    for (std::ptrdiff_t b = 0; b <= ny; ++b) {
        for (std::ptrdiff_t a = 0; a < nx;) {
            if (pass(a, b - 1) == pass(a, b)) {
                ++a;
                continue;
            }
            const std::ptrdiff_t start = a;
            const bool above = pass(a, b);
            while (a < nx && pass(a, b - 1) != pass(a, b) && pass(a, b) == above)
                ++a;
            const double yy = static_cast<double>(b) - 0.5;
            outline.push_back({static_cast<double>(start) - 0.5, yy, static_cast<double>(a) - 0.5, yy});
        }
    }
    // Vertical edges, left of cell column a.
    for (std::ptrdiff_t a = 0; a <= nx; ++a) {
        for (std::ptrdiff_t b = 0; b < ny;) {
            if (pass(a - 1, b) == pass(a, b)) {
                ++b;
                continue;
            }
            const std::ptrdiff_t start = b;
            const bool right = pass(a, b);
            while (b < ny && pass(a - 1, b) != pass(a, b) && pass(a, b) == right)
                ++b;
            const double xx = static_cast<double>(a) - 0.5;
            outline.push_back({xx, static_cast<double>(start) - 0.5, xx, static_cast<double>(b) - 0.5});
        }
    }
    return outline;
}

double axisPosition(const analysis::Axis& axis, double value)
{
    if (axis.scale == analysis::AxisScale::Log) {
        if (!(value > 0) || !(axis.from > 0) || !(axis.to > 0))
            return std::numeric_limits<double>::quiet_NaN();
        return (std::log(value) - std::log(axis.from)) / (std::log(axis.to) - std::log(axis.from));
    }
    return (value - axis.from) / (axis.to - axis.from);
}

std::optional<std::pair<std::size_t, std::size_t>> nearestPassingCell(const analysis::Grid& grid,
                                                                      const std::vector<bool>& passing,
                                                                      const motion::ShipFigures& at)
{
    const std::vector<std::size_t> order = byDistance(grid, passing, at);
    if (order.empty())
        return std::nullopt;
    const std::size_t nx = grid.acrossValues.size();
    return std::pair{order.front() % nx, order.front() / nx};
}

motion::ShipFigures alongLine(const analysis::GridRequest& map, const motion::ShipFigures& from,
                              const motion::ShipFigures& to, double t)
{
    if (t <= 0)
        return from;
    motion::ShipFigures f = from;
    for (const analysis::Axis* axis : {&map.across, &map.up}) {
        const double a = analysis::figureOf(from, axis->figure), b = analysis::figureOf(to, axis->figure);
        f = analysis::withFigure(f, axis->figure, t >= 1 ? b : valueAt(*axis, a, b, t));
    }
    return f;
}

std::optional<NearestPass> nearestPass(const analysis::Grid& grid, const std::vector<bool>& passing,
                                       const motion::ShipFigures& at, const Passes& passes, const Summarise& summarise,
                                       unsigned jobs, const std::atomic<bool>* cancel)
{
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    const std::vector<std::size_t> order = byDistance(grid, passing, at);
    const std::size_t nx = grid.acrossValues.size(), ny = grid.upValues.size();
    // Cells struck so far count as failing: a cell beside one lies on the region's edge.
    std::vector<bool> left = passing;
    // Each cell's own verdict, worked out `jobs` cells ahead at once: on a map where few
    // cells shaded as passing pass `passes` too, most of the search is these.
    std::vector<char> cellPasses(order.size());
    std::size_t judged = 0;
    std::optional<bool> targetPasses;
    for (std::size_t n = 0; n < order.size(); ++n) {
        const std::size_t i = order[n] % nx, j = order[n] / nx;
        NearestPass found{grid.figuresAt(i, j), grid.at(i, j), false};
        const motion::ShipFigures target = alongLine(grid.request, found.figures, at, 1);
        if (!targetPasses && !motion::sameBits(target, found.figures)) {
            analysis::Summary there = summarise(target);
            if (cancelled())
                return std::nullopt;
            if (passes(there))
                return NearestPass{target, std::move(there), false}; // the figures asked about pass already
            targetPasses = false;
        }
        if (n == judged) {
            judged = std::min(order.size(), n + std::max(1u, jobs));
            platform::parallelFor(
                judged - n, jobs,
                [&](std::uint64_t k) { cellPasses[n + k] = passes(grid.cells[order[n + k]]); }, cancel);
            if (cancelled())
                return std::nullopt;
        }
        if (!cellPasses[n]) {
            left[order[n]] = false; // struck: the next nearest is tried, nothing run again
            continue;
        }
        // The first cell that passes is the answer, moved to the region's edge where it
        // lies on it: one crossing search a search, however many cells were struck.
        if (onBoundary(left, nx, ny, i, j) && !motion::sameBits(target, found.figures)) {
            // The pass-or-fail outcome along the line from the cell (0, passing) to `at` (1,
            // failing): the seek's crossing search brackets its steps and narrows each to two
            // neighbouring doubles; the last passing side is the passing ship nearest `at`.
            const analysis::OutcomeFunction outcome = [&](double t) -> std::optional<double> {
                return passes(summarise(alongLine(grid.request, found.figures, at, t))) ? 1.0 : -1.0;
            };
            constexpr std::uint64_t Samples = 8;
            const analysis::CrossingSearch search = analysis::findCrossings(outcome, 0, 1, Samples, 0, jobs, cancel);
            if (search.cancelled || cancelled())
                return std::nullopt;
            std::optional<double> last;
            for (const analysis::Crossing& c : search.crossings) {
                const double passingSide = c.outcome > 0 ? c.value : c.other;
                if (!last || passingSide > *last)
                    last = passingSide;
            }
            if (last && *last > 0) {
                const motion::ShipFigures f = alongLine(grid.request, found.figures, at, *last);
                analysis::Summary s = summarise(f);
                if (passes(s))
                    found = NearestPass{f, std::move(s), true};
            }
        }
        found.figures = shortened(grid.request, found.figures, found.summary, passes, summarise);
        if (cancelled())
            return std::nullopt;
        return found; // the cell, the ship on the edge and the one shortened each pass
    }
    return std::nullopt;
}

namespace {

/// Whether ships pass every requirement, Delta factors included: a ship's own summary for
/// Delta, a run of `summarise` for each other factor. Verdicts are kept by figures, so a
/// ship judged again (a cell, then the shortest figures of it) is run once. Any thread,
/// several at once.
class EveryFactor {
public:
    EveryFactor(ship::Requirements r, Summarise summarise)
        : r_(std::move(r))
        , summarise_(std::move(summarise))
    {
    }
    bool operator()(const analysis::Summary& s)
    {
        if (!analysis::holds(r_, s))
            return false;
        const std::vector<double> factors = r_.checkedFactors();
        if (factors.size() == 1)
            return true;
        const FiguresKey key = figuresKey(s.figures);
        {
            std::lock_guard lock(mutex_);
            if (const auto known = verdicts_.find(key); known != verdicts_.end())
                return known->second;
        }
        bool all = true;
        for (std::size_t k = 1; k < factors.size() && all; ++k)
            all = analysis::holds(r_, summarise_(analysis::withDeltaFactor(s.figures, factors[k])));
        std::lock_guard lock(mutex_);
        verdicts_.insert_or_assign(key, all);
        return all;
    }

private:
    const ship::Requirements r_;
    const Summarise summarise_;
    std::mutex mutex_; ///< guards verdicts_ only; never held while a ship runs
    std::map<FiguresKey, bool> verdicts_;
};

/// A ship's summary run once per search, kept by its figures. Any thread, several at once.
class RunOnce {
public:
    explicit RunOnce(Summarise summarise)
        : summarise_(std::move(summarise))
    {
    }
    analysis::Summary operator()(const motion::ShipFigures& f)
    {
        const FiguresKey key = figuresKey(f);
        {
            std::lock_guard lock(mutex_);
            if (const auto known = runs_.find(key); known != runs_.end())
                return known->second;
        }
        analysis::Summary s = summarise_(f);
        std::lock_guard lock(mutex_);
        return runs_.try_emplace(key, std::move(s)).first->second;
    }

private:
    const Summarise summarise_;
    std::mutex mutex_; ///< guards runs_ only; never held while a ship runs
    std::map<FiguresKey, analysis::Summary> runs_;
};

} // namespace

std::optional<NearestPass> nearestPassEveryFactor(const analysis::Grid& grid, const std::vector<bool>& passing,
                                                  const motion::ShipFigures& at, const ship::Requirements& requirements,
                                                  const Summarise& onMap, const Summarise& untilSettled, unsigned jobs,
                                                  const std::atomic<bool>* cancel)
{
    auto mapRuns = std::make_shared<RunOnce>(onMap);
    const Summarise summarise = [mapRuns](const motion::ShipFigures& f) { return (*mapRuns)(f); };
    auto factorRuns = std::make_shared<RunOnce>(untilSettled);
    auto everyFactor = std::make_shared<EveryFactor>(
        requirements, [factorRuns](const motion::ShipFigures& f) { return (*factorRuns)(f); });
    const Passes passes = [everyFactor](const analysis::Summary& s) { return (*everyFactor)(s); };
    return nearestPass(grid, passing, at, passes, summarise, jobs, cancel);
}

} // namespace tuning
