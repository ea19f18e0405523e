// SPDX-License-Identifier: MIT
#pragma once

#include "motion/doubleword.h"

#include <boost/multiprecision/cpp_bin_float.hpp>

// The parts of a correctly rounded function, the two-step way: a fast double-word
// evaluation with a proven error bound decides the nearest double at once for almost every
// argument; only when the bound straddles a midpoint between two doubles is the value
// worked out again in 256-bit binary floating point (Boost.Multiprecision, header-only), on
// the side of that midpoint. The same bits with every compiler and C library: no libm
// function is used, only IEEE basic operations rounded to nearest.

namespace motion {

/// e^x as 2^exponent x value, value between about 0.7 and 1.5.
struct ScaledExp {
    DoubleWord value;
    int exponent = 0;
};

/// The relative error bound of expKernel, argued at its definition:
/// |value 2^exponent - e^x| <= ExpKernelError e^x.
inline constexpr double ExpKernelError = 0x1p-100;

/// e^(x.hi + x.lo) within ExpKernelError, for |x.hi| <= 2048 and x a normalised double word.
ScaledExp expKernel(DoubleWord x);

/// Where the nearest double to a positive value known within an error bound lies.
struct Rounding {
    bool decided = false;
    double nearest = 0;          ///< the nearest double, when decided
    double below = 0, above = 0; ///< when not: the two doubles either side of the midpoint
    DoubleWord midpoint;         ///< when not: the midpoint is 2^exponent (hi + lo), exactly
    int exponent = 0;
};

/// The nearest double (ties to even, subnormal and overflowing results included) to the
/// value v = 2^exponent (value.hi + value.lo) (1 + d), |d| <= relativeError, when every
/// such value has the same one. value must be positive and normalised, value.hi between
/// 2^-4 and 2^4.
Rounding nearestDouble(DoubleWord value, int exponent, double relativeError);

/// 256 bits; Boost's exp in it is within about 2^-247 of e^x (measured against MPFR), ample
/// for the published hard cases of exp in binary64 (those in the tests lie 2^-100 to 2^-108
/// of the value from a midpoint).
using Wide = boost::multiprecision::number<
    boost::multiprecision::cpp_bin_float<256, boost::multiprecision::digit_base_2>,
    boost::multiprecision::et_off>;

/// The double of the undecided `r` on the side of its midpoint where `value` lies.
double settle(const Rounding& r, const Wide& value);

} // namespace motion
