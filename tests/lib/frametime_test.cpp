// SPDX-License-Identifier: MIT
// Whole frames for an elapsed time, exactly, and the summary of `trevalo-trace --summary`.
#include "tests/lib/libtest.h"

#include "analysis/orbit.h"
#include "tests/support/hostfloatmode.h"

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

using namespace libtest;

TEST(LibraryFrameTime, WholeFramesAreExact)
{
    struct Case {
        const char* name;
        double delta, seconds;
        std::uint64_t frames;
        double remainder;
    };
    const Case cases[] = {
        {"nothing elapsed", 1, 0, 0, 0},
        {"nothing elapsed, as -0", 1, -0.0, 0, 0},
        {"a whole frame", 5, 0.5, 1, 0},
        // 0.3 is a little below three tenths: two frames, not the three 10 * 0.3 / 1 rounds to.
        {"just short of three", 1, 0.3, 2, 0.3 - 0.2},
        // 0.1 is a little above a tenth: a hundred of its frames pass one second.
        {"delta above a tenth", 0.1, 1, 99, static_cast<double>((10.0L - 99.0L * 0.1) / 10)},
        {"a quarter second", 1, 0.25, 2, 0.05},
        {"less than a frame", 1, 5e-324, 0, 5e-324},
        {"the most frames below 2^64", 10, 0x1.fffffffffffffp63, 0xfffffffffffff800u, 0},
        {"a huge delta", 1e300, 1e300, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint64_t frames = 0;
        double remainder = -1;
        ASSERT_EQ(trevalo_frames_for_time(c.delta, c.seconds, &frames, &remainder), TREVALO_OK);
        EXPECT_EQ(frames, c.frames);
        EXPECT_DOUBLE_EQ(remainder, c.remainder);
        EXPECT_GE(remainder, 0);
        EXPECT_FALSE(std::signbit(remainder)); // +0, never -0: the range promised is [0, ...)
    }
    std::uint64_t frames = 0;
    EXPECT_EQ(trevalo_frames_for_time(10, 0x1p64, &frames, nullptr), TREVALO_ERROR_OVERFLOW);
    EXPECT_EQ(trevalo_frames_for_time(1e-300, 1e300, &frames, nullptr), TREVALO_ERROR_OVERFLOW);
    EXPECT_EQ(trevalo_frames_for_time(0, 1, &frames, nullptr), TREVALO_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(trevalo_frames_for_time(-1, 1, &frames, nullptr), TREVALO_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(trevalo_frames_for_time(1, -0.5, &frames, nullptr), TREVALO_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(frames, 0u);
}

TEST(LibraryFrameTime, ExactRemaindersAgainstTheNeighbours)
{
    // n is the greatest with n * delta <= 10 * seconds, so in long double (64 bits of
    // mantissa, exact for these small products) n frames fit and n + 1 do not, and the
    // remainder is the nearest double to the exact time left.
    const double deltas[] = {1, 0.1, 0.05, 1.0 / 3, 0.7, 2.5};
    const double times[] = {0.016, 0.0166667, 0.033, 1.0, 7.77, 0.1, 0.2, 0.3};
    for (const double delta : deltas)
        for (const double seconds : times) {
            SCOPED_TRACE(std::to_string(delta) + " " + std::to_string(seconds));
            std::uint64_t n = 0;
            double left = 0;
            ASSERT_EQ(trevalo_frames_for_time(delta, seconds, &n, &left), TREVALO_OK);
            const long double tenS = 10.0L * seconds;
            EXPECT_LE(static_cast<long double>(n) * delta, tenS);
            EXPECT_GT(static_cast<long double>(n + 1) * delta, tenS);
            const long double exact = (tenS - static_cast<long double>(n) * delta) / 10;
            EXPECT_LE(std::fabs(static_cast<long double>(left) - exact),
                      std::fabs(static_cast<long double>(std::nextafter(left, Inf)) - exact));
            EXPECT_LE(std::fabs(static_cast<long double>(left) - exact),
                      std::fabs(static_cast<long double>(std::nextafter(left, -Inf)) - exact));
        }
}

TEST(LibraryFrameTime, SameAnswerWhateverFloatModeTheCallerLeftOn)
{
    const double deltas[] = {1, 0.1, 1.0 / 3, 1e-300}; // the last overflows but for the tiny time
    const double times[] = {0.0166667, 0.3, 7.77, 1e-310};
    for (const double delta : deltas)
        for (const double seconds : times) {
            std::uint64_t n = 0, hostN = 0;
            double left = 0, hostLeft = 0;
            const trevalo_status status = trevalo_frames_for_time(delta, seconds, &n, &left);
            for (const testsupport::HostMode mode : testsupport::HostModes) {
                SCOPED_TRACE(testsupport::nameOf(mode) + " " + std::to_string(delta) + " " + std::to_string(seconds));
                {
                    testsupport::ScopedHostMode host(mode);
                    ASSERT_EQ(trevalo_frames_for_time(delta, seconds, &hostN, &hostLeft), status);
                }
                EXPECT_EQ(hostN, n);
                EXPECT_TRUE(same(hostLeft, left));
            }
        }
}

/// The caller's floating-point flags and controls, to see that a call left them alone.
std::uint64_t callersFloatState()
{
#if defined(__x86_64__)
    return _mm_getcsr();
#else
    return static_cast<std::uint64_t>(std::fetestexcept(FE_ALL_EXCEPT));
#endif
}

/// Runs `call` with the caller in each mode a game may leave on, and with traps on where the
/// C library can turn them on: the same status as by default, the caller's flags untouched.
template <class Call>
void sameStatusAsByDefault(Call&& call)
{
    const trevalo_status expected = call();
    for (const testsupport::HostMode mode : testsupport::HostModes) {
        SCOPED_TRACE(testsupport::nameOf(mode));
        testsupport::ScopedHostMode host(mode);
        std::feclearexcept(FE_ALL_EXCEPT);
        const std::uint64_t before = callersFloatState();
        EXPECT_EQ(call(), expected);
        EXPECT_EQ(callersFloatState(), before);
    }
#if defined(__GLIBC__) && defined(FE_INVALID)
    // A debug build's traps: a signalling NaN or an overflow must not kill the caller.
    std::fenv_t saved;
    std::fegetenv(&saved);
    std::feclearexcept(FE_ALL_EXCEPT);
    if (feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != -1) {
        EXPECT_EQ(call(), expected);
        std::fesetenv(&saved);
    }
#endif
}

TEST(LibraryArguments, CheckedTheSameWhateverFloatModeTheCallerLeftOn)
{
    // Subnormals the caller's denormals-are-zero would read as zero, and a signalling NaN,
    // which a floating-point comparison would signal.
    const double subnormal = 5e-324, signalling = std::bit_cast<double>(std::uint64_t{0x7ff0000000000001});
    const double times[] = {-subnormal, subnormal, 0.0, -0.0, 1e-310, signalling};
    const double deltas[] = {subnormal, 0.5, 1e-310, signalling};
    for (const double delta : deltas)
        for (const double seconds : times) {
            SCOPED_TRACE(std::to_string(delta) + " " + std::to_string(seconds));
            std::uint64_t n = 0;
            double left = 0;
            sameStatusAsByDefault([&] { return trevalo_frames_for_time(delta, seconds, &n, &left); });
        }
    for (const double bad : {signalling, subnormal}) {
        trevalo_ship_def def = trevalo_default_ship_def();
        def.mass = bad;
        sameStatusAsByDefault([&] {
            trevalo_ship* ship = nullptr;
            const trevalo_status status = trevalo_ship_create(&def, &ship);
            trevalo_ship_destroy(ship);
            return status;
        });
        trevalo_summary_result row{};
        sameStatusAsByDefault([&] { return trevalo_summary(&def, 1, &row); });
        def = trevalo_default_ship_def();
        sameStatusAsByDefault([&] {
            trevalo_ship* ship = nullptr;
            trevalo_status status = trevalo_ship_create(&def, &ship);
            if (status == TREVALO_OK)
                status = trevalo_ship_set_state(ship, {bad, 0}, {0, bad});
            trevalo_ship_destroy(ship);
            return status;
        });
        sameStatusAsByDefault([&] {
            trevalo_batch* batch = nullptr;
            trevalo_ship_def defs[] = {trevalo_default_ship_def(), def};
            defs[1].velocity.y = bad;
            const trevalo_status status = trevalo_batch_create(defs, 2, &batch);
            trevalo_batch_destroy(batch);
            return status;
        });
    }
}

TEST(LibrarySummary, TheTraceToolsRowFigures)
{
    struct Case {
        const char* name;
        motion::ShipFigures figures;
        std::uint64_t frames; ///< 0: until settled
    };
    const Case cases[] = {
        {"defaults until settled", {}, 0},
        {"defaults, 2000 frames", {}, 2000},
        {"unsettled", {9870, 0, 1.201179, 0, 1}, 4000},
        {"agile until settled", {40000, 5000, 0.2, 0.1, 0.05}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const trevalo_ship_def def = defOf(c.figures);
        trevalo_summary_result r{};
        ASSERT_EQ(trevalo_summary(&def, c.frames, &r), TREVALO_OK);
        analysis::Horizon horizon;
        if (c.frames)
            horizon.frames = c.frames;
        const analysis::Summary s = analysis::analyse(c.figures, horizon);
        EXPECT_EQ(r.frames, s.frames);
        EXPECT_EQ(r.laps, s.laps);
        EXPECT_EQ(r.settled, s.settled ? 1u : 0u);
        EXPECT_EQ(r.inside, s.inside ? 1u : 0u);
        const auto check = [&](std::uint32_t bit, double value, const std::optional<double>& expected) {
            const bool defined = expected && std::isfinite(*expected);
            EXPECT_EQ((r.defined & bit) != 0, defined) << bit;
            if (defined)
                EXPECT_TRUE(same(value, *expected)) << bit;
            else
                EXPECT_TRUE(std::isnan(value)) << bit;
        };
        const auto lap = [&](double analysis::Lap::*figure) {
            return s.settledLap ? std::optional<double>((*s.settledLap).*figure) : std::nullopt;
        };
        check(TREVALO_SUMMARY_CAPTURE_TIME, r.capture_time, s.captureTime);
        check(TREVALO_SUMMARY_PERIOD, r.period, lap(&analysis::Lap::period));
        check(TREVALO_SUMMARY_R_MIN, r.r_min, lap(&analysis::Lap::rMin));
        check(TREVALO_SUMMARY_R_MEAN, r.r_mean, lap(&analysis::Lap::rMean));
        check(TREVALO_SUMMARY_R_MAX, r.r_max, lap(&analysis::Lap::rMax));
        check(TREVALO_SUMMARY_OFFSET, r.offset, s.offset);
        check(TREVALO_SUMMARY_CLOSEST_APPROACH, r.closest_approach, s.closestApproach);
        check(TREVALO_SUMMARY_SPEED_MIN, r.speed_min, lap(&analysis::Lap::speedMin));
        check(TREVALO_SUMMARY_SPEED_MEAN, r.speed_mean, lap(&analysis::Lap::speedMean));
        check(TREVALO_SUMMARY_SPEED_MAX, r.speed_max, lap(&analysis::Lap::speedMax));
    }
}

// The lap figures are sums and quotients over the run, worked out after the frames: they too
// are the default mode's whatever mode the caller left on, and the caller's is given back.
TEST(LibrarySummary, SameFiguresWhateverFloatModeTheCallerLeftOn)
{
    const motion::ShipFigures ships[] = {{}, {40000, 5000, 0.2, 0.1, 0.05}, {9870, -5000, 3, 1e-3, 0.25}};
    for (const motion::ShipFigures& figures : ships) {
        const trevalo_ship_def def = defOf(figures);
        trevalo_summary_result expected{};
        ASSERT_EQ(trevalo_summary(&def, 0, &expected), TREVALO_OK);
        for (const testsupport::HostMode mode : testsupport::HostModes) {
            SCOPED_TRACE(testsupport::nameOf(mode) + " maxspeed " + std::to_string(figures.maxSpeed));
            trevalo_summary_result r{};
            int rounding = 0, after = 0;
            {
                testsupport::ScopedHostMode host(mode);
                if (!host.supported)
                    continue;
                rounding = std::fegetround();
                ASSERT_EQ(trevalo_summary(&def, 0, &r), TREVALO_OK);
                after = std::fegetround();
            }
            EXPECT_EQ(after, rounding);
            EXPECT_EQ(r.frames, expected.frames);
            EXPECT_EQ(r.laps, expected.laps);
            EXPECT_EQ(r.defined, expected.defined);
            using F = double trevalo_summary_result::*;
            for (const F f : {&trevalo_summary_result::capture_time, &trevalo_summary_result::period,
                              &trevalo_summary_result::r_min, &trevalo_summary_result::r_mean,
                              &trevalo_summary_result::r_max, &trevalo_summary_result::offset,
                              &trevalo_summary_result::closest_approach, &trevalo_summary_result::speed_min,
                              &trevalo_summary_result::speed_mean, &trevalo_summary_result::speed_max})
                EXPECT_TRUE(same(r.*f, expected.*f)) << r.*f << " against " << expected.*f;
        }
    }
}
} // namespace
