// SPDX-License-Identifier: MIT
#pragma once

namespace analysis {

/// The double in [lo, hi] whose shortest round-trip text has the fewest significant digits
/// (so a field shows "17109.2", not "17109.205695405257", when both lie in a map's cell);
/// among those, the one nearest `near` (the lower on a tie). Exact: a decimal counts when
/// the double it reads back as (round to nearest, ties to even) lies in [lo, hi], so a
/// decimal just outside either end that reads back as the end counts too. An interval
/// holding 0 gives 0; ends that are NaN, reversed or infinite on both sides give `near`,
/// and `near` outside [lo, hi] is held at the nearer end. Any thread, any float mode.
double shortestIn(double lo, double hi, double near);

/// The double nearest to x correctly rounded to `digits` significant decimal digits (1 ..
/// 17; x finite). Any thread, any float mode.
double roundedToDigits(double x, int digits);

} // namespace analysis
