// SPDX-License-Identifier: MIT
#include "analysis/logaxis.h"

#include "motion/correctrounding.h"

#include <bit>
#include <cstdint>
#include <limits>

namespace analysis {

namespace {

using motion::DoubleWord;

/// x = significand 2^exponent with the significand in [1, 2), for a positive finite x.
struct Binary {
    double significand;
    int exponent;
};

Binary binary(double x)
{
    constexpr std::uint64_t fraction = (std::uint64_t{1} << 52) - 1;
    int shift = 0;
    if (x < 0x1p-1022) { // subnormal: scaled up exactly first
        x *= 0x1p64;
        shift = 64;
    }
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    return {std::bit_cast<double>((bits & fraction) | (std::uint64_t{1023} << 52)),
            static_cast<int>(bits >> 52) - 1023 - shift};
}

double magnitude(double x)
{
    return x < 0 ? -x : x;
}

constexpr DoubleWord Ln2{0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56}; // within u^2 of ln 2
constexpr double U2 = 0x1p-106;

/// ln m for m in [1, 2): value, and a bound on |value - ln m|.
struct Logarithm {
    DoubleWord value;
    double error;
};

// Newton's iteration for e^z = m, z <- z + (m e^-z - 1), from z = 2s, s = (m-1)/(m+1),
// which is within 2|s|^3/3 < 0.03 of ln m: the error e becomes e^2/2 and less, so after the
// six steps it is far below the evaluation's own (0.03, 5e-4, 1e-7, 6e-15, 2e-29, ...). The
// bound is worked out from the last step, whatever the steps before did: with
// y = m e^-z - 1 exactly and rho its double-word value (e^-z within ExpKernelError, times m
// 1.5u^2 more, rho = p - 1 exact), ln m = z + ln(1 + y), so
// |ln m - (z + rho)| <= y^2 + |y - rho| + the addition's 3u^2 |z + rho|, for |y| < 1/2.
Logarithm logOfSignificand(double m)
{
    DoubleWord z{2 * ((m - 1) / (m + 1)), 0};
    DoubleWord rho;
    for (int step = 0; step < 6; ++step) {
        const motion::ScaledExp e = motion::expKernel(-z);
        // e^-z is 2^-1 or 2^0 times e.value, as 0 <= z < 0.7: the scaling is exact.
        const double scale = e.exponent < 0 ? 0.5 : 1.0;
        const DoubleWord p = motion::mul(e.value, m);
        rho = motion::twoSum(p.hi * scale - 1, p.lo * scale);
        z = motion::add(z, rho);
    }
    const double r = magnitude(rho.hi);
    const double productError = motion::ExpKernelError + 4 * U2;
    const double error = r < 0x1p-30 ? 2 * r * r + 2 * productError + 4 * U2 * z.hi
                                     : std::numeric_limits<double>::infinity();
    return {z, error};
}

} // namespace

std::vector<double> logAxisValues(double from, double to, std::size_t count)
{
    std::vector<double> v(count);
    if (count == 0)
        return v;
    v.back() = to;
    v.front() = from; // a single value is `from`
    if (count <= 2)
        return v;
    // to / from = 2^(a - b) (mt / mf), so its logarithm L = (a - b) ln 2 + ln mt - ln mf.
    const Binary f = binary(from), t = binary(to);
    const Logarithm logTo = logOfSignificand(t.significand), logFrom = logOfSignificand(f.significand);
    const DoubleWord octaves = motion::mul(Ln2, static_cast<double>(t.exponent - f.exponent));
    const DoubleWord fraction = motion::add(logTo.value, -logFrom.value);
    const DoubleWord logRatio = motion::add(octaves, fraction);
    // Ln2's own u^2 and the product's 1.5u^2, each addition's 3u^2 of its sum: 4u^2 each.
    const double operationsError = 4 * U2 * (magnitude(octaves.hi) + magnitude(fraction.hi) + magnitude(logRatio.hi));
    const double logRatioError = (operationsError + logTo.error + logFrom.error) * (1 + 0x1p-40);

    const double steps = static_cast<double>(count - 1);
    for (std::size_t i = 1; i + 1 < count; ++i) {
        // y = L i / (count - 1): the product 1.5u^2, the division 4.01u^2, and at most
        // L's own error (i / (count - 1) < 1).
        const DoubleWord y = motion::div(motion::mul(logRatio, static_cast<double>(i)), steps);
        const double yError = 8 * U2 * magnitude(y.hi) + logRatioError;
        const motion::ScaledExp e = motion::expKernel(y);
        const DoubleWord value = motion::mul(e.value, f.significand);
        // e^(y + d) = e^y (1 + 1.01 d at most) for |d| < 0.01; then the kernel and the product.
        const double error = (1.01 * yError + motion::ExpKernelError + 4 * U2) * (1 + 0x1p-40);
        const motion::Rounding r = motion::nearestDouble(value, e.exponent + f.exponent, error);
        v[i] = r.decided ? r.nearest : motion::settle(r, wideLogAxisValue(from, to, i, count));
    }
    return v;
}

motion::Wide wideLogAxisValue(double from, double to, std::size_t i, std::size_t count)
{
    using motion::Wide;
    const Wide wideFrom(from);
    return wideFrom * exp(Wide(static_cast<unsigned long>(i)) * log(Wide(to) / wideFrom) /
                          Wide(static_cast<unsigned long>(count - 1)));
}

} // namespace analysis
