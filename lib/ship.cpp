// SPDX-License-Identifier: MIT
// A ship in flight: the worker's own frame computation (motion::computeFrame) on a record
// of the ship's own, so distinct ships share nothing.
#include "lib/entry.h"

#include "motion/floatmode.h"
#include "motion/integrator.h"

#include <cstddef>
#include <cstdint>
#include <limits>

struct trevalo_ship {
    motion::MotionState state; ///< run constants and integrator state; its lock is never taken
    int frameInTick = 0;       ///< computeFrame's position in the tick
    motion::Frame current;     ///< the frame numbered `frame`
    std::uint64_t frame = 0;   ///< frames stepped since the ship was made
};

namespace {

/// Starts a run of the ship's figures at `position` with `velocity` and computes its frame 0.
/// For its first tick the run holds its velocity, the target steering first sets at the
/// tick's end: the tool's run at rest is the case of velocity 0, bit for bit.
void startRun(trevalo_ship& ship, motion::Vec2 position, motion::Vec2 velocity)
{
    motion::resetShip(ship.state);
    ship.state.position = position;
    ship.state.coursePoint = position;
    ship.state.velocity = velocity;
    ship.state.targetVelocity = velocity;
    ship.frameInTick = 0;
    ship.current = motion::computeFrame(ship.state, ship.frameInTick);
}

/// Computes the next `frames` frames. Flattened: computeFrame is inlined whatever the
/// compiler's weighing of its size, and each frame is written straight into `current`; a
/// call per frame and the frame's copy were a sixth of a one-frame step.
[[gnu::flatten]] void stepFrames(trevalo_ship& ship, std::uint64_t frames)
{
    for (std::uint64_t i = 0; i < frames; ++i)
        ship.current = motion::computeFrame(ship.state, ship.frameInTick);
}

/// The same, writing each frame's position and velocity to `out` (four doubles a frame).
[[gnu::flatten]] void traceFrames(trevalo_ship& ship, std::uint64_t frames, double* out)
{
    for (std::uint64_t i = 0; i < frames; ++i, out += 4) {
        const motion::Frame f = motion::computeFrame(ship.state, ship.frameInTick);
        out[0] = f.position.x;
        out[1] = f.position.y;
        out[2] = f.velocity.x;
        out[3] = f.velocity.y;
        ship.current = f;
    }
}

trevalo_status read(const trevalo_ship* ship, trevalo_vec2* out, motion::Vec2 motion::Frame::*member)
{
    return libtrevalo::readInto(ship, out, [member](const trevalo_ship& s) {
        const motion::Vec2 v = s.current.*member;
        return trevalo_vec2{v.x, v.y};
    });
}

} // namespace

extern "C" {

trevalo_status trevalo_ship_create(const trevalo_ship_def* def, trevalo_ship** out)
{
    return libtrevalo::guarded([&]() -> trevalo_status {
        if (!def || !out)
            return TREVALO_ERROR_NULL_POINTER;
        if (!libtrevalo::finite(*def))
            return TREVALO_ERROR_NOT_FINITE;
        trevalo_ship* ship = new (std::nothrow) trevalo_ship;
        if (!ship)
            return TREVALO_ERROR_OUT_OF_MEMORY;
        motion::setUpShip(ship->state, libtrevalo::figuresOf(*def));
        startRun(*ship, libtrevalo::vecOf(def->position), libtrevalo::vecOf(def->velocity));
        *out = ship;
        return TREVALO_OK;
    });
}

void trevalo_ship_destroy(trevalo_ship* ship)
{
    delete ship;
}

trevalo_status trevalo_ship_step(trevalo_ship* ship, uint64_t frames)
{
    return libtrevalo::guarded([&]() -> trevalo_status {
        if (!ship)
            return TREVALO_ERROR_NULL_POINTER;
        if (frames > std::numeric_limits<std::uint64_t>::max() - ship->frame)
            return TREVALO_ERROR_OVERFLOW;
        stepFrames(*ship, frames);
        ship->frame += frames;
        return TREVALO_OK;
    });
}

trevalo_status trevalo_ship_trace(trevalo_ship* ship, uint64_t frames, double* out)
{
    return libtrevalo::guarded([&]() -> trevalo_status {
        if (!ship || (!out && frames != 0))
            return TREVALO_ERROR_NULL_POINTER;
        if (frames > std::numeric_limits<std::uint64_t>::max() - ship->frame ||
            frames > std::numeric_limits<std::size_t>::max() / (4 * sizeof(double)))
            return TREVALO_ERROR_OVERFLOW;
        traceFrames(*ship, frames, out);
        ship->frame += frames;
        return TREVALO_OK;
    });
}

trevalo_status trevalo_ship_position(const trevalo_ship* ship, trevalo_vec2* out)
{
    return read(ship, out, &motion::Frame::position);
}

trevalo_status trevalo_ship_velocity(const trevalo_ship* ship, trevalo_vec2* out)
{
    return read(ship, out, &motion::Frame::velocity);
}

trevalo_status trevalo_ship_course_point(const trevalo_ship* ship, trevalo_vec2* out)
{
    return read(ship, out, &motion::Frame::course);
}

trevalo_status trevalo_ship_frame(const trevalo_ship* ship, uint64_t* out)
{
    return libtrevalo::readInto(ship, out, [](const trevalo_ship& s) { return s.frame; });
}

trevalo_status trevalo_ship_tick(const trevalo_ship* ship, uint64_t* out)
{
    return libtrevalo::readInto(ship, out, [](const trevalo_ship& s) { return s.frame / motion::FramesPerTick; });
}

trevalo_status trevalo_ship_set_state(trevalo_ship* ship, trevalo_vec2 position, trevalo_vec2 velocity)
{
    return libtrevalo::guarded([&]() -> trevalo_status {
        if (!ship)
            return TREVALO_ERROR_NULL_POINTER;
        if (!libtrevalo::finite(position) || !libtrevalo::finite(velocity))
            return TREVALO_ERROR_NOT_FINITE;
        if (ship->frame % motion::FramesPerTick != 0)
            return TREVALO_ERROR_NOT_AT_TICK;
        startRun(*ship, libtrevalo::vecOf(position), libtrevalo::vecOf(velocity));
        return TREVALO_OK;
    });
}

} // extern "C"
