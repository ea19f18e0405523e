// SPDX-License-Identifier: MIT
#include "motion/relaxfactors.h"

#include "motion/correctrounding.h"

#include <limits>

namespace motion {

double roundedExp(double x)
{
    if (x != x)
        return x;
    // Beyond these e^x is above 2^1024 or below 2^-1075, half the least subnormal.
    if (x > 709.8)
        return std::numeric_limits<double>::infinity();
    if (x < -745.2)
        return 0;
    // 1 - 2^-54 < e^x < 1 + 2^-53 here: both are midpoints around 1.
    if (x < 0x1p-54 && x > -0x1p-54)
        return 1;
    const ScaledExp e = expKernel({x, 0});
    const Rounding r = nearestDouble(e.value, e.exponent, ExpKernelError);
    return r.decided ? r.nearest : settle(r, exp(Wide(x)));
}

} // namespace motion
