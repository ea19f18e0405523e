// SPDX-License-Identifier: MIT
#pragma once

#include "motion/motionstate.h"

#include <cmath>

// A frame's arithmetic, written once. Within a tick the velocity relaxes from v, its value
// at the tick's start, towards the target t with time constant tau; s seconds into the tick,
// with f = e^(-s/tau), dl = t - v and c = p - tau dl:
//     position(s) = c + dl (tau f + s) + v s        velocity(s) = v + dl (1 - f)
// The functions below hold one axis of one ship in plain doubles, so computeFrame (one ship)
// and the fleet's loops (one element per ship, several ships per instruction where the
// compiler can) run the same operations in the same order and get the same bits. Each
// operation is rounded alone: the build forbids contraction, and nothing here sums or
// reorders across ships.

namespace motion {

/// The instant of frame k of a tick: k * delta / framesPerTick seconds of model time, the
/// product rounded before the quotient.
inline double frameTime(int k, double delta, int framesPerTick)
{
    return (static_cast<double>(k) * delta) / framesPerTick;
}

/// What an instant of a tick weighs the tick's state by.
struct Instant {
    double time; ///< s, seconds of model time since the tick began
    double gain; ///< tau * f + s, seconds: the weight of dl in the position
    double keep; ///< 1 - f: the part of dl the velocity has reached
};

/// The instant `time` seconds into a tick whose relaxation factor there is `factor`
/// (e^(-time/tau), correctly rounded), for the time constant `tau`.
inline Instant instantOf(double time, double tau, double factor)
{
    return Instant{time, tau * factor + time, 1 - factor};
}

/// One axis of a tick's state, from which every instant of the tick follows.
struct TickAxis {
    double velocity; ///< v, at the tick's start, length units per second
    double dl;       ///< t - v, length units per second
    double c;        ///< p - tau dl, length units
};

/// The tick's state on one axis for a ship at `position` with `velocity` that steers
/// towards `target` with time constant `tau`.
inline TickAxis tickAxis(double position, double velocity, double target, double tau)
{
    const double dl = target - velocity;
    return TickAxis{velocity, dl, position - tau * dl};
}

/// The position on one axis at instant `at` of the tick, length units.
inline double positionAt(const TickAxis& a, const Instant& at)
{
    return a.c + a.dl * at.gain + a.velocity * at.time;
}

/// The velocity on one axis at instant `at` of the tick, length units per second.
inline double velocityAt(const TickAxis& a, const Instant& at)
{
    return a.velocity + a.dl * at.keep;
}

/// What steering chooses at a tick.
struct Steering {
    Vec2 target; ///< full speed towards `point`, length units per second
    Vec2 point;  ///< the tangent point of the orbit circle, or one second ahead when none
};

/// Steering from the tick position `p`: full speed `maxSpeed` towards the point where a
/// tangent from `p` touches the circle of radius `baseOrbit`; straight along +x when `p`
/// is inside or on the circle (or the tangent point is undefined). Pure. Both outcomes are
/// computed and one is kept, so a loop over ships has no branch to keep it scalar.
inline Steering steer(Vec2 p, double baseOrbit, double maxSpeed)
{
    const double r = std::sqrt(p.x * p.x + p.y * p.y);
    const double l = std::sqrt(r * r - baseOrbit * baseOrbit);
    const double k = l / baseOrbit;
    const Vec2 q{(p.x - p.y * k) / (k * k + 1), (k * p.x + p.y) / (k * k + 1)};
    const Vec2 d{q.x - p.x, q.y - p.y};
    const double n = std::sqrt(d.x * d.x + d.y * d.y);
    const Vec2 towards{d.x / n * maxSpeed, d.y / n * maxSpeed};
    // Inside or on the circle the tangent is NaN or of zero length: go along +x.
    const bool tangent = 0 < n;
    return Steering{{tangent ? towards.x : maxSpeed, tangent ? towards.y : 0.0},
                    {tangent ? q.x : p.x + maxSpeed, tangent ? q.y : p.y}};
}

/// A tick begun: where the previous one ended, steering's choice from there and the new
/// tick's state on each axis.
struct Tick {
    Vec2 position;     ///< p at the tick's start, length units
    Steering steering; ///< the target of the tick and the point it heads for
    TickAxis x;        ///< the tick's state along x (its velocity is v.x at the start)
    TickAxis y;        ///< the same along y
};

/// The tick after the one whose state is (`x`, `y`): the ship at that tick's `end` (its
/// whole length, with the tick's relaxation factor), steering from there for `baseOrbit`
/// and `maxSpeed`, and the state towards the new target for the time constant `tau`.
inline Tick nextTick(const TickAxis& x, const TickAxis& y, const Instant& end, double tau, double baseOrbit,
                     double maxSpeed)
{
    const Vec2 p{positionAt(x, end), positionAt(y, end)};
    const Vec2 v{velocityAt(x, end), velocityAt(y, end)};
    const Steering st = steer(p, baseOrbit, maxSpeed);
    return Tick{p, st, tickAxis(p.x, v.x, st.target.x, tau), tickAxis(p.y, v.y, st.target.y, tau)};
}

} // namespace motion
