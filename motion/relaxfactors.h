// SPDX-License-Identifier: MIT
#pragma once

namespace motion {

/// e^x rounded to the nearest double, ties to even, subnormal results included: the same
/// bits on every processor and with every C library. Overflow gives +inf, NaN stays NaN.
/// Costs about a tenth of a microsecond (tens of them for the rare argument whose e^x lies
/// very near a midpoint between two doubles), so it belongs to run setup, not to the frame
/// loop. Any thread.
double roundedExp(double x);

} // namespace motion
