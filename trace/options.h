// SPDX-License-Identifier: MIT
#pragma once

#include "motion/integrator.h"
#include "ship/requirements.h"
#include "trace/seek.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trace {

/// The values one figure takes: start + i x step for i < count (a range, or one value),
/// or a list. Kept so, not expanded, so that a sweep costs no memory per value.
struct FigureValues {
    double start = 0;         ///< the first value of a range
    double step = 0;          ///< between consecutive values of a range
    std::uint64_t count = 1;  ///< values in the range
    std::vector<double> list; ///< the values of a list; empty for a range
    bool swept = false;       ///< given as a range or a list of more than one value

    /// One value.
    FigureValues(double value = 0) : start(value) {}
    /// How many values there are.
    std::uint64_t size() const { return list.empty() ? count : list.size(); }
    /// Value i (i < size()); the first of a range is its start as given (start + 0 x step
    /// would turn -0 into +0).
    double at(std::uint64_t i) const
    {
        if (!list.empty())
            return list[i];
        return i == 0 ? start : rangeValue(start, step, i);
    }
    /// start + i x step, rounded once, also where i x step alone is beyond the largest double.
    static double rangeValue(double start, double step, std::uint64_t i)
    {
        const double offset = static_cast<double>(i) * step;
        if (offset - offset == 0) // finite
            return start + offset;
        // The same sum at half the scale, where halving is exact, so it rounds the same.
        return 2 * (start / 2 + static_cast<double>(i) * (step / 2));
    }
};

/// The values each figure takes in a run or a sweep, in the order maxspeed, baseorbit,
/// mass, agility, delta. A plain trace has one value each.
struct Sweep {
    std::array<FigureValues, motion::FigureCount> values; ///< by motion::Figure

    /// Every figure with its one given value.
    explicit Sweep(const motion::ShipFigures& figures = {});
    /// How many combinations of the values there are.
    std::uint64_t combinations() const;
    /// Combination i, in the order of the figures with delta varying fastest.
    motion::ShipFigures at(std::uint64_t i) const;
};

/// Most combinations a sweep may have, and most values a range may have.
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
    bool hash = false;           ///< --hash: print the golden table's hashes instead
    bool check = false;          ///< --check: judge the requirements of `files`
    std::vector<std::string> files;          ///< the ship or session files --check reads
    std::vector<ship::ColumnBound> required; ///< --require's bounds, in the order given
    std::string junit;                       ///< --junit: the JUnit report's path; empty for none
    ship::Requirements shipRequirements;     ///< --ship's file's in force (they judge the pass column too)
    std::string shipFile;                    ///< --ship's file as given; empty for none
    /// --ship's file's bounds not in force (a session's rows as shown), which the pass column
    /// passes over: Requirements::passedOver.
    std::vector<ship::ColumnBound> shipPassedOver;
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

/// `text` in single quotes, control characters and bytes that are not UTF-8 escaped (\xff), so
/// that a message stays one line of text.
std::string quote(std::string_view text);

/// The usage text printed by --help.
std::string usageText();

/// A range start:stop:step: start + i x step for i = 0, 1, ... while the value does not
/// pass stop by more than 1e-9 x step; one value when start = stop. The count is worked
/// out from the numbers, not by stepping. With `error` set (and the result unusable) when
/// the text is not a range, has more than MaxCombinations values, or a step too small for
/// its consecutive values to be distinct doubles.
FigureValues readRange(std::string_view text, std::string& error);

/// Rows [first, last) of `rows` that shard `shard` of `shards` prints.
std::pair<std::uint64_t, std::uint64_t> shardRows(std::uint64_t rows, std::uint64_t shard, std::uint64_t shards);

} // namespace trace
