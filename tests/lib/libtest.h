// SPDX-License-Identifier: MIT
#pragma once

#include "trevalo/trevalo.h"

#include "motion/integrator.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

/// What the library's tests share: ships made and freed in a scope, frames read and
/// compared bit for bit.
namespace libtest {

inline constexpr double Inf = std::numeric_limits<double>::infinity();
inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

inline bool same(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

inline trevalo_ship_def defOf(const motion::ShipFigures& f)
{
    trevalo_ship_def def = trevalo_default_ship_def();
    def.max_speed = f.maxSpeed;
    def.base_orbit = f.baseOrbit;
    def.mass = f.mass;
    def.agility = f.agility;
    def.delta = f.delta;
    return def;
}

/// A ship made from `def`, freed at the end of the scope.
struct Ship {
    explicit Ship(const trevalo_ship_def& def) { EXPECT_EQ(trevalo_ship_create(&def, &ship), TREVALO_OK); }
    ~Ship() { trevalo_ship_destroy(ship); }
    Ship(const Ship&) = delete;
    Ship& operator=(const Ship&) = delete;
    trevalo_ship* ship = nullptr;
};

/// The current frame's position, velocity and course point.
inline motion::Frame frameOf(const trevalo_ship* ship)
{
    trevalo_vec2 p{}, v{}, c{};
    EXPECT_EQ(trevalo_ship_position(ship, &p), TREVALO_OK);
    EXPECT_EQ(trevalo_ship_velocity(ship, &v), TREVALO_OK);
    EXPECT_EQ(trevalo_ship_course_point(ship, &c), TREVALO_OK);
    return {{p.x, p.y}, {v.x, v.y}, {c.x, c.y}};
}

inline bool same(const motion::Frame& a, const motion::Frame& b)
{
    return same(a.position.x, b.position.x) && same(a.position.y, b.position.y) &&
           same(a.velocity.x, b.velocity.x) && same(a.velocity.y, b.velocity.y) && same(a.course.x, b.course.x) &&
           same(a.course.y, b.course.y);
}

/// trace::frameHash's FNV-1a of `frames` frames, through the library.
inline std::uint64_t libraryHash(const trevalo_ship_def& def, std::uint64_t frames)
{
    Ship s(def);
    std::uint64_t hash = 0xcbf29ce484222325;
    for (std::uint64_t i = 0; i < frames; ++i) {
        if (i > 0) {
            EXPECT_EQ(trevalo_ship_step(s.ship, 1), TREVALO_OK);
        }
        const motion::Frame f = frameOf(s.ship);
        for (const double v : {f.position.x, f.position.y, f.velocity.x, f.velocity.y}) {
            const auto bits = std::bit_cast<std::uint64_t>(v);
            for (int byte = 0; byte < 8; ++byte)
                hash = (hash ^ ((bits >> (8 * byte)) & 0xff)) * 0x100000001b3;
        }
    }
    return hash;
}

} // namespace libtest
