#pragma once

#include "motion/integrator.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace trace {

/// What one trace prints: the ship's figures, as in the dialog, and which frames.
struct TraceOptions {
    motion::ShipFigures figures;
    std::uint64_t frames = 1000; ///< frames computed, numbered from 0
    std::uint64_t every = 1;     ///< print the frames whose number is a multiple of this
    bool help = false;
};

/// Options, or the one-line message that says what is wrong with them.
struct ParsedOptions {
    TraceOptions options;
    std::string error; ///< empty when the arguments were good
};

/// Reads the arguments that follow the program name. Accepts "--name value" and
/// "--name=value". A number must be whole in the dialog's field grammar.
ParsedOptions parseOptions(std::span<const std::string_view> args);

/// The usage text printed by --help.
std::string_view usageText();

/// Runs the motion model unpaced and writes the CSV trace (header, then a row per printed
/// frame) to `out`, turning numbers into text on `jobs` threads; the output is the same
/// for any number of jobs. Returns false when writing failed.
bool writeTrace(const TraceOptions& options, std::FILE* out, unsigned jobs = 1);

/// Appends the shortest text that reads back as `v` ("nan", "inf", "-inf" when not finite).
char* formatDouble(char* first, char* last, double v);

} // namespace trace
