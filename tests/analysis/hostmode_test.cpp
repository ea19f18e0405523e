// A map's axis values and a seek's samples and answers are the default mode's bits
// whatever floating-point mode the caller left on: both compute outside analyse().
#include "analysis/grid.h"
#include "analysis/seek.h"
#include "motion/figures.h"
#include "tests/support/hostfloatmode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using analysis::Axis;
using analysis::AxisScale;
using analysis::Figure;
using testsupport::HostMode;

class HostModeEntry : public testing::TestWithParam<HostMode> {};

bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!motion::sameBits(a[i], b[i]))
            return false;
    return true;
}

TEST_P(HostModeEntry, AxisValuesAreTheDefaultModes)
{
    const Axis axes[] = {
        {Figure::Agility, 0.1, 0.7, 7, AxisScale::Linear},
        {Figure::Delta, 1e-3, 1e3, 97, AxisScale::Log},
        {Figure::MaxSpeed, 3e-310, 7e-300, 64, AxisScale::Log}, // subnormal values
    };
    for (const Axis& axis : axes) {
        const std::vector<double> expected = analysis::axisValues(axis);
        testsupport::ScopedHostMode host(GetParam());
        if (!host.supported)
            GTEST_SKIP() << "this processor's flush mode is not set by the test";
        const auto probe = testsupport::modeProbe();
        EXPECT_TRUE(sameBits(analysis::axisValues(axis), expected)) << axis.from << ".." << axis.to;
        EXPECT_EQ(testsupport::modeProbe(), probe); // the caller's mode is back
    }
}

/// The sampled values and every crossing's bits, in order.
std::vector<double> crossingBits(const analysis::CrossingSearch& s)
{
    std::vector<double> v{s.nearestValue.value_or(-1), s.nearestOutcome.value_or(-1),
                          static_cast<double>(s.evaluations)};
    for (const analysis::Crossing& c : s.crossings)
        v.insert(v.end(), {c.value, c.outcome, c.other, c.otherOutcome});
    return v;
}

TEST_P(HostModeEntry, SeekSamplesAndRefinesInTheDefaultMode)
{
    // Worked by the caller and by two workers: the samples' spacing, the bisection's
    // midpoints and the outcome (a square, 2e-310 apart from subnormal) all round.
    const analysis::OutcomeFunction outcome = [](double x) { return std::optional<double>(x * x * 1e-300); };
    const auto search = [&] { return analysis::findCrossings(outcome, 0.1, 3.3, 7, 2e-300, 2); };
    const std::vector<double> expected = crossingBits(search());
    ASSERT_EQ(expected.size(), 7u); // one crossing
    testsupport::ScopedHostMode host(GetParam());
    if (!host.supported)
        GTEST_SKIP() << "this processor's flush mode is not set by the test";
    EXPECT_TRUE(sameBits(crossingBits(search()), expected));
}

INSTANTIATE_TEST_SUITE_P(HostModes, HostModeEntry, testing::ValuesIn(testsupport::HostModes),
                         [](const auto& info) { return testsupport::nameOf(info.param); });

} // namespace
