#include "analysis/grid.h"
#include "analysis/csv.h"
#include "tests/support/gridtrace.h"
#include "tests/support/tracesummary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using analysis::Axis;
using analysis::AxisScale;
using analysis::Figure;

namespace {

Axis axis(Figure f, double from, double to, std::size_t count, AxisScale scale = AxisScale::Linear)
{
    Axis a;
    a.figure = f;
    a.from = from;
    a.to = to;
    a.count = count;
    a.scale = scale;
    return a;
}

} // namespace

TEST(AxisValues, LinearAsRangesAndLogByConstantRatios)
{
    struct Case {
        Axis axis;
        std::vector<double> values;
    };
    const Case cases[] = {
        {axis(Figure::Agility, 1, 2, 5), {1, 1.25, 1.5, 1.75, 2}},
        {axis(Figure::Agility, 0.1, 0.3, 3), {0.1, analysis::sampleAt(0.1, 0.3, 1, 3), 0.3}},
        {axis(Figure::MaxSpeed, 1, 16, 5, AxisScale::Log), {1, 2, 4, 8, 16}},
        {axis(Figure::MaxSpeed, 0.25, 4, 3, AxisScale::Log), {0.25, 1, 4}},
        {axis(Figure::Delta, 1e-3, 1e3, 7, AxisScale::Log), {1e-3, 1e-2, 1e-1, 1, 10, 100, 1e3}},
    };
    for (const Case& c : cases) {
        const std::vector<double> v = analysis::axisValues(c.axis);
        ASSERT_EQ(v.size(), c.values.size());
        for (std::size_t i = 0; i < v.size(); ++i)
            EXPECT_EQ(v[i], c.values[i]) << i << " of " << c.axis.from << ".." << c.axis.to;
    }
    // A log axis's values rise, by ratios equal to within rounding.
    const std::vector<double> v = analysis::axisValues(axis(Figure::Agility, 0.125, 8, 256, AxisScale::Log));
    for (std::size_t i = 1; i + 1 < v.size(); ++i) {
        EXPECT_LT(v[i - 1], v[i]);
        EXPECT_NEAR(v[i] / v[i - 1], v[i + 1] / v[i], 1e-14);
    }
}

TEST(AxisValues, BadAxesAreNamed)
{
    const Axis bad[] = {
        axis(Figure::Agility, 1, 2, 1),
        axis(Figure::Agility, 1, 2, analysis::MaxAxisValues + 1),
        axis(Figure::Agility, 2, 2, 4),
        axis(Figure::Agility, 3, 2, 4),
        axis(Figure::Agility, NAN, 2, 4),
        axis(Figure::Agility, 1, INFINITY, 4),
        axis(Figure::Agility, 0, 2, 4, AxisScale::Log),
        axis(Figure::Agility, -1, 2, 4, AxisScale::Log),
        axis(Figure::Mass, -1e308, 1e308, 4), // both ends finite, the width not
    };
    for (const Axis& a : bad)
        EXPECT_FALSE(analysis::axisError(a).empty()) << a.from << ".." << a.to << " x" << a.count;
    EXPECT_TRUE(analysis::axisError(axis(Figure::Agility, -1, 2, 4)).empty());
    EXPECT_TRUE(analysis::axisError(axis(Figure::Agility, 0.5, 2, 256, AxisScale::Log)).empty());
}

TEST(ComputeGrid, EachCellIsTheSummaryOfItsFiguresWhateverTheJobs)
{
    analysis::GridRequest r;
    r.across = axis(Figure::Agility, 0.2, 2, 4, AxisScale::Log);
    r.up = axis(Figure::MaxSpeed, 1000, 8000, 3);
    r.horizon.cap = 20'000;
    std::atomic<std::uint64_t> done{0};
    const analysis::Grid one = analysis::computeGrid(r, 1);
    const analysis::Grid three = analysis::computeGrid(r, 3, nullptr, [&] { ++done; });
    EXPECT_TRUE(one.complete);
    EXPECT_EQ(done.load(), 12u);
    ASSERT_EQ(one.cells.size(), 12u);
    for (std::size_t j = 0; j < 3; ++j)
        for (std::size_t i = 0; i < 4; ++i) {
            const motion::ShipFigures f = one.figuresAt(i, j);
            EXPECT_EQ(f.agility, one.acrossValues[i]);
            EXPECT_EQ(f.maxSpeed, one.upValues[j]);
            EXPECT_EQ(f.mass, r.figures.mass);
            const std::string row = analysis::summaryRow(analysis::analyse(f, r.horizon));
            EXPECT_EQ(analysis::summaryRow(one.at(i, j)), row);
            EXPECT_EQ(analysis::summaryRow(three.at(i, j)), row);
        }
}

// What fails on any of the computing threads reaches the caller, whichever thread met it
// (left in a thread of its own it would end the program).
TEST(ComputeGrid, AFailureOnAnyThreadReachesTheCaller)
{
    analysis::GridRequest r;
    r.across = axis(Figure::Agility, 0.2, 2, 8);
    r.up = axis(Figure::MaxSpeed, 1000, 8000, 8);
    for (const unsigned jobs : {1u, 3u}) {
        std::atomic<int> cells{0};
        EXPECT_THROW(analysis::computeGrid(r, jobs, nullptr,
                                           [&] {
                                               if (++cells == 5)
                                                   throw std::bad_alloc();
                                           }),
                     std::bad_alloc);
        if (jobs == 1) {
            EXPECT_EQ(cells.load(), 5); // nothing after the failure
        }
    }
}

