// SPDX-License-Identifier: MIT
#include "analysis/shortestdecimal.h"

#include "motion/floatmode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace analysis {

namespace {

/// significand x 10^exponent, the significand without trailing digits beyond `digits`.
struct Decimal {
    std::uint64_t significand;
    int exponent;
};

std::uint64_t powerOfTen(int n)
{
    std::uint64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

/// x > 0 correctly rounded to `digits` significant digits (1 .. 17), as to_chars prints it.
Decimal rounded(double x, int digits)
{
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, digits - 1).ptr;
    // "d.ddde+XX": the digits without the point, then the exponent of the first digit.
    Decimal d{0, 0};
    const char* p = text;
    for (; p != end && *p != 'e'; ++p)
        if (*p != '.')
            d.significand = d.significand * 10 + static_cast<std::uint64_t>(*p - '0');
    int power = 0;
    std::from_chars(p + 1 + (p[1] == '+'), end, power);
    d.exponent = power - (digits - 1);
    return d;
}

/// The neighbour of `d` among decimals of `digits` significant digits, above (`up`) or
/// below: one unit in its last place, with the unit shrinking below a power of ten.
Decimal neighbour(Decimal d, int digits, bool up)
{
    if (up)
        return {d.significand + 1, d.exponent}; // 10^digits is 1 followed by zeros: still a decimal
    if (d.significand == powerOfTen(digits - 1))
        return {powerOfTen(digits) - 1, d.exponent - 1};
    return {d.significand - 1, d.exponent};
}

/// The double `d` reads back as, or none when it is beyond the doubles' range.
std::optional<double> readBack(Decimal d)
{
    char text[48]; // 20 digits, 'e' and an exponent's sign and 4 digits at most
    char* const end = text + sizeof text;
    char* p = std::to_chars(text, end - 8, d.significand).ptr;
    *p++ = 'e';
    p = std::to_chars(p, end, d.exponent).ptr;
    double v = 0;
    const auto r = std::from_chars(text, p, v);
    if (r.ec != std::errc() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

double shortestPositive(double lo, double hi, double near)
{
    for (int digits = 1; digits <= 17; ++digits) {
        // The decimals of this length that read back within [lo, hi] are a run; its ends lie
        // next to lo's and hi's nearest, and the one nearest `near` next to near's.
        std::optional<double> best;
        for (const double x : {lo, near, hi}) {
            const Decimal r = rounded(x, digits);
            for (const Decimal c : {neighbour(r, digits, false), r, neighbour(r, digits, true)}) {
                const std::optional<double> v = readBack(c);
                if (!v || *v < lo || *v > hi)
                    continue;
                const double distance = std::abs(*v - near), bestDistance = best ? std::abs(*best - near) : 0;
                if (!best || distance < bestDistance || (distance == bestDistance && *v < *best))
                    best = v;
            }
        }
        if (best)
            return *best;
    }
    return near; // 17 digits read back as any double: not reached
}

} // namespace

double roundedToDigits(double x, int digits)
{
    const motion::DefaultFloatMode mode;
    if (x == 0 || !std::isfinite(x))
        return x;
    const std::optional<double> v = readBack(rounded(std::abs(x), std::clamp(digits, 1, 17)));
    const double r = v.value_or(std::numeric_limits<double>::max()); // 2e308 for 1.8e308 at one digit
    return x < 0 ? -r : r;
}

double shortestIn(double lo, double hi, double near)
{
    const motion::DefaultFloatMode mode; // the readings round to nearest whatever the caller's mode
    constexpr double Max = std::numeric_limits<double>::max();
    if (std::isnan(lo) || std::isnan(hi) || std::isnan(near) || lo > hi || (std::isinf(lo) && lo == hi))
        return near;
    lo = std::max(lo, -Max);
    hi = std::min(hi, Max);
    near = std::clamp(near, lo, hi);
    if (lo <= 0 && hi >= 0)
        return 0;
    if (hi < 0)
        return -shortestPositive(-hi, -lo, -near);
    return shortestPositive(lo, hi, near);
}

} // namespace analysis
