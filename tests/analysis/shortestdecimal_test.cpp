#include "analysis/shortestdecimal.h"
#include "analysis/csv.h"
#include "analysis/seek.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

using analysis::shortestIn;

namespace {

constexpr double Max = std::numeric_limits<double>::max();
constexpr double Tiny = std::numeric_limits<double>::denorm_min();
constexpr double Inf = std::numeric_limits<double>::infinity();

std::string text(double v)
{
    char buf[32];
    return std::string(buf, analysis::formatDouble(buf, buf + sizeof buf, v));
}

/// Significant digits of v's shortest round-trip text.
int digitsOf(double v)
{
    const std::string t = text(v);
    int digits = 0;
    bool leading = true;
    for (char c : t.substr(0, t.find('e'))) {
        if (c < '0' || c > '9' || (leading && c == '0'))
            continue;
        leading = false;
        ++digits;
    }
    // Trailing zeros of an integer ("17000") are no digits of the significand.
    if (t.find('.') == std::string::npos && t.find('e') == std::string::npos)
        for (auto it = t.rbegin(); it != t.rend() && *it == '0'; ++it)
            --digits;
    return digits;
}

} // namespace

TEST(ShortestIn, TheFewestDigitsWithinTheEndsNearestTheValue)
{
    const struct {
        const char* what;
        double lo, hi, near;
        double expected;
    } cases[] = {
        {"a map's cell", 17109.15, 17109.25, 17109.205695405257, 17109.2},
        {"one double", 17109.205695405257, 17109.205695405257, 17109.205695405257, 17109.205695405257},
        {"a power of ten inside", 0.95, 1.05, 1.0123, 1},
        {"two digits, the nearest of several", 12, 18, 17.3, 17},
        {"two digits at the low end", 12, 18, 12, 12},
        {"a tie goes to the lower", 12, 18, 15.5, 15},
        // The decimal 0.1 lies below the double 0.1, yet reads back as it.
        {"a decimal below lo reading back as lo", 0.1, 0.15, 0.12, 0.1},
        {"a decimal above hi reading back as hi", 0.25, 0.3, 0.29, 0.3},
        {"one double short of that decimal", 0.25, std::nextafter(0.3, 0.0), 0.29, 0.29},
        {"the neighbour below a power of ten", 950, 999, 999, 990},
        {"the ends when nothing between is shorter", 0.123456, 0.123457, 0.1234566, 0.123457},
        {"near itself among its equals", 0.1234561, 0.1234569, 0.1234565, 0.1234565},
        {"negative", -17109.25, -17109.15, -17109.205695405257, -17109.2},
        {"negative, the nearest", -18, -12, -17.3, -17},
        {"across zero", -1, 1, 0.7, 0},
        {"from zero", 0, 5e-324, 5e-324, 0},
        {"negative zero", -0.0, -0.0, -0.0, 0},
        {"the least subnormal", Tiny, Tiny, Tiny, Tiny},
        {"subnormals", 4.1e-320, 5.9e-320, 4.2e-320, 5e-320},
        {"the greatest double", Max, Max, Max, Max},
        {"next to the greatest", 1.7e308, Max, Max, 1.7e308},
        {"an infinite end is the greatest double", 1e308, Inf, 1.5e308, 1e308},
        {"near outside is held at the nearer end", 12, 18, 100, 18},
        {"reversed ends give near", 18, 12, 17.3, 17.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double got = shortestIn(c.lo, c.hi, c.near);
        EXPECT_EQ(text(got), text(c.expected));
        if (c.lo <= c.hi) {
            EXPECT_TRUE(got >= c.lo && got <= c.hi) << text(got);
        }
    }
    EXPECT_TRUE(std::isnan(shortestIn(std::nan(""), 1, std::nan(""))));
    EXPECT_EQ(shortestIn(std::nan(""), 1, 0.5), 0.5);
}

// Over cells of every size and place, the answer lies in the cell and is never longer than
// the shortest text of either end or of the value it replaces.
TEST(ShortestIn, StaysInsideAndIsNeverLonger)
{
    std::uint64_t state = 0x9e3779b97f4a7c15;
    const auto next = [&state] {
        state = state * 6364136223846793005 + 1442695040888963407;
        return static_cast<double>(state >> 11) * 0x1p-53;
    };
    for (int k = 0; k < 2000; ++k) {
        const double scale = std::ldexp(1.0, static_cast<int>(next() * 2000) - 1000);
        const double lo = (next() - 0.5) * scale;
        const double hi = lo + next() * scale * std::ldexp(1.0, -static_cast<int>(next() * 60));
        const double near = lo + (hi - lo) * next();
        SCOPED_TRACE(text(lo) + " " + text(hi) + " " + text(near));
        const double got = shortestIn(lo, hi, near);
        ASSERT_TRUE(got >= lo && got <= hi) << text(got);
        EXPECT_LE(digitsOf(got), std::min({digitsOf(lo), digitsOf(hi), digitsOf(near)})) << text(got);
    }
}

// The readings round to nearest whatever the caller's rounding direction.
TEST(ShortestIn, TheCallersRoundingModeChangesNothing)
{
    const double expected = shortestIn(0.25, 0.3, 0.29);
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        std::fesetround(mode);
        const double got = shortestIn(0.25, 0.3, 0.29);
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(got, expected) << mode;
    }
}

// A seek's answer goes into a field as the shortest value that is as good an answer: the
// outcome the same at it (and at every value tried on the way), close to the answer.
TEST(ShortestAnswer, TheShortestValueWithTheAnswersOutcome)
{
    using analysis::AnswerKind;
    using analysis::Crossing;
    const auto quarters = [](double x) -> std::optional<double> { return std::floor(4 * x) / 4; };
    const auto tenths = [](double x) -> std::optional<double> { return std::floor(10 * x) / 10; };
    const auto identity = [](double x) -> std::optional<double> { return x; };
    const auto jump = [](double x) -> std::optional<double> { return x < 1.7 ? 1 : 2; };
    const auto lonely = [](double x) -> std::optional<double> {
        if (x != 1.3000000000000003)
            return std::nullopt;
        return 1.25;
    };
    const double below = std::nextafter(1.7, 0.0), v = 17109.205695405257;
    const struct {
        const char* what;
        analysis::OutcomeFunction f;
        Crossing c;
        double expected;
    } cases[] = {
        {"met exactly on a run of one outcome", quarters, {AnswerKind::Root, 1.3000000000000003, 1.25, 1.3000000000000003, 1.25}, 1.3},
        // Tried at doubling distances, the run is known to 17109.2018 .. 17109.268.
        {"a long value on its run", tenths, {AnswerKind::Root, v, 17109.2, v, 17109.2}, 17109.21},
        {"between two doubles", identity, {AnswerKind::Root, 0.1, 0.1, std::nextafter(0.1, 1.0), 0.1}, 0.1},
        {"met exactly where every double differs", identity, {AnswerKind::Root, v, v, v, v}, v},
        {"a step, on its own side", jump, {AnswerKind::Step, below, 1, 1.7, 2}, 1.6999},
        {"undefined around it", lonely, {AnswerKind::Root, 1.3000000000000003, 1.25, 1.3000000000000003, 1.25},
         1.3000000000000003},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int calls = 0;
        const auto counted = [&](double x) {
            ++calls;
            return c.f(x);
        };
        EXPECT_EQ(text(analysis::shortestAnswer(counted, c.c)), text(c.expected));
        EXPECT_LE(calls, 90);
    }
}
