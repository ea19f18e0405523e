// SPDX-License-Identifier: MIT
#pragma once

#include "motion/figures.h"
#include "platform/criticalsection.h"

#include <array>
#include <cstdint>

namespace motion {

/// A pair of doubles, x then y. Lengths are in BaseOrbit units, velocities in length
/// units per second of model time.
struct Vec2 {
    double x = 0.0;
    double y = 0.0;
};

/// Where every run puts the ship, in length units; fixed whatever BaseOrbit is.
constexpr Vec2 StartPosition{-25000.0, 0.0};

/// The process-wide record through which a run's pieces meet.
///
/// `stateLock` guards exactly the published frame (`shownPosition`, `shownVelocity`,
/// `shownStep`, `shownCourse`) and `stopRequested`, and is taken only by the four
/// functions below; it is never held while computing, drawing, sleeping or allocating.
/// The run parameters and derived constants are written by run setup while no worker
/// runs; the integrator state belongs to the worker while it runs; `lastDrawnPosition`
/// and `lastDrawnStep` belong to the user-interface thread.
struct MotionState {
    // Run parameters, from the dialog's fields at Start.
    double maxSpeed = 0.0;     ///< speed of every target velocity, length units per second
    double baseOrbit = 0.0;    ///< radius R of the orbit circle about the origin, length units
    double mass = 0.0;         ///< one factor of the time constant
    double agility = 0.0;      ///< the other factor; agility * mass is the time constant, seconds
    double delta = 0.0;        ///< length of one tick, seconds of model time
    double refreshRate = 0.0;  ///< renderer timer events per second, at least 1

    // Derived run constants.
    int framesPerTick = FramesPerTick; ///< frames per tick; a tick falls on every tenth frame
    double stepsPerSecond = 0.0;       ///< frames per second of real time, TimeFactor * 10
    double scale = 0.0;                ///< pixels per length unit, 75 / baseOrbit
    int clearEachFrame = 0;            ///< 1: the renderer clears the surface before each frame
    /// e^(-s/tau) at frame k's instant s = k * delta / framesPerTick of its tick, correctly
    /// rounded, set by setRelaxFactors; the initial ones are those of all-zero figures.
    std::array<double, FramesPerTick> frameFactors{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    double tickFactor = 1.0;           ///< e^(-delta/tau), correctly rounded, set with frameFactors

    // Integrator state, the worker's own while it runs.
    Vec2 position = StartPosition;     ///< position at the start of the current tick
    Vec2 velocity;                     ///< velocity at the start of the current tick
    Vec2 targetVelocity;               ///< velocity the ship relaxes towards in this tick
    Vec2 coursePoint = StartPosition;  ///< the point steering heads for in this tick

    // Published frame, under stateLock.
    Vec2 shownPosition;                ///< position of the latest frame
    Vec2 shownVelocity;                ///< velocity of the latest frame
    Vec2 shownCourse;                  ///< steering point of the latest frame
    std::int32_t shownStep = 0;        ///< number of the latest frame, from 0 in each run

    // Stop flag, under stateLock.
    int stopRequested = 0;             ///< non-zero asks the worker to return

    // Renderer bookkeeping, user-interface thread only.
    Vec2 lastDrawnPosition;            ///< published position of the frame drawn last
    std::int32_t lastDrawnStep = 0;    ///< shownStep of the frame drawn last

    platform::CriticalSection stateLock;
};

/// The one record of the process.
extern MotionState motionState;

/// One frame as the worker publishes it.
struct Frame {
    Vec2 position;
    Vec2 velocity;
    Vec2 course;
};

/// A copy of the published frame, taken in one hold of the lock.
struct Snapshot {
    Vec2 position;
    Vec2 velocity;
    Vec2 course;
    std::int32_t step = 0;
};

// The four critical sections on stateLock; no other code takes it. Inline, because the
// worker publishes tens of millions of frames a second when it runs unpaced.

/// Start: clears the stop flag. User-interface thread.
inline void clearStopRequest(MotionState& s)
{
    platform::Locker hold(s.stateLock);
    s.stopRequested = 0;
}

/// Stop: sets the stop flag. User-interface thread.
inline void requestStop(MotionState& s)
{
    platform::Locker hold(s.stateLock);
    s.stopRequested = 1;
}

/// Worker: publishes one frame; returns the stop flag read in the same hold of the lock.
inline int publishFrame(MotionState& s, const Frame& frame, std::int32_t frameNumber)
{
    platform::Locker hold(s.stateLock);
    const int stop = s.stopRequested;
    s.shownVelocity = frame.velocity;
    s.shownStep = frameNumber;
    s.shownCourse = frame.course;
    s.shownPosition = frame.position;
    return stop;
}

/// Renderer: copies the published frame.
inline Snapshot takeSnapshot(MotionState& s)
{
    platform::Locker hold(s.stateLock);
    return Snapshot{s.shownPosition, s.shownVelocity, s.shownCourse, s.shownStep};
}

} // namespace motion
