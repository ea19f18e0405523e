/*
 * Checks the comparison table that sets ship figures and settled summaries side by side against a
 * chosen baseline column. compare builds one column per subject, with a cell per row; each cell
 * holds the row's value and, when a baseline is given, a Change from compareValue with absolute
 * difference, percentage and a verdict taken from the row's direction. rowRules fixes the rows'
 * order, labels and directions, and rowValue reads a row from the figures or from a summary,
 * leaving settled rows empty when the ship never settled. Hand-made summaries from settled() give
 * known numbers to trace.
 */
#include "tuning/comparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <string_view>
#include <utility>

namespace {

using tuning::Direction;
using tuning::Row;
using tuning::Verdict;

// Builds a settled summary with given laps, capture time, offset and lap radii; period, mean speed
// and closest approach are fixed, so those rows match in every column built here.
analysis::Summary settled(std::uint64_t laps, double capture, double offset, double rMin, double rMax, double rMean)
{
    analysis::Summary s;
    s.settled = true;
    s.laps = laps;
    s.captureTime = capture;
    s.offset = offset;
    analysis::Lap lap;
    lap.rMin = rMin;
    lap.rMax = rMax;
    lap.rMean = rMean;
    lap.period = 12.5;
    lap.speedMean = 3000;
    s.settledLap = lap;
    s.closestApproach = 40;
    return s;
}

TEST(Comparison, ChangesAndColoursOnAHandMadePair)
{
    ship::Figures baseFigures, pinFigures;
    pinFigures.mass = 1.5;
    pinFigures.agility = 0.5;
    const tuning::Subject subjects[] = {
        {"Current", baseFigures, std::nullopt}, // not analysed yet
        {"Baseline", baseFigures, settled(5, 100, -0.2, 900, 1100, 1000)},
        {"Pin 2", pinFigures, settled(4, 150, 0.1, 990, 1010, 1000)},
    };
    // Column 1, the Baseline subject, is the baseline for every column.
    const tuning::Comparison table = tuning::compare(subjects, 1);
    ASSERT_EQ(table.titles, (std::vector<std::string>{"Current", "Baseline", "Pin 2"}));

    const struct {
        Row row;
        double value;
        std::optional<double> absolute, percent;
        Verdict verdict;
    } pin[] = {
        {Row::MaxSpeed, 9870, 0, 0, Verdict::Plain},
        {Row::Mass, 1.5, 1.5 - 1.201179, 100 * (1.5 - 1.201179) / 1.201179, Verdict::Plain},
        {Row::Agility, 0.5, 0.5 - 2.029725, 100 * (0.5 - 2.029725) / 2.029725, Verdict::Plain},
        {Row::LapsUntilSettled, 4, -1, -20, Verdict::Better},
        {Row::CaptureTime, 150, 50, 50, Verdict::Worse},
        {Row::AbsOffset, 0.1, 0.1 - 0.2, 100 * (0.1 - 0.2) / 0.2, Verdict::Better},
        {Row::Wobble, 0.02, 0.02 - 0.2, 100 * (0.02 - 0.2) / 0.2, Verdict::Better},
        {Row::Period, 12.5, 0, 0, Verdict::Plain},
        {Row::MeanDistance, 1000, 0, 0, Verdict::Plain},
        {Row::ClosestApproach, 40, 0, 0, Verdict::Plain},
    };
    for (const auto& c : pin) {
        SCOPED_TRACE(static_cast<int>(c.row));
        const tuning::Cell& cell = table.cells[2][static_cast<std::size_t>(c.row)];
        ASSERT_TRUE(cell.value);
        EXPECT_DOUBLE_EQ(*cell.value, c.value);
        ASSERT_TRUE(cell.change);
        ASSERT_TRUE(cell.change->absolute);
        EXPECT_DOUBLE_EQ(*cell.change->absolute, *c.absolute);
        ASSERT_TRUE(cell.change->percent);
        EXPECT_DOUBLE_EQ(*cell.change->percent, *c.percent);
        EXPECT_EQ(cell.change->verdict, c.verdict);
    }
    // The baseline's own column has no change; the current one, not analysed, has its
    // typed figures and no settled figures.
    for (const tuning::Cell& cell : table.cells[1])
        EXPECT_FALSE(cell.change);
    const tuning::Cell& mass = table.cells[0][static_cast<std::size_t>(Row::Mass)];
    // The current column has the baseline's figures, so its mass changes by zero with a plain
    // verdict.
    EXPECT_EQ(mass.change->verdict, Verdict::Plain);
    EXPECT_EQ(*mass.change->absolute, 0);
    const tuning::Cell& capture = table.cells[0][static_cast<std::size_t>(Row::CaptureTime)];
    // With no summary the capture time has no value, so its change has no size and stays plain.
    EXPECT_FALSE(capture.value);
    EXPECT_FALSE(capture.change->absolute);
    EXPECT_EQ(capture.change->verdict, Verdict::Plain);
}

TEST(Comparison, EachValueAgainstTheBaseline)
{
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        Direction direction;
        std::optional<double> value, baseline;
        std::optional<double> absolute, percent;
        Verdict verdict;
    } cases[] = {
        {Direction::LowerIsBetter, 1, 2, -1, -50, Verdict::Better},
        {Direction::LowerIsBetter, 3, 2, 1, 50, Verdict::Worse},
        {Direction::LowerIsBetter, 2, 2, 0, 0, Verdict::Same},
        {Direction::LowerIsBetter, -3, -2, -1, -50, Verdict::Better}, // percent of |baseline|
        {Direction::LowerIsBetter, 1, 0, 1, std::nullopt, Verdict::Worse},
        {Direction::LowerIsBetter, std::nullopt, 2, std::nullopt, std::nullopt, Verdict::Plain},
        {Direction::LowerIsBetter, 2, std::nullopt, std::nullopt, std::nullopt, Verdict::Plain},
        {Direction::Plain, 1, 2, -1, -50, Verdict::Plain},
        // Infinities: a change without a size or percentage is left out, never "nan".
        {Direction::LowerIsBetter, 1, inf, -inf, std::nullopt, Verdict::Better},
        {Direction::LowerIsBetter, inf, 1, inf, std::nullopt, Verdict::Worse},
        {Direction::LowerIsBetter, inf, inf, std::nullopt, std::nullopt, Verdict::Same},
    };
    for (const auto& c : cases) {
        const tuning::Change ch = tuning::compareValue(c.direction, c.value, c.baseline);
        EXPECT_EQ(ch.absolute, c.absolute);
        EXPECT_EQ(ch.percent, c.percent);
        EXPECT_EQ(ch.verdict, c.verdict);
    }
    // A NaN value gets no better or worse verdict.
    EXPECT_EQ(tuning::compareValue(Direction::LowerIsBetter, nan, 1).verdict, Verdict::Plain);
}

