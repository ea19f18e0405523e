// SPDX-License-Identifier: MIT
#pragma once

#include "motion/figures.h"
#include "motion/framearithmetic.h"
#include "motion/motionstate.h"
#include "platform/waitclock.h"

namespace motion {

/// The relaxation factor e^(-s/tau), correctly rounded (roundedExp). With tau zero it is its
/// limit: 1 at s = 0, else 0, so a zero time constant snaps the velocity to the target and
/// never makes a NaN. Slow: run setup computes a run's factors once (setRelaxFactors).
double relaxFactor(double s, double tau);

/// Works out the run's relaxation factors (`tickFactor`, `frameFactors`) from its agility,
/// mass, delta and framesPerTick, which must be FramesPerTick. Run setup calls it after
/// writing those and before a worker starts.
void setRelaxFactors(MotionState& s);

/// Puts the ship at the start point at rest, with no target yet, as every run begins.
void resetShip(MotionState& s);

/// Writes the figures, ten frames per tick and the relaxation factors into `s`, then resets
/// the ship: a run without the dialog (the trace tool, tests, benchmarks).
void setUpShip(MotionState& s, const ShipFigures& figures = {});

/// Computes one frame from `s`: performs the tick (and steering) when `frameInTick` has
/// reached `framesPerTick`, then evaluates the exact state at the frame's instant and
/// advances `frameInTick`, with motion/framearithmetic.h's arithmetic (the fleet's too).
/// Touches only `s`'s run constants and integrator state; needs no thread, clock or lock.
/// Inline: a call per frame costs the library's one-frame step a sixth of its time.
inline Frame computeFrame(MotionState& s, int& frameInTick)
{
    const double tau = s.agility * s.mass;
    TickAxis x = tickAxis(s.position.x, s.velocity.x, s.targetVelocity.x, tau);
    TickAxis y = tickAxis(s.position.y, s.velocity.y, s.targetVelocity.y, tau);

    if (frameInTick == s.framesPerTick) {
        frameInTick = 0;
        const Tick tick = nextTick(x, y, instantOf(s.delta, tau, s.tickFactor), tau, s.baseOrbit, s.maxSpeed);
        s.position = tick.position;
        s.velocity = Vec2{tick.x.velocity, tick.y.velocity};
        s.targetVelocity = tick.steering.target;
        s.coursePoint = tick.steering.point;
        x = tick.x;
        y = tick.y;
    }

    const Instant at = instantOf(frameTime(frameInTick, s.delta, s.framesPerTick), tau, s.frameFactors[frameInTick]);
    Frame frame;
    frame.position = Vec2{positionAt(x, at), positionAt(y, at)};
    frame.velocity = Vec2{velocityAt(x, at), velocityAt(y, at)};
    frame.course = s.coursePoint;
    ++frameInTick;
    return frame;
}

/// The worker: computes, publishes and paces frames until a publication reads the stop
/// flag, then returns 0. `stepMs` is real-time milliseconds per frame; 0 runs unpaced and
/// a negative value waits after each frame until `clock` is woken. A wake-up ends the
/// current wait at once. Runs on its own thread; `s` must outlive it.
int MotionThreadProc(int stepMs, platform::WaitClock& clock, MotionState& s = motionState);

} // namespace motion
