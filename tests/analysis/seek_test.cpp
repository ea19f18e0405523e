#include "analysis/seek.h"
#include "analysis/csv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

using analysis::AnswerKind;
using analysis::Crossing;
using analysis::CrossingSearch;
using analysis::findCrossings;

namespace {

/// The answer's two doubles are neighbours (or one value on a hit) and their outcomes lie
/// on both sides of the target or equal it.
void expectBrackets(const Crossing& c, double target)
{
    if (c.outcome == target) {
        EXPECT_EQ(c.other, c.value);
        return;
    }
    EXPECT_EQ(std::nextafter(c.value, c.other), c.other) << c.value << " " << c.other;
    EXPECT_TRUE((c.outcome < target && target < c.otherOutcome) || (c.otherOutcome < target && target < c.outcome))
        << c.outcome << " " << c.otherOutcome;
    EXPECT_LE(std::abs(c.outcome - target), std::abs(c.otherOutcome - target));
}

} // namespace

TEST(FindCrossings, ContinuousOutcomesGiveRootsInOrder)
{
    const auto f = [](double x) -> std::optional<double> { return std::sin(x); };
    const CrossingSearch s = findCrossings(f, 0.5, 10, 64, 0);
    ASSERT_EQ(s.crossings.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const Crossing& c = s.crossings[static_cast<std::size_t>(k)];
        EXPECT_EQ(c.kind, AnswerKind::Root);
        EXPECT_NEAR(c.value, (k + 1) * 3.141592653589793, 1e-14);
        expectBrackets(c, 0);
    }
    EXPECT_EQ(s.split, 0u);
}

TEST(FindCrossings, AJumpOverTheTargetIsAStepAtNeighbouringDoubles)
{
    // A jump at an arbitrary point, with a slope on either side, as capture time jumps when
    // a lap more is needed to settle.
    const double at = 0.3141;
    const auto f = [&](double x) -> std::optional<double> { return x < at ? 10 + x : 20 + x; };
    const CrossingSearch s = findCrossings(f, 0, 1, 64, 15);
    ASSERT_EQ(s.crossings.size(), 1u);
    const Crossing& c = s.crossings[0];
    EXPECT_EQ(c.kind, AnswerKind::Step);
    expectBrackets(c, 15);
    EXPECT_EQ(std::max(c.value, c.other), at);

    // A jump the size of the rounding of a continuous outcome is still a root.
    const auto g = [](double x) -> std::optional<double> { return x < 0.5 ? x : x + 1e-9; };
    const CrossingSearch t = findCrossings(g, 0, 1, 64, 0.5);
    ASSERT_EQ(t.crossings.size(), 1u);
    EXPECT_EQ(t.crossings[0].kind, AnswerKind::Root);
}

TEST(FindCrossings, UndefinedOutcomesSplitBrackets)
{
    // Undefined in (0.45, 0.55): samples 0.4 (below the target) and 0.6 (above) are only
    // neighbours across an undefined sample at 0.5, so they bracket nothing.
    const auto gap = [](double x) -> std::optional<double> {
        if (x > 0.45 && x < 0.55)
            return std::nullopt;
        return x - 0.5;
    };
    const CrossingSearch s = findCrossings(gap, 0, 1, 11, 0);
    EXPECT_TRUE(s.crossings.empty());
    EXPECT_EQ(s.split, 0u);
    ASSERT_TRUE(s.nearestOutcome);
    EXPECT_EQ(*s.nearestValue, 0.4); // the first of the two nearest
    EXPECT_NEAR(*s.nearestOutcome, -0.1, 1e-15);

    // With samples 0.4 and 0.6 neighbours, refining meets the gap and drops the bracket.
    const CrossingSearch t = findCrossings(gap, 0, 1, 6, 0);
    EXPECT_TRUE(t.crossings.empty());
    EXPECT_EQ(t.split, 1u);

    // A crossing beside an undefined region is still found.
    const auto beside = [](double x) -> std::optional<double> {
        if (x > 0.7)
            return std::nullopt;
        return x - 0.25;
    };
    const CrossingSearch u = findCrossings(beside, 0, 1, 64, 0);
    ASSERT_EQ(u.crossings.size(), 1u);
    EXPECT_EQ(u.crossings[0].value, 0.25);

    const auto never = [](double) -> std::optional<double> { return std::nullopt; };
    const CrossingSearch v = findCrossings(never, 0, 1, 8, 0);
    EXPECT_TRUE(v.crossings.empty());
    EXPECT_FALSE(v.nearestOutcome);
}

