// SPDX-License-Identifier: MIT
#pragma once

// The library's own declarations are the exported ones; everything else stays hidden.
#pragma GCC visibility push(default)
#include "trevalo/trevalo.h"
#pragma GCC visibility pop

#include "motion/figures.h"
#include "motion/floatmode.h"
#include "motion/motionstate.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <new>

/// What every entry of the C interface shares: no exception crosses it, and a def becomes
/// the core's figures in one place.
namespace libtrevalo {

/// Runs `body` (which returns a trevalo_status) in IEEE's default float mode and turns any
/// exception into a status. The mode is taken before the body checks its arguments, so a
/// caller's flush-to-zero, denormals-are-zero or unmasked exceptions change no status, raise
/// none of the caller's flags and trap on nothing.
template <class Body>
trevalo_status guarded(Body&& body) noexcept
{
    const motion::DefaultFloatMode mode;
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

/// Whether `x` is finite, read from its exponent field: no floating-point operation, so a
/// signalling NaN raises no flag and traps on nothing whatever the mode.
inline bool finite(double x)
{
    constexpr std::uint64_t Exponent = std::uint64_t{0x7ff} << 52;
    return (std::bit_cast<std::uint64_t>(x) & Exponent) != Exponent;
}

/// Whether both coordinates are finite.
inline bool finite(trevalo_vec2 v)
{
    return finite(v.x) && finite(v.y);
}

/// Whether every figure and the start state of `def` are finite.
inline bool finite(const trevalo_ship_def& def)
{
    return finite(def.max_speed) && finite(def.base_orbit) && finite(def.mass) && finite(def.agility) &&
           finite(def.delta) && finite(def.position) && finite(def.velocity);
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
