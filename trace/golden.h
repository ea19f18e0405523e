// SPDX-License-Identifier: MIT
#pragma once

#include "motion/figures.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace trace {

/// A ship of the golden table: every build on every platform must fly it to the same bits.
struct GoldenShip {
    std::string_view name;       ///< one word, for messages
    motion::ShipFigures figures; ///< what it is flown with
    std::uint64_t frames;        ///< frames hashed, from frame 0
};

/// The golden table: the defaults, a fast agile ship, one that never settles, one whose
/// velocities are subnormal, one with a huge Delta.
std::span<const GoldenShip> goldenShips();

/// FNV-1a (64 bits) of the first `frames` frames of a run of `figures`: for each frame in
/// order, the bits of position x, position y, velocity x, velocity y (the trace's columns),
/// each double's eight bytes least significant first. In the default float mode whatever
/// the caller's.
std::uint64_t frameHash(const motion::ShipFigures& figures, std::uint64_t frames);

/// trevalo-trace's options that trace `ship` ("--maxspeed 9870 --baseorbit 5000 ..."),
/// without --frames.
std::string traceOptions(const GoldenShip& ship);

/// Writes the header "ship,frames,fnv1a64,options" and a line per golden ship: its name,
/// frames, hash (16 hexadecimal digits) and traceOptions. False when writing failed.
bool writeHashes(std::FILE* out);

} // namespace trace
