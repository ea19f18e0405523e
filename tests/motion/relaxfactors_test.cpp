#include "motion/integrator.h"
#include "motion/relaxfactors.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

double fromBits(std::uint64_t bits)
{
    return std::bit_cast<double>(bits);
}

struct ExpCase {
    const char* name;
    std::uint64_t argument; ///< the double's bits
    std::uint64_t expected; ///< bits of e^argument rounded to nearest
};

class RoundedExp : public ::testing::TestWithParam<ExpCase> {};

// Expected bits worked out apart from MPFR: Python's decimal module, exp at 100 digits,
// then float() of the decimal string, which rounds to nearest.
TEST_P(RoundedExp, GivesTheNearestDouble)
{
    const ExpCase& c = GetParam();
    const double result = motion::roundedExp(fromBits(c.argument));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(result), c.expected) << std::hexfloat << result;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoundedExp,
    ::testing::Values(
        // glibc 2.36's exp misses these by one unit in the last place: with FMA, without, both.
        ExpCase{"glibcFmaRoutineRoundsUp", 0xbfec1725d4382e4c, 0x3fda9a988107bac0},
        ExpCase{"glibcPlainRoutineRoundsUp", 0xbfd54b82d62a9706, 0x3fe6f15832ee01a5},
        ExpCase{"glibcBothRoutinesRoundDown", 0xc011e00fcf43c020, 0x3f8778d5b1732fd1},
        // e^x lies 2.7e-7 units in the last place from a midpoint.
        ExpCase{"nearAMidpoint", 0xbfd451327ba8a265, 0x3fe74bc421e3533a},
        // Subnormal results where rounding to 53 bits first and then to the subnormal's
        // bits would give one unit more or less.
        ExpCase{"subnormalWithoutDoubleRoundingDown", 0xc0862db9b24981da, 0x00044700d51d98bd},
        ExpCase{"subnormalWithoutDoubleRoundingUp", 0xc08627daf028a14f, 0x0008e8ccac49e051},
        ExpCase{"subnormalAtMinus740", 0xc087200000000000, 0x0000000000000055},
        // Either side of half the least subnormal.
        ExpCase{"justAboveHalfTheLeastSubnormal", 0xc0874910d52d3051, 0x0000000000000001},
        ExpCase{"justBelowHalfTheLeastSubnormal", 0xc0874910d52d3052, 0x0000000000000000},
        ExpCase{"underflowToZero", 0xc08d200000000000, 0x0000000000000000},
        // Either side of overflow: the last argument with a finite result, the first without.
        ExpCase{"largestFinite", 0x40862e42fefa39ef, 0x7fefffffffffff2a},
        ExpCase{"overflow", 0x40862e42fefa39f0, 0x7ff0000000000000},
        ExpCase{"zero", 0x0000000000000000, 0x3ff0000000000000},
        ExpCase{"negativeZero", 0x8000000000000000, 0x3ff0000000000000},
        ExpCase{"tinyArgumentRoundsToOne", 0xbc30000000000000, 0x3ff0000000000000},
        ExpCase{"minusInfinity", 0xfff0000000000000, 0x0000000000000000},
        ExpCase{"plusInfinity", 0x7ff0000000000000, 0x7ff0000000000000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RoundedExpOf, NanIsNan)
{
    EXPECT_TRUE(std::isnan(motion::roundedExp(std::numeric_limits<double>::quiet_NaN())));
}

TEST(RelaxFactor, KeepsItsRulesForEveryTimeConstant)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A zero time constant is the limit: 1 at s = 0, else 0, NaN included.
    EXPECT_EQ(motion::relaxFactor(0.0, 0.0), 1.0);
    EXPECT_EQ(motion::relaxFactor(0.0, -0.0), 1.0);
    EXPECT_EQ(motion::relaxFactor(0.1, 0.0), 0.0);
    EXPECT_EQ(motion::relaxFactor(inf, -0.0), 0.0);
    EXPECT_EQ(motion::relaxFactor(nan, 0.0), 0.0);
    // Otherwise e^(-s/tau), correctly rounded.
    EXPECT_EQ(motion::relaxFactor(0.0, 2.4), 1.0);
    EXPECT_EQ(motion::relaxFactor(fromBits(0x3fec1725d4382e4c), 1.0), fromBits(0x3fda9a988107bac0));
    EXPECT_EQ(motion::relaxFactor(inf, 2.4), 0.0);
    EXPECT_EQ(motion::relaxFactor(1000.0, 1.0), 0.0);
    // A negative time constant grows, up to overflow.
    EXPECT_EQ(motion::relaxFactor(1000.0, -1.0), inf);
    EXPECT_EQ(motion::relaxFactor(1.0, -inf), 1.0);
    EXPECT_TRUE(std::isnan(motion::relaxFactor(nan, 2.4)));
    EXPECT_TRUE(std::isnan(motion::relaxFactor(1.0, nan)));
    EXPECT_TRUE(std::isnan(motion::relaxFactor(inf, inf)));
}

TEST(RelaxFactor, RunSetupTablesTheElevenArguments)
{
    struct Figures {
        double agility, mass, delta;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Figures f : {Figures{2.029725, 1.201179, 1}, Figures{0.5, 0.5, 1.5}, Figures{0.3, 0.75, 0.05},
                            Figures{0, 1, 1}, Figures{1, 1, 0}, Figures{1, -1, 1}, Figures{1, 1, inf}}) {
        SCOPED_TRACE(::testing::Message() << f.agility << " x " << f.mass << ", delta " << f.delta);
        motion::MotionState s;
        motion::setUpShip(s, motion::ShipFigures{.mass = f.mass, .agility = f.agility, .delta = f.delta});
        const double tau = f.agility * f.mass;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(s.tickFactor),
                  std::bit_cast<std::uint64_t>(motion::relaxFactor(f.delta, tau)));
        for (int k = 0; k < motion::FramesPerTick; ++k) {
            // Frame k's instant as the frame computation has always worked it out; an
            // infinite delta makes frame 0's instant (0 x inf) / 10 a NaN, and so its factor.
            const double time = (k * f.delta) / 10;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(s.frameFactors[k]),
                      std::bit_cast<std::uint64_t>(motion::relaxFactor(time, tau)))
                << k;
        }
    }
}

} // namespace
