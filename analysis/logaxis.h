// SPDX-License-Identifier: MIT
#pragma once

#include "motion/correctrounding.h"

#include <cstddef>
#include <vector>

namespace analysis {

/// `count` values from `from` to `to` (0 < from < to, both finite; count >= 2) with a
/// constant ratio: value i is the double nearest to from x (to / from)^(i / (count - 1)),
/// ties to even, so the first and last are `from` and `to` exactly. The same bits on every
/// machine. Any thread.
std::vector<double> logAxisValues(double from, double to, std::size_t count);

/// from x (to / from)^(i / (count - 1)) in 256 bits: what decides value i of logAxisValues
/// when the double-word evaluation's bound straddles a midpoint between two doubles.
motion::Wide wideLogAxisValue(double from, double to, std::size_t i, std::size_t count);

} // namespace analysis
