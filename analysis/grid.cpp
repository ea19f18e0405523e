// SPDX-License-Identifier: MIT
#include "analysis/grid.h"

#include "analysis/csv.h"
#include "analysis/logaxis.h"
#include "motion/floatmode.h"
#include "platform/parallelfor.h"

#include <algorithm>
#include <cmath>

namespace analysis {

namespace {

std::size_t figureIndex(Figure f)
{
    return static_cast<std::size_t>(f);
}

} // namespace

std::string axisError(const Axis& axis)
{
    if (axis.count < 2 || axis.count > MaxAxisValues)
        return "an axis has 2 to " + std::to_string(MaxAxisValues) + " values";
    if (!std::isfinite(axis.from) || !std::isfinite(axis.to))
        return "an axis's range must be finite";
    if (!(axis.from < axis.to))
        return "an axis's range must run from a lower value to a higher one";
    if (axis.scale == AxisScale::Linear && !std::isfinite(axis.to - axis.from))
        return "an axis's range is too wide"; // its steps would be infinite and its values NaN
    if (axis.scale == AxisScale::Log && !(axis.from > 0))
        return "a logarithmic axis needs values above 0";
    return {};
}

std::vector<double> axisValues(const Axis& axis)
{
    // The values are a map's figures: the steps and the logarithms round as the default
    // mode does whatever mode the caller left on.
    const motion::DefaultFloatMode mode;
    std::vector<double> v(axis.count);
    if (axis.scale == AxisScale::Linear) {
        for (std::size_t i = 0; i < axis.count; ++i)
            v[i] = sampleAt(axis.from, axis.to, i, axis.count);
        return v;
    }
    return logAxisValues(axis.from, axis.to, axis.count);
}

motion::ShipFigures Grid::figuresAt(std::size_t i, std::size_t j) const
{
    return withFigure(withFigure(request.figures, request.across.figure, acrossValues[i]), request.up.figure,
                      upValues[j]);
}

Grid computeGrid(const GridRequest& request, unsigned jobs, const std::atomic<bool>* cancel,
                 const CellFinished& finished)
{
    Grid g;
    g.request = request;
    g.acrossValues = axisValues(request.across);
    g.upValues = axisValues(request.up);
    const std::size_t n = g.acrossValues.size() * g.upValues.size();
    g.cells.resize(n);
    Horizon horizon = request.horizon;
    horizon.cancel = cancel; // a long run stops too
    platform::parallelFor(n, jobs, [&](std::uint64_t k) {
        const std::size_t i = k % g.acrossValues.size(), j = k / g.acrossValues.size();
        g.cells[k] = analyse(g.figuresAt(i, j), horizon);
        if (finished)
            finished();
    }, cancel);
    g.complete = !(cancel && cancel->load());
    return g;
}

std::string gridSummaryCsv(const Grid& grid, const Horizon& traceHorizon, unsigned jobs,
                           const std::atomic<bool>* cancel, const CellFinished& rowDone)
{
    // Trace's sweep varies the later figure fastest; `slow` and `fast` are the grid's axes
    // in that order.
    const bool acrossFirst = figureIndex(grid.request.across.figure) < figureIndex(grid.request.up.figure);
    const std::size_t across = grid.acrossValues.size(), up = grid.upValues.size();
    const std::size_t slowCount = acrossFirst ? across : up, fastCount = acrossFirst ? up : across;
    const Horizon& gridHorizon = grid.request.horizon;
    const bool bothUntilSettled = !gridHorizon.frames && !traceHorizon.frames && gridHorizon.lapsAfterSettled == 0 &&
                                  traceHorizon.lapsAfterSettled == 0;
    const bool sameFrames = gridHorizon.frames && traceHorizon.frames && *gridHorizon.frames == *traceHorizon.frames;

    std::vector<std::string> rows(slowCount * fastCount);
    Horizon horizon = traceHorizon;
    horizon.cancel = cancel;
    platform::parallelFor(rows.size(), jobs, [&](std::uint64_t k) {
        const std::size_t s = k / fastCount, f = k % fastCount;
        const std::size_t i = acrossFirst ? s : f, j = acrossFirst ? f : s;
        const Summary& kept = grid.at(i, j);
        const bool reuse = grid.complete && (sameFrames || (bothUntilSettled && kept.settled));
        rows[k] = summaryRow(reuse ? kept : analyse(grid.figuresAt(i, j), horizon));
        if (rowDone)
            rowDone();
    }, cancel);
    if (cancel && cancel->load())
        return {};
    std::string csv = summaryHeader() + "\n";
    for (const std::string& r : rows) {
        csv += r;
        csv += '\n';
    }
    return csv;
}


std::vector<Segment> contour(const std::vector<double>& value, std::size_t across, std::size_t up, double level)
{
    std::vector<Segment> out;
    if (across < 2 || up < 2 || value.size() < across * up)
        return out;
    const auto at = [&](std::size_t i, std::size_t j) { return value[j * across + i]; };
    // Where the level crosses the edge from corner a (at p) to corner b (at q).
    const auto cut = [level](double a, double b, double p, double q) { return p + (q - p) * ((level - a) / (b - a)); };
    for (std::size_t j = 0; j + 1 < up; ++j) {
        for (std::size_t i = 0; i + 1 < across; ++i) {
            const double v00 = at(i, j), v10 = at(i + 1, j), v11 = at(i + 1, j + 1), v01 = at(i, j + 1);
            if (std::isnan(v00) || std::isnan(v10) || std::isnan(v11) || std::isnan(v01))
                continue;
            const double x = static_cast<double>(i), y = static_cast<double>(j);
            // The edges the level crosses, in order bottom, right, top, left.
            double px[4], py[4];
            int n = 0;
            const auto edge = [&](double a, double b, double ax, double ay, double bx, double by) {
                if ((a < level) == (b < level))
                    return;
                px[n] = ax == bx ? ax : cut(a, b, ax, bx);
                py[n] = ay == by ? ay : cut(a, b, ay, by);
                ++n;
            };
            edge(v00, v10, x, y, x + 1, y);
            edge(v10, v11, x + 1, y, x + 1, y + 1);
            edge(v01, v11, x, y + 1, x + 1, y + 1);
            edge(v00, v01, x, y, x, y + 1);
            if (n == 2) {
                out.push_back({px[0], py[0], px[1], py[1]});
            } else if (n == 4) {
                // A saddle: split by the centre's value.
                const double centre = (v00 + v10 + v11 + v01) / 4;
                if ((centre < level) == (v00 < level)) {
                    out.push_back({px[0], py[0], px[1], py[1]});
                    out.push_back({px[2], py[2], px[3], py[3]});
                } else {
                    out.push_back({px[0], py[0], px[3], py[3]});
                    out.push_back({px[1], py[1], px[2], py[2]});
                }
            }
        }
    }
    return out;
}

} // namespace analysis
