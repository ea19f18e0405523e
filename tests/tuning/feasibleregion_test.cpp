#include "tuning/feasibleregion.h"

#include "analysis/requirementcheck.h"
#include "tuning/shipverdict.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using analysis::Figure;

/// A made-up ship: it settles with a capture time of 10 x Agility x (1 + log10(MaxSpeed /
/// 100)) seconds, so the region where capture_time <= 25 is known by hand.
analysis::Summary madeUp(const motion::ShipFigures& f)
{
    analysis::Summary s;
    s.figures = f;
    s.settled = true;
    s.captureTime = 10 * f.agility * (1 + std::log10(f.maxSpeed / 100));
    return s;
}

/// Agility 1, 2, 3, 4 across; MaxSpeed 100, 1000, 10000 up (log). Capture times:
///   10000: 30 60 90 120       fail fail fail fail
///    1000: 20 40 60  80  ->   pass fail fail fail
///     100: 10 20 30  40       pass pass fail fail
analysis::Grid handMade()
{
    analysis::Grid g;
    g.request.across = {Figure::Agility, 1, 4, 4, analysis::AxisScale::Linear};
    g.request.up = {Figure::MaxSpeed, 100, 10000, 3, analysis::AxisScale::Log};
    g.acrossValues = {1, 2, 3, 4};
    g.upValues = {100, 1000, 10000};
    for (std::size_t j = 0; j < 3; ++j)
        for (std::size_t i = 0; i < 4; ++i)
            g.cells.push_back(madeUp(g.figuresAt(i, j)));
    g.complete = true;
    return g;
}

ship::Requirements captureWithin25()
{
    ship::Requirements r;
    r.bounds.push_back({ship::Column::CaptureTime, {std::nullopt, 25.0}});
    return r;
}

tuning::Passes passesFor(const ship::Requirements& r)
{
    return [r](const analysis::Summary& s) { return analysis::holds(r, s); };
}

motion::ShipFigures at(double agility, double maxSpeed)
{
    motion::ShipFigures f;
    f.agility = agility;
    f.maxSpeed = maxSpeed;
    return f;
}

bool same(const analysis::Segment& a, const analysis::Segment& b)
{
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

} // namespace

TEST(FeasibleRegion, TheCellsThatPassAndTheirOutlineForAHandMadeMap)
{
    const analysis::Grid g = handMade();
    const std::vector<bool> passing = tuning::passingCells(g, passesFor(captureWithin25()));
    EXPECT_EQ(passing, (std::vector<bool>{true, true, false, false, true, false, false, false, false, false, false, false}));

    // Edges between passing and failing cells or the map's edge, joined along each line.
    const std::vector<analysis::Segment> expected = {
        {-0.5, -0.5, 1.5, -0.5}, // under the bottom row's two
        {0.5, 0.5, 1.5, 0.5},    // over (1, 0)
        {-0.5, 1.5, 0.5, 1.5},   // over (0, 1)
        {-0.5, -0.5, -0.5, 1.5}, // the left edge of both rows
        {0.5, 0.5, 0.5, 1.5},    // right of (0, 1)
        {1.5, -0.5, 1.5, 0.5},   // right of (1, 0)
    };
    const std::vector<analysis::Segment> outline = tuning::regionOutline(passing, 4, 3);
    ASSERT_EQ(outline.size(), expected.size());
    for (const analysis::Segment& s : expected)
        EXPECT_TRUE(std::any_of(outline.begin(), outline.end(), [&](const analysis::Segment& o) { return same(o, s); })) << s.x0 << "," << s.y0 << " " << s.x1 << "," << s.y1;

    struct Case {
        std::size_t i, j;
        bool boundary;
    };
    for (const Case& c : {Case{0, 0, false}, Case{1, 0, true}, Case{0, 1, true}, Case{2, 0, false}, Case{3, 2, false}}) {
        SCOPED_TRACE(testing::Message() << c.i << "," << c.j);
        EXPECT_EQ(tuning::onBoundary(passing, 4, 3, c.i, c.j), c.boundary);
    }
    // Nothing passes: nothing outlined; everything passes: the map's edge.
    EXPECT_TRUE(tuning::regionOutline(std::vector<bool>(12, false), 4, 3).empty());
    EXPECT_EQ(tuning::regionOutline(std::vector<bool>(12, true), 4, 3).size(), 4u);
}

TEST(FeasibleRegion, TheNearestPassingCellGoesByEachAxisOwnScale)
{
    const analysis::Grid g = handMade();
    const std::vector<bool> passing = tuning::passingCells(g, passesFor(captureWithin25()));
    struct Case {
        double agility, maxSpeed;
        std::size_t i, j;
    };
    const Case cases[] = {
        {4, 100, 1, 0},
        {1, 5000, 0, 1},
        // 560 is nearer 1000 than 100 by ratio (log axis), though not by difference.
        {1, 560, 0, 1},
        {1, 150, 0, 0},
        {1.2, 0, 0, 0}, // a log axis cannot place 0: its first value stands for it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.agility << " " << c.maxSpeed);
        const auto cell = tuning::nearestPassingCell(g, passing, at(c.agility, c.maxSpeed));
        ASSERT_TRUE(cell);
        EXPECT_EQ(*cell, (std::pair{c.i, c.j}));
    }
    EXPECT_FALSE(tuning::nearestPassingCell(g, std::vector<bool>(12, false), at(1, 100)));
}

