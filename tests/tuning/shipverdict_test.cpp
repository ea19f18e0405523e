#include "tuning/shipverdict.h"

#include "ship/shipfile.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

/// A settled run whose capture time is 10 x Delta and that never comes inside.
analysis::Summary run(const motion::ShipFigures& f)
{
    analysis::Summary s;
    s.figures = f;
    s.settled = true;
    s.captureTime = 10 * f.delta;
    return s;
}

} // namespace

// Each requirement's row holds only when it holds for every Delta factor; a failing row
// names each failing factor's value and the bound.
TEST(ShipVerdict, RowsHoldForEveryFactorAndNameWhatFails)
{
    struct Case {
        const char* what;
        std::optional<double> maxCapture;
        std::vector<double> factors;
        bool holds;
        std::string failure;
        int runs; ///< Delta factors' runs asked for
    };
    const Case cases[] = {
        {"holds", 20, {}, true, "", 0},
        {"fails at Delta", 5, {}, false, "capture_time = 10, needs capture_time <= 5", 0},
        {"fails with Delta x 2 only", 15, {0.5, 2}, false, "capture_time = 20, needs capture_time <= 15, Delta x 2", 2},
        {"fails with both", 4, {0.5}, false,
         "capture_time = 10, needs capture_time <= 4; capture_time = 5, needs capture_time <= 4, Delta x 0.5", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ship::Requirements r;
        r.bounds.push_back({ship::Column::CaptureTime, {std::nullopt, c.maxCapture}});
        r.inside = false;
        r.deltaFactors = c.factors;
        motion::ShipFigures f;
        f.delta = 1;
        int runs = 0;
        const auto v = tuning::judge(r, f, run(f), [&runs](const motion::ShipFigures& g) {
            ++runs;
            return std::optional(run(g));
        });
        ASSERT_TRUE(v);
        ASSERT_EQ(v->rows.size(), 2u);
        EXPECT_EQ(v->rows[0].requirement, "capture_time <= " + ship::numberText(*c.maxCapture));
        EXPECT_EQ(v->rows[0].holds, c.holds);
        EXPECT_EQ(v->rows[0].failure, c.failure);
        EXPECT_EQ(v->rows[1].requirement, "not inside");
        EXPECT_TRUE(v->rows[1].holds);
        EXPECT_EQ(v->holds, c.holds);
        EXPECT_EQ(runs, c.runs);
    }
}

TEST(ShipVerdict, ACancelledRunGivesNoVerdictAndTheWordsCarryAMark)
{
    ship::Requirements r;
    r.settled = true;
    r.deltaFactors = {2};
    EXPECT_FALSE(tuning::judge(r, {}, run({}), [](const motion::ShipFigures&) { return std::nullopt; }));
    EXPECT_EQ(tuning::verdictWord(true), "\u2713 pass");
    EXPECT_EQ(tuning::verdictWord(false), "\u2717 fail");
}

// The window says an offset in percent, as it shows the offset everywhere: its bounds and
// its failing values, the decimal point moved in the shortest text (no 100 x v rounding);
// other columns as trevalo-trace --check says them.
TEST(ShipVerdict, AnOffsetIsSaidInPercent)
{
    struct Case {
        ship::Bound bound;
        std::string requirement;
    };
    const Case cases[] = {
        {{std::nullopt, 1.5}, "offset <= 150 %"},
        {{0.07, std::nullopt}, "offset >= 7 %"},
        {{0.001, 0.07}, "0.1 % <= offset <= 7 %"},
        {{std::nullopt, 1e308}, "offset <= 1e+310 %"},
        // A side not finite (a session's row not in force) in the words a session keeps it as.
        {{0.5, std::numeric_limits<double>::infinity()}, "50 % <= offset <= inf"},
        {{std::numeric_limits<double>::quiet_NaN(), std::nullopt}, "offset >= nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requirement);
        EXPECT_EQ(tuning::requirementText({ship::Column::Offset, c.bound}), c.requirement);
    }
    EXPECT_EQ(tuning::requirementText({ship::Column::Wobble, {std::nullopt, 0.05}}), "wobble <= 0.05");
    EXPECT_TRUE(tuning::inPercent(ship::Column::Offset));
    EXPECT_FALSE(tuning::inPercent(ship::Column::Wobble));

    ship::Requirements r;
    r.bounds.push_back({ship::Column::Offset, {std::nullopt, 0.01}});
    motion::ShipFigures f;
    f.delta = 1;
    analysis::Summary s = run(f);
    s.offset = 0.07;
    const auto v = tuning::judge(r, f, s, [](const motion::ShipFigures& g) { return std::optional(run(g)); });
    ASSERT_TRUE(v);
    ASSERT_EQ(v->rows.size(), 1u);
    EXPECT_EQ(v->rows[0].requirement, "offset <= 1 %");
    EXPECT_FALSE(v->rows[0].holds);
    EXPECT_EQ(v->rows[0].failure, "offset = 7 %, needs offset <= 1 %");
    EXPECT_EQ(tuning::requirementTexts(r), std::vector<std::string>{"offset <= 1 %"});
}
