// SPDX-License-Identifier: MIT
#include "motion/integrator.h"

#include "motion/floatmode.h"
#include "motion/relaxfactors.h"

#include <cmath>
#include <cstdint>

namespace motion {

double relaxFactor(double s, double tau)
{
    if (tau == 0.0)
        return s == 0.0 ? 1.0 : 0.0;
    return roundedExp(-s / tau);
}

void setRelaxFactors(MotionState& s)
{
    const DefaultFloatMode mode; // the double-word evaluation assumes rounding to nearest
    // The same arguments as the frame computation's before the factors were tabled, each
    // time as computeFrame works it out.
    const double tau = s.agility * s.mass;
    s.tickFactor = relaxFactor(s.delta, tau);
    for (int k = 0; k < FramesPerTick; ++k)
        s.frameFactors[k] = relaxFactor(frameTime(k, s.delta, s.framesPerTick), tau);
}

void resetShip(MotionState& s)
{
    s.velocity = Vec2{};
    s.targetVelocity = Vec2{};
    s.position = StartPosition;
    s.coursePoint = StartPosition;
}

void setUpShip(MotionState& s, const ShipFigures& figures)
{
    s.maxSpeed = figures.maxSpeed;
    s.baseOrbit = figures.baseOrbit;
    s.mass = figures.mass;
    s.agility = figures.agility;
    s.delta = figures.delta;
    s.framesPerTick = FramesPerTick;
    setRelaxFactors(s);
    resetShip(s);
}

int MotionThreadProc(int stepMs, platform::WaitClock& clock, MotionState& s)
{
    const DefaultFloatMode mode; // the thread's mode, whoever started it
    const std::uint32_t startTick = clock.tickCount();
    std::uint32_t deadlineMs = 0;
    std::int32_t frameNumber = 0;
    int frameInTick = 0;
    // Once woken, every wait is over: the stop flag is already set and the next
    // publication reads it.
    bool woken = false;

    for (;;) {
        const Frame frame = computeFrame(s, frameInTick);
        if (publishFrame(s, frame, frameNumber) != 0)
            return 0;

        if (!woken) {
            if (stepMs < 0) {
                woken = !clock.sleep(-1);
            } else if (deadlineMs != 0) {
                // With no deadline yet (or an unpaced run) no reading can be early, so the
                // clock is not read at all.
                std::uint32_t elapsed = clock.tickCount() - startTick;
                while (elapsed < deadlineMs) {
                    if (!clock.sleep(stepMs / 2)) {
                        woken = true;
                        break;
                    }
                    elapsed = clock.tickCount() - startTick;
                }
            }
        }
        deadlineMs += static_cast<std::uint32_t>(stepMs);
        // The frame number wraps like the 32-bit counter it is; readers take differences.
        frameNumber = static_cast<std::int32_t>(static_cast<std::uint32_t>(frameNumber) + 1u);
    }
}

} // namespace motion
