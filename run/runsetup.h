// SPDX-License-Identifier: MIT
#pragma once

#include "motion/figures.h"

#include <cstdint>

namespace run {

/// Timer events per second never go below this.
constexpr double LowestRefreshRate = 1.0;
/// Frames per second of real time for each unit of TimeFactor (a tick per second of each).
constexpr double StepsPerTimeFactor = motion::FramesPerTick;
/// The step time of a run whose TimeFactor gives none (zero or below, or too small):
/// the worker then stands still until stopped.
constexpr std::int32_t StandStillStepMs = 2147483647;

/// The frame timer's interval: 1000 / refreshRate milliseconds, truncated. With
/// refreshRate at least 1 it lies between 0 and 1000.
unsigned timerIntervalMs(double refreshRate);

/// The worker's step time: 1000 / stepsPerSecond milliseconds, truncated; StandStillStepMs
/// when that is infinite, negative, not a number or beyond 32 bits.
std::int32_t stepTimeMs(double stepsPerSecond);

} // namespace run
