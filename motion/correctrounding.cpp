// SPDX-License-Identifier: MIT
#include "motion/correctrounding.h"

#include <bit>
#include <cstdint>

namespace motion {

namespace {

/// 2^m for -1022 <= m <= 1023.
double powerOfTwo(int m)
{
    return std::bit_cast<double>(static_cast<std::uint64_t>(m + 1023) << 52);
}

/// The binary exponent of a positive normal double.
int exponentOf(double v)
{
    return static_cast<int>((std::bit_cast<std::uint64_t>(v) >> 52) & 0x7ff) - 1023;
}

bool isPowerOfTwo(double v)
{
    return (std::bit_cast<std::uint64_t>(v) & ((std::uint64_t{1} << 52) - 1)) == 0;
}

/// v 2^e, exact whenever the result is a double (and infinite when it is too large): each
/// step's power of two is a normal double and each step's product keeps v's bits.
double scaled(double v, int e)
{
    for (; e > 1000; e -= 1000)
        v *= 0x1p1000;
    for (; e < -1000; e += 1000)
        v *= 0x1p-1000;
    return v * powerOfTwo(e);
}

/// The nearest integer to t (ties to even), for |t| < 2^51: adding 1.5 x 2^52 leaves no
/// bit below the units.
double nearestInteger(double t)
{
    return (t + 0x1.8p52) - 0x1.8p52;
}

// 2^(j/64) for j = 0 .. 63: hi the nearest double, lo the nearest double to what hi leaves
// out (MPFR at 600 bits), so each entry is within u^2 of its value.
constexpr DoubleWord TwoToTheSixtyFourths[64] = {
    {0x1p+0, 0x0p+0}, {0x1.02c9a3e778061p+0, -0x1.19083535b085dp-56},
    {0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55}, {0x1.0874518759bc8p+0, 0x1.186be4bb284ffp-57},
    {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54}, {0x1.0e3ec32d3d1a2p+0, 0x1.03a1727c57b53p-59},
    {0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54}, {0x1.1429aaea92dep+0, -0x1.32fbf9af1369ep-54},
    {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55}, {0x1.1a35beb6fcb75p+0, 0x1.e5b4c7b4968e4p-55},
    {0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54}, {0x1.2063b88628cd6p+0, 0x1.dc775814a8495p-55},
    {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54}, {0x1.26b4565e27cddp+0, 0x1.2bd339940e9d9p-55},
    {0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55}, {0x1.2d285a6e4030bp+0, 0x1.0024754db41d5p-54},
    {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55}, {0x1.33c08b26416ffp+0, 0x1.32721843659a6p-54},
    {0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54}, {0x1.3a7db34e59ff7p+0, -0x1.5e436d661f5e3p-56},
    {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55}, {0x1.4160a21f72e2ap+0, -0x1.ef3691c309278p-58},
    {0x1.44e086061892dp+0, 0x1.89b7a04ef80dp-59}, {0x1.486a2b5c13cdp+0, 0x1.3c1a3b69062fp-56},
    {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56}, {0x1.4f9b2769d2ca7p+0, -0x1.4b309d25957e3p-54},
    {0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55}, {0x1.56f4736b527dap+0, 0x1.9bb2c011d93adp-54},
    {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54}, {0x1.5e76f15ad2148p+0, 0x1.ba6f93080e65ep-54},
    {0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54}, {0x1.6623882552225p+0, -0x1.bb60987591c34p-54},
    {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54}, {0x1.6dfb23c651a2fp+0, -0x1.bbe3a683c88abp-57},
    {0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55}, {0x1.75feb564267c9p+0, -0x1.0245957316dd3p-54},
    {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55}, {0x1.7e2f336cf4e62p+0, 0x1.05d02ba15797ep-56},
    {0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54}, {0x1.868d99b4492edp+0, -0x1.fc6f89bd4f6bap-54},
    {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54}, {0x1.8f1ae99157736p+0, 0x1.5cc13a2e3976cp-55},
    {0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57}, {0x1.97d829fde4e5p+0, -0x1.d185b7c1b85d1p-54},
    {0x1.9c49182a3f09p+0, 0x1.c7c46b071f2bep-56}, {0x1.a0c667b5de565p+0, -0x1.359495d1cd533p-54},
    {0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54}, {0x1.a9e6b5579fdbfp+0, 0x1.0fac90ef7fd31p-54},
    {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54}, {0x1.b33a2b84f15fbp+0, -0x1.2805e3084d708p-57},
    {0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56}, {0x1.bcc1e904bc1d2p+0, 0x1.23dd07a2d9e84p-55},
    {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55}, {0x1.c67f12e57d14bp+0, 0x1.2884dff483cadp-54},
    {0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56}, {0x1.d072d4a07897cp+0, -0x1.cbc3743797a9cp-54},
    {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55}, {0x1.da9e603db3285p+0, 0x1.c2300696db532p-54},
    {0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54}, {0x1.e502ee78b3ff6p+0, 0x1.39e8980a9cc8fp-55},
    {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54}, {0x1.efa1bee615a27p+0, 0x1.dc7f486a4b6bp-54},
    {0x1.f50765b6e454p+0, 0x1.9d3e12dd8a18bp-54}, {0x1.fa7c1819e90d8p+0, 0x1.74853f3a5931ep-55},
};

constexpr double StepsPerUnit = 0x1.71547652b82fep+6; // 64 / ln 2, rounded
// ln 2 / 64 = StepHi + StepMid + StepLo within 2^-145. StepHi has 32 significant bits (its
// last a multiple of 2^-39), so n StepHi is exact for |n| < 2^21.
constexpr double StepHi = 0x1.62e42feep-7;
constexpr double StepMid = 0x1.a39ef35793c76p-39;
constexpr double StepLo = 0x1.cc01f97b57a08p-93;

// 1/k!: double words for k = 3 .. 6, whose terms still reach u^2 of the sum; doubles from
// 7 on, whose terms stay below 2^-64.
constexpr DoubleWord InverseFactorial3{0x1.5555555555555p-3, 0x1.5555555555555p-57};
constexpr DoubleWord InverseFactorial4{0x1.5555555555555p-5, 0x1.5555555555555p-59};
constexpr DoubleWord InverseFactorial5{0x1.1111111111111p-7, 0x1.1111111111111p-63};
constexpr DoubleWord InverseFactorial6{0x1.6c16c16c16c17p-10, -0x1.f49f49f49f49fp-65};
constexpr double InverseFactorial7 = 0x1.a01a01a01a01ap-13;
constexpr double InverseFactorial8 = 0x1.a01a01a01a01ap-16;
constexpr double InverseFactorial9 = 0x1.71de3a556c734p-19;
constexpr double InverseFactorial10 = 0x1.27e4fb7789f5cp-22;

Rounding decided(double v)
{
    Rounding r;
    r.decided = true;
    r.nearest = v;
    return r;
}

} // namespace

// The error bound, relative, in units of u^2 = 2^-106 (the operations' bounds are in
// doubleword.h):
//   reduction  x = n ln2/64 + r: x.hi - n StepHi is exact (both are multiples of 2^-60,
//              as |x.hi| >= 2^-8 when n != 0, and the difference is below 2^-7); the rest
//              costs 3u^2 + 2u^2 of |r| <= 0.0055 and 2^-124 from the constants, |n| < 2^18:
//              below 0.04 u^2 of e^x
//   truncation Taylor's polynomial of degree 10 leaves 0.0055^11 / 11! < 2^-107.7: 0.31 u^2
//   Horner     on r.hi, terms from r^7/7! (below 2^-64) in doubles; each double-word step
//              k adds 1/k! to q r.hi, which is below 0.0056 of the sum, so the inner steps'
//              errors shrink by that much and the last addition of 1 (2u^2) dominates:
//              2.03 u^2
//   x (1 + r.lo), |r.lo| <= 2^-61: the addition 2u^2, the product's rounding and the
//              terms left out below 2^-113: 2.01 u^2
//   x 2^(j/64) the table's own u^2, the product by its hi 1.5u^2, by its lo (rounded, and
//              the product of the two lo parts left out) 2u^2, the addition 2u^2: 6.5 u^2
// Together below 11 u^2 = 2^-102.5; ExpKernelError allows 2^-100. The tests compare the
// kernel with MPFR and find it within that.
ScaledExp expKernel(DoubleWord x)
{
    // x = n ln2/64 + r with n = 64 k + j, so e^x = 2^k 2^(j/64) e^r, |r| <= ln2/128 + 2^-41.
    const double n = nearestInteger(x.hi * StepsPerUnit);
    const int steps = static_cast<int>(n);
    const DoubleWord p = twoProduct(n, StepMid);
    const DoubleWord r = add(add(twoSum(x.hi - n * StepHi, x.lo), -p), -(n * StepLo));

    const double rh = r.hi;
    double tail = InverseFactorial10;
    tail = InverseFactorial9 + rh * tail;
    tail = InverseFactorial8 + rh * tail;
    tail = InverseFactorial7 + rh * tail;
    DoubleWord q = add(InverseFactorial6, rh * tail);
    q = add(InverseFactorial5, mul(q, rh));
    q = add(InverseFactorial4, mul(q, rh));
    q = add(InverseFactorial3, mul(q, rh));
    q = add(mul(q, rh), 0.5);
    q = add(mul(q, rh), 1.0);
    q = add(mul(q, rh), 1.0);
    // e^r = e^r.hi (1 + r.lo + r.lo^2/2 + ...), the square below 2^-122.
    q = add(q, q.hi * r.lo);

    const DoubleWord& t = TwoToTheSixtyFourths[steps & 63];
    return {add(mul(q, t.hi), q.hi * t.lo), steps >> 6};
}

Rounding nearestDouble(DoubleWord value, int exponent, double relativeError)
{
    const int e = exponentOf(value.hi);
    // The result's spacing, in value's units: 53 bits for a normal result, 2^-1074 for a
    // subnormal one.
    const bool normal = e + exponent >= -1022;
    const double q = normal ? powerOfTwo(e - 52) : powerOfTwo(-1074 - exponent);
    // The multiple of q nearest to value.hi: itself when normal; else adding q 2^52 (above
    // value.hi, which is below the least normal) leaves no bit below q.
    const double c = normal ? value.hi : (value.hi + q * 0x1p52) - q * 0x1p52;
    // value - c exactly (value.hi - c is exact: both are multiples of value.hi's ulp, and
    // the difference is at most q/2 or value.hi itself).
    const DoubleWord d = twoSum(value.hi - c, value.lo);
    // The true value lies within `slack` of c + d.hi: d.lo plus the relative error, with a
    // margin for |value| <= value.hi (1 + u) and for the rounding of this sum.
    const double slack = 2 * (d.lo < 0 ? -d.lo : d.lo) + 2 * (relativeError * value.hi * (1 + 0x1p-50));
    // Just above a power of two (not the least normal) the doubles below are twice as dense.
    const double down = normal && isPowerOfTwo(c) && e + exponent > -1022 ? q / 2 : q;

    Rounding r;
    if (d.hi >= 0) {
        if (d.hi + slack < q / 2)
            return decided(scaled(c, exponent));
        if (d.hi - slack > q / 2)
            return decided(scaled(c + q, exponent));
        r.below = scaled(c, exponent);
        r.above = scaled(c + q, exponent);
        r.midpoint = {c, q / 2};
    } else {
        if (-d.hi + slack < down / 2)
            return decided(scaled(c, exponent));
        if (-d.hi - slack > down / 2)
            return decided(scaled(c - down, exponent));
        r.below = scaled(c - down, exponent);
        r.above = scaled(c, exponent);
        r.midpoint = {c, -down / 2};
    }
    r.exponent = exponent;
    return r;
}

double settle(const Rounding& r, const Wide& value)
{
    // Exact: the midpoint's two parts lie within 62 bits of each other.
    const Wide midpoint = ldexp(Wide(r.midpoint.hi) + Wide(r.midpoint.lo), r.exponent);
    return value < midpoint ? r.below : r.above;
}

} // namespace motion
