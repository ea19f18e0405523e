#pragma once

#include "motion/figures.h"
#include "tuning/comparison.h"

#include <span>
#include <string>
#include <string_view>

namespace tuning {

/// A figure an analysis settles into, as the windows name and explain it.
struct SettledInfo {
    std::string_view key;     ///< the figures view's name for it: "capture"
    std::string_view meaning; ///< what it is, a clause: "model time until ..."
    std::string_view unit;    ///< "seconds of model time"; empty for a ratio or count without one
};

/// Every settled figure the windows show, one entry each, so their tooltips agree.
std::span<const SettledInfo> settledFigures();

/// One short sentence on a dialog field: what it means and its unit, from the table of
/// figures: "Target speed, in length units per second."
std::string fieldHelp(motion::Field field);
/// The same for a settled figure, by its key; empty for an unknown key.
std::string settledHelp(std::string_view key);
/// The same for a comparison row: a figure's words are its field's.
std::string rowHelp(Row row);

} // namespace tuning