TEST(ComputeGrid, ACancelledGridIsNotComplete)
{
    analysis::GridRequest r;
    r.across = axis(Figure::Agility, 0.2, 2, 8);
    r.up = axis(Figure::MaxSpeed, 1000, 8000, 8);
    const std::atomic<bool> cancel{true};
    std::atomic<std::uint64_t> done{0};
    const analysis::Grid g = analysis::computeGrid(r, 2, &cancel, [&] { ++done; });
    EXPECT_FALSE(g.complete);
    EXPECT_EQ(done.load(), 0u);
}

// The CSV is what trevalo-trace --summary prints for the axes' values as lists, whichever
// axis holds the faster-varying figure, with cells not settled within the map's cap run on
// as trace runs them.
TEST(GridSummaryCsv, IsTraceSummaryOfTheSameLists)
{
    struct Case {
        Axis across, up;
        std::uint64_t cap;
        std::optional<std::uint64_t> traceFrames;
        const char* horizonOption;
    };
    const Case cases[] = {
        {axis(Figure::Agility, 0.5, 8, 3, AxisScale::Log), axis(Figure::MaxSpeed, 1000, 16000, 4, AxisScale::Log),
         20'000, std::nullopt, ""},
        {axis(Figure::MaxSpeed, 1000, 16000, 3), axis(Figure::Agility, 0.5, 8, 2), 20'000, std::nullopt, ""},
        // A cap so low that no cell settles: every row is computed again.
        {axis(Figure::Delta, 0.1, 1, 2), axis(Figure::Mass, 0.5, 2, 3), 200, std::nullopt, ""},
        {axis(Figure::Agility, 0.5, 8, 2), axis(Figure::BaseOrbit, 100, 300, 2), 20'000, 3000, " --frames 3000"},
    };
    for (const Case& c : cases) {
        analysis::GridRequest r;
        r.across = c.across;
        r.up = c.up;
        r.horizon.cap = c.cap;
        const analysis::Grid g = analysis::computeGrid(r, 2);
        analysis::Horizon traceHorizon;
        traceHorizon.frames = c.traceFrames;
        const std::string command = testsupport::gridTraceCommand(g, traceHorizon);
        EXPECT_TRUE(command.ends_with(std::string(c.horizonOption)) || !*c.horizonOption) << command;
        EXPECT_EQ(analysis::gridSummaryCsv(g, traceHorizon, 2), testsupport::traceSummary(command)) << command;
        if (c.cap == 200) {
            for (const analysis::Summary& s : g.cells)
                EXPECT_FALSE(s.settled);
        }
    }
}

// The save's progress counts rows, reused or computed, and a cancel stops it with nothing.
TEST(GridSummaryCsv, CountsEveryRowAndStopsWhenCancelled)
{
    analysis::GridRequest r;
    r.across = axis(Figure::Agility, 0.5, 2, 3);
    r.up = axis(Figure::BaseOrbit, 0, 400, 3); // BaseOrbit 0 never settles: its row runs on
    r.horizon.cap = 2000;
    const analysis::Grid g = analysis::computeGrid(r, 2);
    std::atomic<int> rows{0};
    const std::string csv = analysis::gridSummaryCsv(g, analysis::Horizon{}, 2, nullptr, [&rows] { ++rows; });
    EXPECT_EQ(rows.load(), 9);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 10);

    // Cancelled from the second row on (as a Cancel button would, from another thread).
    std::atomic<bool> cancel{false};
    rows = 0;
    const std::string none = analysis::gridSummaryCsv(g, analysis::Horizon{}, 1, &cancel, [&] {
        if (++rows == 2)
            cancel = true;
    });
    EXPECT_EQ(none, "");
    EXPECT_EQ(rows.load(), 2);
}

TEST(Contour, MarchingSquaresCrossWhereTheLevelLies)
{
    // v = i + 10 j on 3 x 2: level 1.5 crosses the bottom row between i = 1 and 2; level 5
    // crosses every column half way up.
    std::vector<double> v;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            v.push_back(i + 10.0 * j);
    const auto at5 = analysis::contour(v, 3, 2, 5);
    ASSERT_EQ(at5.size(), 2u);
    for (const auto& s : at5) {
        EXPECT_DOUBLE_EQ(std::min(s.y0, s.y1), (5 - std::max(s.x0, s.x1)) / 10);
    }
    const auto at11 = analysis::contour(v, 3, 2, 11.5);
    ASSERT_EQ(at11.size(), 1u);
    EXPECT_DOUBLE_EQ(std::max(at11[0].y0, at11[0].y1), 1);
    // An undefined corner draws nothing in its squares.
    v[1] = NAN;
    EXPECT_TRUE(analysis::contour(v, 3, 2, 5).empty());
}
