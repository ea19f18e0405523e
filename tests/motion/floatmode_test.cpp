#include "motion/floatmode.h"

#include "motion/integrator.h"
#include "tests/support/fakeclock.h"
#include "tests/support/hostfloatmode.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using testsupport::HostMode;
using testsupport::modeProbe;

class FloatModeGuard : public testing::TestWithParam<HostMode> {};

// Without the guard the host's mode shows in the probe (so the test really changes the
// mode); with it the probe gives the default mode's bits; afterwards the host's mode is back.
TEST_P(FloatModeGuard, SetsTheDefaultAndGivesTheCallersModeBack)
{
    const auto nearest = modeProbe();
    testsupport::ScopedHostMode host(GetParam());
    if (!host.supported)
        GTEST_SKIP() << "this processor's flush mode is not set by the test";
    const int rounding = std::fegetround();
    const auto underHost = modeProbe();
    EXPECT_NE(underHost, nearest);
    {
        // The probe, not fegetround: on x86-64 glibc's fegetround reads the x87 unit's mode,
        // which double arithmetic never uses.
        const motion::DefaultFloatMode guard;
        EXPECT_EQ(modeProbe(), nearest);
        {
            const motion::DefaultFloatMode nested; // a guarded call calling another
            EXPECT_EQ(modeProbe(), nearest);
        }
        EXPECT_EQ(modeProbe(), nearest);
    }
    EXPECT_EQ(std::fegetround(), rounding);
    EXPECT_EQ(modeProbe(), underHost);
}

// The caller's exception flags are its own: what the guarded computation raises is dropped,
// what was raised before is kept.
TEST(FloatModeGuardFlags, KeepsTheCallersFlags)
{
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_INEXACT);
    {
        const motion::DefaultFloatMode guard;
        volatile double zero = 0;
        volatile double r = 1 / zero;
        (void)r;
    }
    EXPECT_TRUE(std::fetestexcept(FE_INEXACT));
    EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO));
    std::feclearexcept(FE_ALL_EXCEPT);
}

// A run's relaxation factors (double-word arithmetic that assumes rounding to nearest) are
// the default mode's whatever the host's.
TEST_P(FloatModeGuard, RelaxFactorsAreTheDefaultModes)
{
    const motion::ShipFigures ships[] = {{}, {9870, 5000, 1e-3, 1e-4, 7.25}, {1, 1, 1e-300, 1e-10, 1e-310}};
    for (const motion::ShipFigures& figures : ships) {
        motion::MotionState expected;
        motion::setUpShip(expected, figures);
        testsupport::ScopedHostMode host(GetParam());
        if (!host.supported)
            GTEST_SKIP() << "this processor's flush mode is not set by the test";
        motion::MotionState s;
        motion::setUpShip(s, figures);
        EXPECT_EQ(s.frameFactors, expected.frameFactors) << figures.agility;
        EXPECT_EQ(s.tickFactor, expected.tickFactor) << figures.agility;
    }
}

/// The first `frames` frames the worker publishes for `figures`, driven frame by frame by
/// a fake clock on this thread (each frame waits to be woken; the last wake-up stops it).
std::vector<motion::Snapshot> workerFrames(const motion::ShipFigures& figures, std::int32_t frames)
{
    motion::MotionState s;
    motion::setUpShip(s, figures);
    EXPECT_TRUE(s.stateLock.initialize(1024));
    motion::clearStopRequest(s);
    std::vector<motion::Snapshot> seen;
    testsupport::FakeClock clock(s);
    clock.onSleep = [&seen, frames](testsupport::FakeClock& c, int) {
        seen.push_back(motion::takeSnapshot(c.state()));
        if (static_cast<std::int32_t>(seen.size()) < frames)
            return true;
        motion::requestStop(c.state());
        return false;
    };
    EXPECT_EQ(motion::MotionThreadProc(-1, clock, s), 0);
    return seen;
}

bool sameFrames(const std::vector<motion::Snapshot>& a, const std::vector<motion::Snapshot>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (const auto& [x, y] : {std::pair{a[i].position.x, b[i].position.x}, std::pair{a[i].position.y, b[i].position.y},
                                   std::pair{a[i].velocity.x, b[i].velocity.x}, std::pair{a[i].velocity.y, b[i].velocity.y}})
            if (!motion::sameBits(x, y))
                return false;
    return true;
}

// The worker's tick loop computes in the default mode whatever mode the thread that runs
// it is in, and leaves that mode as it found it.
TEST_P(FloatModeGuard, TheWorkerFliesTheDefaultModesFrames)
{
    const motion::ShipFigures ships[] = {{}, {1e-310, 5000, 1.201179, 2.029725, 1}};
    for (const motion::ShipFigures& figures : ships) {
        const auto expected = workerFrames(figures, 200);
        testsupport::ScopedHostMode host(GetParam());
        if (!host.supported)
            GTEST_SKIP() << "this processor's flush mode is not set by the test";
        const auto probe = modeProbe();
        EXPECT_TRUE(sameFrames(workerFrames(figures, 200), expected)) << figures.maxSpeed;
        EXPECT_EQ(modeProbe(), probe);
    }
}

INSTANTIATE_TEST_SUITE_P(HostModes, FloatModeGuard, testing::ValuesIn(testsupport::HostModes),
                         [](const auto& info) { return testsupport::nameOf(info.param); });

} // namespace
