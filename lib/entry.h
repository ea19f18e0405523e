// SPDX-License-Identifier: MIT
#pragma once

// The library's own declarations are the exported ones; everything else stays hidden.
#pragma GCC visibility push(default)
#include "trevalo/trevalo.h"
#pragma GCC visibility pop

#include "motion/figures.h"
#include "motion/motionstate.h"

#include <cmath>
#include <exception>
#include <new>

/// What every entry of the C interface shares: no exception crosses it, and a def becomes
/// the core's figures in one place.
namespace libtrevalo {

/// Runs `body` (which returns a trevalo_status) and turns any exception into a status.
template <class Body>
trevalo_status guarded(Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return TREVALO_ERROR_OUT_OF_MEMORY;
    } catch (...) {
        return TREVALO_ERROR_INTERNAL;
    }
}

/// Writes `value(*object)` to `*out`, or refuses a null pointer: the reading calls.
template <class Object, class Out, class Value>
trevalo_status readInto(const Object* object, Out* out, Value&& value)
{
    if (!object || !out)
        return TREVALO_ERROR_NULL_POINTER;
    *out = value(*object);
    return TREVALO_OK;
}

/// Whether both coordinates are finite.
inline bool finite(trevalo_vec2 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

/// Whether every figure and the start state of `def` are finite.
inline bool finite(const trevalo_ship_def& def)
{
    return std::isfinite(def.max_speed) && std::isfinite(def.base_orbit) && std::isfinite(def.mass) &&
           std::isfinite(def.agility) && std::isfinite(def.delta) && finite(def.position) && finite(def.velocity);
}

/// The core's figures of `def`.
inline motion::ShipFigures figuresOf(const trevalo_ship_def& def)
{
    return {def.max_speed, def.base_orbit, def.mass, def.agility, def.delta};
}

/// The core's vector of `v`.
inline motion::Vec2 vecOf(trevalo_vec2 v)
{
    return {v.x, v.y};
}

} // namespace libtrevalo
