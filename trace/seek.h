// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/seek.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trace {

/// A goal seek asked for with --seek FIGURE=START:STOP --target OUTCOME=VALUE [--samples N].
struct SeekOptions {
    analysis::Figure figure = analysis::Figure::Agility;
    double start = 0, stop = 0;
    analysis::Outcome outcome = analysis::Outcome::Offset;
    double target = 0;
    std::uint64_t samples = 64;
};

/// Reads the three options' values (`samples` empty when --samples was not given), or sets
/// `error` to the one-line message that says what is wrong with them.
std::optional<SeekOptions> parseSeek(std::string_view seek, std::string_view target, std::string_view samples,
                                     std::string& error);

} // namespace trace