TEST(FindCrossings, EachExactHitIsOneAnswer)
{
    struct Case {
        const char* what;
        std::function<std::optional<double>(double)> f;
        double start;
        std::uint64_t samples;
        double target;
        std::vector<double> values; ///< none: one answer in [0.5, 0.75)
    };
    const std::vector<Case> cases = {
        {"a sample on the target", [](double x) -> std::optional<double> { return x - 0.5; }, 0, 3, 0, {0.5}},
        {"a plateau of samples on the target",
         [](double x) -> std::optional<double> { return std::max(0.0, x - 0.5); }, 0, 9, 0,
         {0, 0.125, 0.25, 0.375, 0.5}},
        {"a plateau met while refining",
         [](double x) -> std::optional<double> { return std::floor(4 * x) / 4; }, 0, 2, 0.5, {}},
        {"the target at both ends and between",
         [](double x) -> std::optional<double> { return (x - 1) * x * (x + 1); }, -1, 3, 0, {-1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CrossingSearch s = findCrossings(c.f, c.start, 1, c.samples, c.target);
        for (const Crossing& x : s.crossings) {
            EXPECT_EQ(x.kind, AnswerKind::Root);
            EXPECT_EQ(x.outcome, c.target);
            expectBrackets(x, c.target);
        }
        if (c.values.empty()) {
            ASSERT_EQ(s.crossings.size(), 1u);
            EXPECT_GE(s.crossings[0].value, 0.5);
            EXPECT_LT(s.crossings[0].value, 0.75);
        } else {
            std::vector<double> values;
            for (const Crossing& x : s.crossings)
                values.push_back(x.value);
            EXPECT_EQ(values, c.values);
        }
    }
}

TEST(FindCrossings, InfiniteAndNaNOutcomesNeverBreakTheSearch)
{
    const double inf = std::numeric_limits<double>::infinity();
    // NaN counts as undefined: it splits the range and is never the nearest.
    const auto withNaN = [](double x) -> std::optional<double> { return x < 0.5 ? std::nan("") : x; };
    const CrossingSearch s = findCrossings(withNaN, 0, 1, 11, 0.75);
    ASSERT_EQ(s.crossings.size(), 1u);
    EXPECT_EQ(s.crossings[0].value, 0.75);
    EXPECT_EQ(*s.nearestValue, analysis::sampleAt(0, 1, 7, 11));
    const CrossingSearch t = findCrossings(withNaN, 0, 1, 11, -5);
    EXPECT_TRUE(t.crossings.empty());
    EXPECT_EQ(*t.nearestOutcome, 0.5);

    // From minus infinity to a number: an answer at the jump, or the bracket dropped.
    const auto fromInfinity = [&](double x) -> std::optional<double> { return x < 0.3 ? -inf : x; };
    const CrossingSearch u = findCrossings(fromInfinity, 0, 1, 11, 0.1);
    EXPECT_EQ(u.crossings.size() + u.split, 1u);
    for (const Crossing& c : u.crossings) {
        EXPECT_EQ(c.kind, AnswerKind::Step);
        expectBrackets(c, 0.1);
    }
}

TEST(FindCrossings, SamplesAreTheRangesOwnValues)
{
    std::vector<double> seen;
    std::mutex m;
    const auto record = [&](double x) -> std::optional<double> {
        std::lock_guard lock(m);
        seen.push_back(x);
        return 1.0;
    };
    findCrossings(record, 0.1, 6, 4, 0);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<double>{0.1, 0.1 + 1 * ((6 - 0.1) / 3), 0.1 + 2 * ((6 - 0.1) / 3), 6}));

    // Closer than the step's precision, values coincide and are sampled once.
    seen.clear();
    const double one = 1, next = std::nextafter(1.0, 2.0);
    findCrossings(record, one, next, 64, 0);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<double>{one, next}));
}

TEST(FindCrossings, TheSameOnAnyNumberOfThreads)
{
    const auto f = [](double x) -> std::optional<double> {
        if (std::fmod(x, 1.0) > 0.9)
            return std::nullopt;
        return std::sin(3 * x) + (x > 4.2 ? 0.5 : 0);
    };
    const CrossingSearch one = findCrossings(f, 0, 10, 200, 0.1, 1);
    const CrossingSearch four = findCrossings(f, 0, 10, 200, 0.1, 4);
    ASSERT_EQ(one.crossings.size(), four.crossings.size());
    EXPECT_GT(one.crossings.size(), 3u);
    for (std::size_t k = 0; k < one.crossings.size(); ++k) {
        EXPECT_EQ(one.crossings[k].value, four.crossings[k].value);
        EXPECT_EQ(one.crossings[k].kind, four.crossings[k].kind);
    }
    EXPECT_EQ(one.evaluations, four.evaluations);
}

TEST(FindCrossings, StopsWhenCancelled)
{
    std::atomic<bool> cancel{false};
    std::atomic<int> calls{0};
    const auto f = [&](double x) -> std::optional<double> {
        if (++calls == 10)
            cancel = true;
        return x - 0.5;
    };
    const CrossingSearch s = findCrossings(f, 0, 1, 64, 0.123, 2, &cancel);
    EXPECT_TRUE(s.cancelled);
    EXPECT_TRUE(s.crossings.empty());
    EXPECT_LT(calls.load(), 64);
}

