// SPDX-License-Identifier: MIT
#pragma once

#include "motion/figures.h"
#include "motion/motionstate.h"

#include <cstddef>
#include <cstdint>

namespace motion {

/// Many ships' runs held as arrays of doubles, one element per ship, that share one frame
/// number: the state a game reads in place and the loops step element-wise over contiguous
/// memory. Every element's arithmetic is computeFrame's (motion/framearithmetic.h), so a
/// ship's frames are the bits of the same run on a MotionState.
///
/// The fleet is a view: `ArrayCount` arrays of `count` doubles one after the other, in
/// memory its owner allocates and frees. Distinct ships may be stepped on distinct threads
/// at once; each caller sets the float mode (DefaultFloatMode) on its own thread.
struct Fleet {
    /// The arrays, each `count` doubles. Named by what computeFrame calls them: tau, the
    /// tick's delta and factor, and the tick's state (v, dl = target - v, c = p - tau dl).
    enum Array : std::size_t {
        PositionX, PositionY, VelocityX, VelocityY, CourseX, CourseY, // the current frame
        Tau, Delta, TickFactor, BaseOrbit, MaxSpeed,                  // the run's constants
        TickVelocityX, TickVelocityY, DlX, DlY, CX, CY,               // the tick's state
        Gain0,                          // tau * f_k + time_k for frame k of a tick: FramesPerTick arrays
        Time0 = Gain0 + FramesPerTick,  // frame k's instant of its tick, FramesPerTick arrays
        Keep0 = Time0 + FramesPerTick,  // 1 - f_k, FramesPerTick arrays
        ArrayCount = Keep0 + FramesPerTick
    };

    double* memory = nullptr; ///< ArrayCount * count doubles
    std::size_t count = 0;    ///< ships

    /// The first element of `array`.
    double* at(std::size_t array) const { return memory + array * count; }
};

/// Sets ship `i`'s run constants from `figures`, as setUpShip works them out (the
/// relaxation factors correctly rounded: the caller holds a DefaultFloatMode).
void setUpFleetShip(const Fleet& fleet, std::size_t i, const ShipFigures& figures);

/// Starts ship `i` at frame 0 of a tick at `position` with `velocity`, which is its target
/// for that first tick, and writes that frame. Its constants must be set.
void startFleetShip(const Fleet& fleet, std::size_t i, Vec2 position, Vec2 velocity);

/// Computes `frames` frames of ships [begin, end) from the fleet's current frame, which is
/// frame `framesDone` - 1 of its tick (computeFrame's frameInTick after it: 1 to
/// FramesPerTick). Ships are taken in blocks that stay in the core's cache across the frames.
void stepFleet(const Fleet& fleet, std::size_t begin, std::size_t end, int framesDone, std::uint64_t frames);

} // namespace motion