TEST(Comparison, RowsAreTheFiguresInTheDialogsOrderThenTheSettledFigures)
{
    const struct {
        Row row;
        std::string_view label;
        Direction direction;
        bool percent = false;
    } expected[] = {
        {Row::MaxSpeed, "MaxSpeed", Direction::Plain},
        {Row::BaseOrbit, "BaseOrbit", Direction::Plain},
        {Row::Mass, "Mass", Direction::Plain},
        {Row::Agility, "Agility", Direction::Plain},
        {Row::Delta, "Delta", Direction::Plain},
        {Row::LapsUntilSettled, "Laps until settled", Direction::LowerIsBetter},
        {Row::CaptureTime, "Capture time", Direction::LowerIsBetter},
        {Row::AbsOffset, "|Offset| from BaseOrbit (%)", Direction::LowerIsBetter, true},
        {Row::Wobble, "Wobble (r_max - r_min) / r_mean", Direction::LowerIsBetter},
        {Row::Period, "Period", Direction::Plain},
        {Row::MeanDistance, "Mean distance", Direction::Plain},
        {Row::MeanSpeed, "Mean speed", Direction::Plain},
        {Row::ClosestApproach, "Closest approach", Direction::Plain},
    };
    const auto rules = tuning::rowRules();
    ASSERT_EQ(rules.size(), std::size(expected));
    for (std::size_t k = 0; k < rules.size(); ++k) {
        SCOPED_TRACE(expected[k].label);
        EXPECT_EQ(rules[k].row, expected[k].row);
        EXPECT_EQ(rules[k].label, expected[k].label);
        EXPECT_EQ(rules[k].direction, expected[k].direction);
        // Of all rows only the offset row is shown as a percentage.
        EXPECT_EQ(rules[k].percent, expected[k].percent);
    }

    // Each figure's row shows that figure, whatever the others hold; no summary is needed.
    ship::Figures f;
    f.maxSpeed = 11;
    f.baseOrbit = 22;
    f.mass = 33;
    f.agility = 44;
    // timeFactor and refresh are set but have no row, so they must not appear in any figure's row.
    f.timeFactor = 55;
    f.delta = 66;
    f.refresh = 77;
    const std::pair<Row, double> figures[] = {
        {Row::MaxSpeed, 11}, {Row::BaseOrbit, 22}, {Row::Mass, 33}, {Row::Agility, 44}, {Row::Delta, 66}};
    for (const auto& [row, value] : figures)
        EXPECT_EQ(tuning::rowValue(row, f, std::nullopt), value) << static_cast<int>(row);
}

TEST(Comparison, UndefinedSettledFiguresStayEmpty)
{
    // A summary left unsettled, with laps and a closest approach but no settled lap.
    analysis::Summary unsettled;
    unsettled.laps = 7;
    unsettled.closestApproach = 12;
    ship::Figures f;
    // Rows defined by settling stay empty when the ship never settled.
    EXPECT_FALSE(tuning::rowValue(Row::LapsUntilSettled, f, unsettled));
    EXPECT_FALSE(tuning::rowValue(Row::Wobble, f, unsettled));
    EXPECT_FALSE(tuning::rowValue(Row::AbsOffset, f, unsettled));
    // Closest approach does not depend on settling, so it is still given.
    EXPECT_EQ(tuning::rowValue(Row::ClosestApproach, f, unsettled), 12.0);
    // A default-built figures object shows a delta of 1.
    EXPECT_EQ(tuning::rowValue(Row::Delta, f, std::nullopt), 1.0);
    // Without a baseline a table has values only.
    const tuning::Subject one[] = {{"Current", f, unsettled}};
    // An empty baseline index means no column gets a change.
    const tuning::Comparison alone = tuning::compare(one, std::nullopt);
    for (const tuning::Cell& cell : alone.cells[0])
        EXPECT_FALSE(cell.change);
    // There is one rule for each row, RowCount in all.
    EXPECT_EQ(tuning::rowRules().size(), static_cast<std::size_t>(tuning::RowCount));
}

} // namespace