TEST(SeekRange, RejectsWhatCannotBeSampled)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double start, stop;
        std::uint64_t samples;
        bool good;
    };
    const Case cases[] = {
        {0.1, 6, 64, true},          {0.1, 6, 2, true},     {-1e308, 1e308, 64, false}, {1, 1, 64, false},
        {6, 0.1, 64, false},         {0, inf, 64, false},   {std::nan(""), 1, 64, false}, {0, 1, 1, false},
        {0, 1, 0, false},            {0, 1, 1'000'001, false}, {0, 1, 1'000'000, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(analysis::seekRangeError(c.start, c.stop, c.samples).empty(), c.good)
            << c.start << ":" << c.stop << " x" << c.samples;
}

TEST(SeekNames, AreTheSummaryColumns)
{
    const std::string header = analysis::summaryHeader() + ",";
    for (int k = 0; k < 5; ++k) {
        const auto f = static_cast<analysis::Figure>(k);
        EXPECT_EQ(analysis::figureNamed(analysis::nameOf(f)), f);
        EXPECT_NE(header.find(std::string(analysis::nameOf(f)) + ","), std::string::npos);
    }
    for (int k = 0; k < 10; ++k) {
        const auto o = static_cast<analysis::Outcome>(k);
        EXPECT_EQ(analysis::outcomeNamed(analysis::nameOf(o)), o);
        EXPECT_NE(header.find(std::string(analysis::nameOf(o)) + ","), std::string::npos);
    }
    for (const char* bad : {"", "Agility", "frames", "laps", "settled", "inside", "offset,"}) {
        EXPECT_FALSE(analysis::figureNamed(bad)) << bad;
        EXPECT_FALSE(analysis::outcomeNamed(bad)) << bad;
    }
}

TEST(SeekNames, OutcomesReadTheSummarysColumns)
{
    // Each outcome is the column of the same name in the summary's row.
    const analysis::Summary s = analysis::analyse({});
    const std::string header = analysis::summaryHeader(), row = analysis::summaryRow(s);
    const auto column = [](const std::string& line, std::size_t index) {
        std::size_t start = 0;
        for (std::size_t k = 0; k < index; ++k)
            start = line.find(',', start) + 1;
        return line.substr(start, line.find(',', start) - start);
    };
    std::vector<std::string> names;
    for (std::size_t start = 0;;) {
        const std::size_t comma = header.find(',', start);
        names.push_back(header.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    for (int k = 0; k < 10; ++k) {
        const auto o = static_cast<analysis::Outcome>(k);
        const std::size_t index = static_cast<std::size_t>(
            std::find(names.begin(), names.end(), analysis::nameOf(o)) - names.begin());
        const std::optional<double> v = analysis::outcomeOf(s, o);
        ASSERT_TRUE(v) << analysis::nameOf(o);
        EXPECT_EQ(std::stod(column(row, index)), *v) << analysis::nameOf(o);
    }
    EXPECT_FALSE(analysis::outcomeOf(analysis::Summary{}, analysis::Outcome::Offset));
}

// A seek over negative values finds what the mirror range finds: the root finder may stall a
// few doubles apart there (Boost 1.74 on brackets with negative ends), and the bracket is
// then finished by halving, not dropped as if it had met an undefined outcome.
TEST(Seek, NegativeRangesFindTheMirrorsAnswers)
{
    struct Case {
        motion::ShipFigures figures;
        double start, stop, target;
    };
    const Case cases[] = {
        {{}, 2000, 8000, 1.5},
        {{.maxSpeed = 12}, 50, 200, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        analysis::SeekRequest r;
        r.figures = c.figures;
        r.figure = analysis::Figure::BaseOrbit;
        r.outcome = analysis::Outcome::Offset;
        r.target = c.target;
        r.jobs = 2;
        r.start = c.start;
        r.stop = c.stop;
        const analysis::SeekResult plus = analysis::seek(r);
        r.start = -c.stop;
        r.stop = -c.start;
        const analysis::SeekResult minus = analysis::seek(r);
        ASSERT_EQ(plus.answers.size(), 1u);
        ASSERT_EQ(minus.answers.size(), 1u);
        EXPECT_EQ(minus.search.split, 0u);
        const Crossing& p = plus.answers[0].crossing;
        const Crossing& m = minus.answers[0].crossing;
        expectBrackets(m, c.target);
        // The same two doubles, mirrored (which of them is shown may differ on a tie).
        EXPECT_EQ(std::min(-m.value, -m.other), std::min(p.value, p.other));
        EXPECT_EQ(std::max(-m.value, -m.other), std::max(p.value, p.other));
    }
}

// Running out of memory while refining is the caller's to hear, on any number of threads,
// never a bracket dropped as if the outcome were undefined there.
TEST(FindCrossings, OutOfMemoryWhileRefiningReachesTheCaller)
{
    for (const unsigned jobs : {1u, 3u}) {
        SCOPED_TRACE(jobs);
        std::atomic<int> calls{0};
        const auto f = [&](double x) -> std::optional<double> {
            if (++calls > 20) // the samples are taken; refining fails
                throw std::bad_alloc();
            return x - 0.5;
        };
        EXPECT_THROW(findCrossings(f, 0, 1, 20, 0.123, jobs), std::bad_alloc);
    }
}
