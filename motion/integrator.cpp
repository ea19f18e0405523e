// SPDX-License-Identifier: MIT
#include "motion/integrator.h"

#include "motion/floatmode.h"
#include "motion/relaxfactors.h"

#include <cmath>
#include <cstdint>

namespace motion {

Steering steer(Vec2 p, double baseOrbit, double maxSpeed)
{
    const double r = std::sqrt(p.x * p.x + p.y * p.y);
    const double l = std::sqrt(r * r - baseOrbit * baseOrbit);
    const double k = l / baseOrbit;
    const Vec2 q{(p.x - p.y * k) / (k * k + 1), (k * p.x + p.y) / (k * k + 1)};
    const Vec2 d{q.x - p.x, q.y - p.y};
    const double n = std::sqrt(d.x * d.x + d.y * d.y);
    // Inside or on the circle the tangent is NaN or of zero length: go along +x.
    if (0 < n)
        return Steering{{d.x / n * maxSpeed, d.y / n * maxSpeed}, q};
    return Steering{{maxSpeed, 0.0}, {p.x + maxSpeed, p.y}};
}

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
        s.frameFactors[k] = relaxFactor((static_cast<double>(k) * s.delta) / s.framesPerTick, tau);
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

Frame computeFrame(MotionState& s, int& frameInTick)
{
    const double tau = s.agility * s.mass;
    Vec2& p = s.position;
    Vec2& v = s.velocity;
    Vec2& t = s.targetVelocity;
    Vec2 dl{t.x - v.x, t.y - v.y};
    Vec2 c{p.x - tau * dl.x, p.y - tau * dl.y};

    if (frameInTick == s.framesPerTick) {
        frameInTick = 0;
        const double d = s.delta;
        const double e = s.tickFactor;
        p = Vec2{c.x + dl.x * (tau * e + d) + v.x * d, c.y + dl.y * (tau * e + d) + v.y * d};
        v = Vec2{v.x + dl.x * (1 - e), v.y + dl.y * (1 - e)};
        const Steering st = steer(p, s.baseOrbit, s.maxSpeed);
        t = st.target;
        s.coursePoint = st.point;
        dl = Vec2{t.x - v.x, t.y - v.y};
        c = Vec2{p.x - tau * dl.x, p.y - tau * dl.y};
    }

    const double time = (static_cast<double>(frameInTick) * s.delta) / s.framesPerTick;
    const double f = s.frameFactors[frameInTick];
    Frame frame;
    frame.position = Vec2{c.x + dl.x * (tau * f + time) + v.x * time,
                          c.y + dl.y * (tau * f + time) + v.y * time};
    frame.velocity = Vec2{v.x + dl.x * (1 - f), v.y + dl.y * (1 - f)};
    frame.course = s.coursePoint;
    ++frameInTick;
    return frame;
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
