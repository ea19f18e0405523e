#pragma once

#include "analysis/orbit.h"
#include "trace/options.h"

#include <cstdio>

namespace trace {

using analysis::formatDouble;

/// Runs the motion model unpaced and writes the CSV trace (header, then a row per printed
/// frame) to `out`, turning numbers into text on `jobs` threads; the output is the same
/// for any number of jobs. Returns false when writing failed.
bool writeTrace(const TraceOptions& options, std::FILE* out, unsigned jobs = 1);

/// Writes the summary CSV of every combination of the sweep (of the options' shard; the
/// header only in shard 1) to `out`, in combination order, computed on `jobs` threads;
/// the output is the same for any number of jobs. When `progress` is given, a progress
/// bar with the time left is drawn there. Returns false when writing failed.
bool writeSummaries(const TraceOptions& options, std::FILE* out, unsigned jobs = 1, std::FILE* progress = nullptr);

/// How a goal seek ended.
enum class SeekStatus { Answered, NoAnswer, WriteFailed };

/// Runs the options' goal seek on `jobs` threads and writes the header and a row per
/// answer to `out`, or when there is none the one-line message saying so to `err`.
SeekStatus writeSeek(const TraceOptions& options, std::FILE* out, std::FILE* err, unsigned jobs = 1);

/// The horizon a summary of these options runs for: --frames, or until settled.
analysis::Horizon summaryHorizon(const TraceOptions& options);

} // namespace trace
