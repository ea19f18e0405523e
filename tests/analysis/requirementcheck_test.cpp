#include "analysis/requirementcheck.h"

#include "analysis/csv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

// Verdicts from hand-made summaries: each column's value, each kind of bound at and past
// its edges, the flags, and a run per Delta factor.

namespace {

using ship::Column;

/// A settled run's summary with round figures.
analysis::Summary settledSummary()
{
    analysis::Summary s;
    s.figures.delta = 0.02;
    s.frames = 5000;
    s.laps = 7;
    s.settled = true;
    analysis::Lap lap;
    lap.period = 12.5;
    lap.rMin = 90;
    lap.rMean = 100;
    lap.rMax = 115;
    lap.speedMin = 3;
    lap.speedMean = 4;
    lap.speedMax = 5;
    s.settledLap = lap;
    s.captureTime = 18;
    s.offset = -0.25;
    s.closestApproach = 2;
    s.inside = true;
    return s;
}

} // namespace

TEST(RequirementCheck, EachColumnHasItsSummaryValue)
{
    const analysis::Summary s = settledSummary();
    const struct {
        Column column;
        std::optional<double> value;
    } cases[] = {
        {Column::MaxSpeed, s.figures.maxSpeed}, {Column::Delta, 0.02},    {Column::Frames, 5000.0},
        {Column::Laps, 7.0},                    {Column::CaptureTime, 18.0}, {Column::Period, 12.5},
        {Column::RMin, 90.0},                   {Column::RMean, 100.0},   {Column::RMax, 115.0},
        {Column::Offset, -0.25},                {Column::ClosestApproach, 2.0}, {Column::SpeedMin, 3.0},
        {Column::SpeedMean, 4.0},               {Column::SpeedMax, 5.0},  {Column::Wobble, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ship::columnName(c.column));
        EXPECT_EQ(analysis::columnValue(s, c.column), c.value);
    }

    // A run that did not settle has no lap figures, no capture time and no wobble; a figure
    // that is not finite is none too, as the CSV leaves its field empty.
    analysis::Summary unsettled;
    unsettled.closestApproach = std::numeric_limits<double>::infinity();
    for (const Column c : {Column::CaptureTime, Column::Period, Column::RMin, Column::SpeedMax, Column::Wobble,
                           Column::Offset, Column::ClosestApproach})
        EXPECT_FALSE(analysis::columnValue(unsettled, c)) << ship::columnName(c);
    analysis::Summary flat = settledSummary();
    flat.settledLap->rMean = 0;
    EXPECT_FALSE(analysis::columnValue(flat, Column::Wobble));
}

TEST(RequirementCheck, BoundsAreInclusiveAndNoneMeetsOnlyAnOpenBound)
{
    const double nan = std::nan("");
    const struct {
        std::optional<double> value;
        ship::Bound bound;
        bool meets;
    } cases[] = {
        {20.0, {{}, 20.0}, true},      {20.000000000000004, {{}, 20.0}, false}, {5.0, {5.0, {}}, true},
        {4.999, {5.0, {}}, false},     {1.0, {1.0, 1.0}, true},                 {0.0, {-0.0, 0.0}, true},
        {3.0, {1.0, 2.0}, false},      {0.5, {1.0, 2.0}, false},                {std::nullopt, {{}, 20.0}, false},
        {std::nullopt, {}, true},      {nan, {{}, 20.0}, false},                {7.0, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? std::to_string(*c.value) : "none");
        EXPECT_EQ(analysis::meets(c.value, c.bound), c.meets);
    }
}

TEST(RequirementCheck, VerdictsForEachRunInOrderWithTheirTexts)
{
    const analysis::Summary asIs = settledSummary();
    analysis::Summary doubled; // Delta x 2: not settled, never inside
    doubled.figures.delta = 0.04;
    ship::Requirements r;
    r.bounds = {{Column::CaptureTime, {{}, 20.0}}, {Column::Wobble, {0.1, 0.3}}};
    r.settled = true;
    r.inside = false;
    r.deltaFactors = {2};
    const analysis::FactorSummary runs[] = {{1, &asIs}, {2, &doubled}};
    const std::vector<analysis::Verdict> v = analysis::check(r, runs);
    ASSERT_EQ(v.size(), 8u);
    const struct {
        const char* column;
        const char* requirement;
        const char* value;
        double factor;
        bool holds;
    } wanted[] = {
        {"capture_time", "capture_time <= 20", "18", 1, true},
        {"wobble", "0.1 <= wobble <= 0.3", "0.25", 1, true},
        {"settled", "settled", "yes", 1, true},
        {"inside", "not inside", "yes", 1, false},
        {"capture_time", "capture_time <= 20", "none", 2, false},
        {"wobble", "0.1 <= wobble <= 0.3", "none", 2, false},
        {"settled", "settled", "no", 2, false},
        {"inside", "not inside", "no", 2, true},
    };
    for (std::size_t i = 0; i < v.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].columnText(), wanted[i].column);
        EXPECT_EQ(v[i].requirementText(), wanted[i].requirement);
        EXPECT_EQ(v[i].valueText(), wanted[i].value);
        EXPECT_EQ(v[i].factor, wanted[i].factor);
        EXPECT_EQ(v[i].holds, wanted[i].holds);
    }
    EXPECT_FALSE(analysis::allHold(v));
    EXPECT_FALSE(analysis::holds(r, asIs));
    EXPECT_TRUE(analysis::allHold(std::span(v.data(), 3)));

    // The map's one-summary check: the factors are left aside, and holds() agrees with it.
    r.inside.reset();
    EXPECT_EQ(analysis::check(r, asIs).size(), 3u);
    EXPECT_TRUE(analysis::allHold(analysis::check(r, asIs)));
    EXPECT_TRUE(analysis::holds(r, asIs));
    EXPECT_FALSE(analysis::holds(r, doubled));
    EXPECT_TRUE(analysis::holds(ship::Requirements{}, doubled));
}

TEST(RequirementCheck, TheDeltaFactorMultipliesDeltaAlone)
{
    motion::ShipFigures f;
    f.delta = 0.1;
    const motion::ShipFigures half = analysis::withDeltaFactor(f, 0.5), same = analysis::withDeltaFactor(f, 1);
    EXPECT_EQ(half.delta, 0.05);
    EXPECT_EQ(half.mass, f.mass);
    EXPECT_EQ(half.maxSpeed, f.maxSpeed);
    EXPECT_EQ(same.delta, 0.1);
    EXPECT_EQ(analysis::withDeltaFactor(f, 3).delta, 0.1 * 3);
}

TEST(RequirementCheck, TheColumnsAreTheSummaryHeadersNumbersAndTheWobble)
{
    // The flags settled and inside are the 0/1 columns; every other header column is a
    // column a requirement may name, in the same order.
    std::vector<std::string> header;
    const std::string text = analysis::summaryHeader();
    for (std::size_t from = 0, comma; from <= text.size(); from = comma + 1) {
        comma = std::min(text.find(',', from), text.size());
        const std::string name = text.substr(from, comma - from);
        if (name != "settled" && name != "inside")
            header.push_back(name);
    }
    header.push_back("wobble");
    EXPECT_EQ(header, std::vector<std::string>(ship::ColumnNames.begin(), ship::ColumnNames.end()));
}
