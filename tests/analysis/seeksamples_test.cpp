#include "analysis/seek.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

using analysis::findCrossings;
using analysis::seekSamples;

// Ranges that were sampled evenly still are, value for value, so their answers keep their bits.
TEST(SeekSamples, OrdinaryRangesAreSampledEvenlyAsBefore)
{
    const struct {
        double start, stop;
        std::uint64_t samples;
    } cases[] = {
        {0, 5, 64}, {0.05, 5, 64}, {-3, 2, 16}, {1000, 20000, 64}, {1e-3, 1e3, 64}, {-1e6, 0, 7}, {1e300, 1e306, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.stop);
        std::vector<double> even;
        for (std::uint64_t i = 0; i < c.samples; ++i)
            even.push_back(analysis::sampleAt(c.start, c.stop, i, c.samples));
        EXPECT_EQ(seekSamples(c.start, c.stop, c.samples), even);
    }
}

// A range spanning many decades has no two neighbouring samples of one sign more than a
// decade apart, from its end nearest zero (or WideFloor) to its farthest, and a bounded count.
TEST(SeekSamples, WideRangesAreSampledByDecades)
{
    const struct {
        double start, stop;
        std::uint64_t samples;
    } cases[] = {
        {0, 1e308, 64},    {1e-300, 1e-10, 64}, {-1e300, 1e300, 64}, {-1e308, -1e-3, 16},
        {-2, 1e9, 64},     {1, 1e10, 1000},     {0, 1e7, 2},         {-1e-9, 1e200, 64},
        {5e-324, 1, 64},   {0, 2e6, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.stop << " x " << c.samples);
        const std::vector<double> xs = seekSamples(c.start, c.stop, c.samples);
        ASSERT_GE(xs.size(), 2u);
        EXPECT_EQ(xs.front(), c.start);
        EXPECT_EQ(xs.back(), c.stop);
        EXPECT_GE(xs.size(), c.samples);
        EXPECT_LE(xs.size(), c.samples + 1300);
        bool zero = false;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            zero = zero || xs[i] == 0;
            if (i == 0)
                continue;
            ASSERT_LT(xs[i - 1], xs[i]) << i;
            const double a = std::abs(xs[i - 1]), b = std::abs(xs[i]);
            if (xs[i - 1] > 0 || xs[i] < 0) {
                EXPECT_LE(std::max(a, b), 10 * std::min(a, b)) << xs[i - 1] << " " << xs[i];
            } else { // next to zero: no farther from it than the floor or the range's end
                EXPECT_LE(std::max(a, b), std::max(analysis::WideFloor, std::min(std::abs(c.start), std::abs(c.stop))))
                    << xs[i - 1] << " " << xs[i];
            }
        }
        EXPECT_EQ(zero, c.start <= 0 && c.stop >= 0);
        // More samples than decades: spread by ratio, about `samples` in all.
        if (c.samples == 1000) {
            EXPECT_LE(xs.size(), c.samples + 3);
        }
    }
}

// An outcome defined only over a few decades deep inside the range: sampled evenly, 0 to
// 1e308 steps over them all; by decades, their answer is found, as in a range around it.
TEST(SeekSamples, AnAnswerDeepInsideAWideRangeIsFound)
{
    const auto band = [](double x) -> std::optional<double> {
        if (x < 0.1 || x > 100)
            return std::nullopt;
        return std::floor(x * 8) / 8;
    };
    for (const auto& [start, stop] : {std::pair{0.0, 5.0}, std::pair{0.0, 1e308}, std::pair{-1e300, 1e300},
                                      std::pair{1e-200, 1e200}}) {
        SCOPED_TRACE(testing::Message() << start << ".." << stop);
        const analysis::CrossingSearch s = findCrossings(band, start, stop, 64, 1.7, 2);
        ASSERT_EQ(s.crossings.size(), 1u);
        EXPECT_EQ(s.crossings[0].kind, analysis::AnswerKind::Step);
        EXPECT_EQ(s.crossings[0].value, 1.75);
        EXPECT_EQ(s.crossings[0].other, std::nextafter(1.75, 0.0));
    }
}