TEST(FeasibleRegion, NearestPassLandsOnAPassingShipAtTheBoundary)
{
    const analysis::Grid g = handMade();
    const ship::Requirements r = captureWithin25();
    const std::vector<bool> passing = tuning::passingCells(g, passesFor(r));
    struct Case {
        const char* what;
        motion::ShipFigures from;
        double agility, maxSpeed;
        bool refined;
    };
    const Case cases[] = {
        // From Agility 3.5 along MaxSpeed 100 the boundary is capture 25: Agility 2.5.
        {"refined to the boundary", at(3.5, 100), 2.5, 100, true},
        // Figures that pass already are the answer.
        {"passes already", at(1.2, 100), 1.2, 100, false},
        // The nearest passing cell (0, 0) is inside the region: its own figures, as nothing
        // off the cells passes here.
        {"inner cell", at(1, 50), 1, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int runs = 0;
        const bool offCellsFail = c.from.maxSpeed < 100;
        const auto found = tuning::nearestPass(g, passing, c.from, passesFor(r), [&](const motion::ShipFigures& f) {
            ++runs;
            analysis::Summary s = madeUp(f);
            if (offCellsFail && f.maxSpeed != 100 && f.maxSpeed != 1000)
                s.captureTime = 1000;
            return s;
        });
        ASSERT_TRUE(found);
        EXPECT_EQ(found->figures.agility, c.agility);
        EXPECT_EQ(found->figures.maxSpeed, c.maxSpeed);
        EXPECT_EQ(found->refined, c.refined);
        EXPECT_TRUE(analysis::holds(r, found->summary));
        EXPECT_LT(runs, 200);
    }
}

TEST(FeasibleRegion, AlongTheLineInEachAxisScale)
{
    analysis::GridRequest map = handMade().request;
    const motion::ShipFigures from = at(1, 100), to = at(3, 10000);
    const motion::ShipFigures half = tuning::alongLine(map, from, to, 0.5);
    EXPECT_DOUBLE_EQ(half.agility, 2);      // linear: halfway by value
    EXPECT_NEAR(half.maxSpeed, 1000, 1e-9);  // log: halfway by ratio
    EXPECT_TRUE(motion::sameBits(tuning::alongLine(map, from, to, 0), from));
    EXPECT_EQ(tuning::alongLine(map, from, to, 1).maxSpeed, 10000);
    EXPECT_DOUBLE_EQ(tuning::axisPosition(map.up, 1000), 0.5);
    EXPECT_TRUE(std::isnan(tuning::axisPosition(map.up, -1)));
}

// A map shaded by Delta alone, and a Delta factor of 2 that doubles every capture time (the
// made-up ship's scales with Delta): of the three cells shaded as passing only (0, 0) passes
// with the factor too. From the failing corner the nearest shaded cell, (1, 0), is struck,
// and the answer is (0, 0) moved along the line to the edge where 2 x Delta still passes.
TEST(FeasibleRegion, NearestPassStrikesACellThatFailsAFactorAndGoesOnRunningNoShipTwice)
{
    const auto scaled = [](const motion::ShipFigures& f) {
        analysis::Summary s = madeUp(f);
        *s.captureTime *= f.delta;
        return s;
    };
    analysis::Grid g = handMade();
    for (analysis::Summary& s : g.cells)
        s = scaled(s.figures);
    ship::Requirements r = captureWithin25();
    r.deltaFactors = {2};
    const std::vector<bool> shaded = tuning::passingCells(g, passesFor(r));
    ASSERT_EQ(std::count(shaded.begin(), shaded.end(), true), 3);

    std::map<tuning::FiguresKey, int> onMap, withFactor;
    std::vector<motion::ShipFigures> ranOnMap;
    const auto counted = [&](std::map<tuning::FiguresKey, int>& runs) {
        return [&runs, &onMap, &ranOnMap, scaled](const motion::ShipFigures& f) {
            ++runs[tuning::figuresKey(f)];
            if (&runs == &onMap)
                ranOnMap.push_back(f);
            return scaled(f);
        };
    };
    const auto found = tuning::nearestPassEveryFactor(g, shaded, at(4, 300), r, counted(onMap), counted(withFactor));
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->refined);
    EXPECT_NEAR(found->figures.agility, 1.25 / (1 + std::log10(found->figures.maxSpeed / 100)), 2e-3);
    EXPECT_TRUE(analysis::holds(r, scaled(analysis::withDeltaFactor(found->figures, 2))));
    for (const auto* runs : {&onMap, &withFactor})
        for (const auto& [key, count] : *runs)
            EXPECT_EQ(count, 1);
    // The struck cell's line towards (4, 300) is not searched: one crossing search a search,
    // from the cell that passes. On that line (Agility 2 to 4, MaxSpeed 100 to 300 by
    // ratio) lies no ship run but (4, 300) itself.
    for (const motion::ShipFigures& f : ranOnMap) {
        SCOPED_TRACE(testing::Message() << f.agility << " " << f.maxSpeed);
        const double t = (f.agility - 2) / 2;
        const bool onStruckLine = t > 0 && t < 1 && std::abs(std::log(f.maxSpeed / 100) / std::log(3) - t) < 1e-9;
        EXPECT_FALSE(onStruckLine);
    }
    EXPECT_LE(onMap.size(), 70u); // 66: the ship at (4, 300), 8 samples and their narrowing, the shortest figures
}
