#pragma once

#include "motion/integrator.h"
#include "trace/seek.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trace {

/// The values each figure takes in a run or a sweep, in the order maxspeed, baseorbit,
/// mass, agility, delta. A plain trace has one value each.
struct Sweep {
    std::array<std::vector<double>, 5> values;

    /// Every figure with its one given value.
    explicit Sweep(const motion::ShipFigures& figures = {});
    /// How many combinations of the values there are.
    std::uint64_t combinations() const;
    /// Combination i, in the order of the figures with delta varying fastest.
    motion::ShipFigures at(std::uint64_t i) const;
};

/// Most combinations a sweep may have.
constexpr std::uint64_t MaxCombinations = 100'000'000;

/// What one run of trevalo-trace does.
struct TraceOptions {
    motion::ShipFigures figures; ///< the figures of a plain trace (the first of each sweep list)
    Sweep sweep;                 ///< all values of each figure
    std::uint64_t frames = 1000; ///< frames computed, numbered from 0
    bool framesGiven = false;    ///< --frames was given (a summary then runs that many frames)
    std::uint64_t every = 1;     ///< print the frames whose number is a multiple of this
    bool summary = false;        ///< print the orbit summary instead of the frames
    unsigned jobs = 0;           ///< threads; 0: one per core
    std::uint64_t shard = 1;     ///< print only slice `shard` ...
    std::uint64_t shards = 1;    ///< ... of this many contiguous slices of the rows
    std::optional<SeekOptions> seek; ///< --seek: a goal seek instead of the frames
    bool help = false;
};

/// Options, or the one-line message that says what is wrong with them.
struct ParsedOptions {
    TraceOptions options;
    std::string error; ///< empty when the arguments were good
};

/// Reads the arguments that follow the program name. Accepts "--name value" and
/// "--name=value". A number must be whole in the dialog's field grammar; a figure may also
/// be a range start:stop:step or a comma list, with --summary.
ParsedOptions parseOptions(std::span<const std::string_view> args);

/// The usage text printed by --help.
std::string usageText();

/// The values of a range start:stop:step: start + i x step for i = 0, 1, ... while the
/// value does not pass stop by more than 1e-9 x step. Empty with `error` set when the
/// range is not one, or has more than MaxCombinations values.
std::vector<double> expandRange(std::string_view text, std::string& error);

/// Rows [first, last) of `rows` that shard `shard` of `shards` prints.
std::pair<std::uint64_t, std::uint64_t> shardRows(std::uint64_t rows, std::uint64_t shard, std::uint64_t shards);

} // namespace trace
