// SPDX-License-Identifier: MIT
// A few calls over libtrevalo shaped for JavaScript: numbers and strings in and out, no
// structs to lay out by hand in the module's memory. The page holds one ship at a time, so
// the state here is one def, one summary and one ship in flight.
#include "trevalo/trevalo.h"

#include "analysis/csv.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

trevalo_ship_def shipDef = trevalo_default_ship_def();
trevalo_summary_result summary{};
trevalo_ship* flying = nullptr;
std::array<char, 512> message{};
std::array<char, 32> number{};

/// The def's figures in the order of the page's table (and of the ship file).
double figureOf(const trevalo_ship_def& def, int index)
{
    switch (index) {
    case 0: return def.max_speed;
    case 1: return def.base_orbit;
    case 2: return def.mass;
    case 3: return def.agility;
    case 4: return def.delta;
    default: return std::numeric_limits<double>::quiet_NaN();
    }
}

/// `v` as the tool prints it (shortest text that reads back to the same double); empty for
/// an undefined figure, as in the tool's summary.
const char* textOf(double v, bool defined)
{
    char* end = defined ? analysis::formatDouble(number.data(), number.data() + number.size() - 1, v) : number.data();
    *end = '\0';
    return number.data();
}

/// A count in whole digits, as the tool prints it (1000000, not 1e+06).
const char* countText(std::uint64_t n)
{
    std::snprintf(number.data(), number.size(), "%llu", static_cast<unsigned long long>(n));
    return number.data();
}

std::uint64_t mix(std::uint64_t hash, double v)
{
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int byte = 0; byte < 8; ++byte) // least significant first, as trevalo-trace --hash
        hash = (hash ^ ((bits >> (8 * byte)) & 0xff)) * 0x100000001b3;
    return hash;
}

} // namespace

extern "C" {

/// Reads a ship (or session) file's text; on failure web_message() says why and the
/// current ship stays. Returns a trevalo_status.
trevalo_status web_load(const char* text, size_t length)
{
    trevalo_ship_def read{};
    const trevalo_status status = trevalo_ship_def_from_string(text, length, &read, message.data(), message.size());
    if (status == TREVALO_OK)
        shipDef = read;
    return status;
}

/// Takes the dialog's default ship.
void web_load_default(void)
{
    shipDef = trevalo_default_ship_def();
}

/// What the last failed web_load found wrong.
const char* web_message(void)
{
    return message.data();
}

/// Figure `index` of the current ship (0 MaxSpeed, 1 BaseOrbit, 2 Mass, 3 Agility, 4 Delta)
/// as the tool prints it.
const char* web_def_figure(int index)
{
    return textOf(figureOf(shipDef, index), true);
}

/// The golden hash of the current ship's first `frames` frames (16 hexadecimal digits), as
/// trevalo-trace --hash works it out; empty if the ship cannot fly.
const char* web_hash_text(double frames)
{
    static std::array<char, 17> hex{};
    hex[0] = '\0';
    trevalo_ship* ship = nullptr;
    if (!(frames >= 1 && frames <= 1e9) || trevalo_ship_create(&shipDef, &ship) != TREVALO_OK)
        return hex.data();
    std::uint64_t hash = 0xcbf29ce484222325;
    const auto count = static_cast<std::uint64_t>(frames);
    for (std::uint64_t i = 0; i < count; ++i) {
        trevalo_vec2 p{}, v{};
        if (i > 0)
            trevalo_ship_step(ship, 1);
        trevalo_ship_position(ship, &p);
        trevalo_ship_velocity(ship, &v);
        hash = mix(mix(mix(mix(hash, p.x), p.y), v.x), v.y);
    }
    trevalo_ship_destroy(ship);
    std::snprintf(hex.data(), hex.size(), "%016llx", static_cast<unsigned long long>(hash));
    return hex.data();
}

/// Works out the current ship's summary until settled; returns a trevalo_status.
trevalo_status web_summarise(void)
{
    return trevalo_summary(&shipDef, 0, &summary);
}

/// A figure of the last summary as the tool prints it, empty when undefined: 0 frames,
/// 1 laps, 2 settled, then capture_time, period, r_min, r_mean, r_max, offset,
/// closest_approach, speed_min, speed_mean, speed_max (3 to 12).
const char* web_summary_figure(int index)
{
    const trevalo_summary_result& s = summary;
    switch (index) {
    case 0: return countText(s.frames);
    case 1: return countText(s.laps);
    case 2: return s.settled ? "yes" : "no";
    default: break;
    }
    const double figures[] = {s.capture_time, s.period,    s.r_min,     s.r_mean,     s.r_max,
                              s.offset,       s.closest_approach, s.speed_min, s.speed_mean, s.speed_max};
    const int k = index - 3;
    if (k < 0 || k >= static_cast<int>(std::size(figures)))
        return "";
    return textOf(figures[k], (s.defined & (1u << k)) != 0);
}

/// Starts the current ship's run afresh at frame 0; returns a trevalo_status.
trevalo_status web_fly_start(void)
{
    trevalo_ship_destroy(flying);
    flying = nullptr;
    return trevalo_ship_create(&shipDef, &flying);
}

/// Steps the ship in flight by `frames` frames; returns a trevalo_status.
trevalo_status web_fly_step(int frames)
{
    if (frames < 0)
        return TREVALO_ERROR_BAD_ARGUMENT;
    return trevalo_ship_step(flying, static_cast<uint64_t>(frames));
}

/// The position of the ship in flight, length units from the orbit's centre (0 with none).
double web_fly_x(void)
{
    trevalo_vec2 p{};
    trevalo_ship_position(flying, &p);
    return p.x;
}

/// As web_fly_x, the y coordinate.
double web_fly_y(void)
{
    trevalo_vec2 p{};
    trevalo_ship_position(flying, &p);
    return p.y;
}

/// The frame number of the ship in flight.
double web_fly_frame(void)
{
    uint64_t frame = 0;
    trevalo_ship_frame(flying, &frame);
    return static_cast<double>(frame);
}

} // extern "C"
