// SPDX-License-Identifier: MIT
#include "run/runsetup.h"

namespace run {

unsigned timerIntervalMs(double refreshRate)
{
    const double ms = 1000.0 / refreshRate;
    if (!(ms >= 0.0)) // NaN or negative: no rate can give that once it is raised to 1
        return 1000;
    if (ms >= 1000.0)
        return 1000;
    return static_cast<unsigned>(ms);
}

std::int32_t stepTimeMs(double stepsPerSecond)
{
    // Zero or fewer steps per second (a minus infinity included) have no step time.
    if (!(stepsPerSecond > 0.0))
        return StandStillStepMs;
    const double ms = 1000.0 / stepsPerSecond;
    if (!(ms < 2147483648.0))
        return StandStillStepMs;
    return static_cast<std::int32_t>(ms);
}

} // namespace run
