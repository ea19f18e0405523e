#pragma once

#include "analysis/csv.h"
#include "analysis/orbit.h"
#include "platform/parallelfor.h"
#include "trace/options.h"

#include <cstdio>
#include <span>
#include <string_view>

namespace trace {

using analysis::formatDouble;

/// Writes to a C stream: the writers' sink for trevalo-trace's output.
analysis::Sink sinkOf(std::FILE* out);

/// trevalo-trace itself: reads the arguments that follow the program name, writes the
/// trace or the summary to `out` and a one-line message to `err` when something fails,
/// and returns the exit status: 0, 1 when writing, a thread or memory failed, 2 for bad
/// options; with --check, runCheck's (1: a requirement fails).
int runCommand(std::span<const std::string_view> args, std::FILE* out, std::FILE* err,
               const platform::ThreadStarter& start = platform::startThread);

/// Runs the motion model unpaced and writes the CSV trace (header, then a row per printed
/// frame) to `out`, turning numbers into text on `jobs` threads; the output is the same
/// for any number of jobs (analysis::writeTraceCsv, which says what it throws). Returns
/// false when writing failed.
bool writeTrace(const TraceOptions& options, std::FILE* out, unsigned jobs = 1,
                const platform::ThreadStarter& start = platform::startThread);

/// Writes the summary CSV of every combination of the sweep (of the options' shard; the
/// header only in shard 1) to `out`, in combination order, computed on `jobs` threads;
/// the output is the same for any number of jobs (analysis::writeSummaryCsv, which says
/// what it throws). When `progress` is given, a progress bar with the time left is drawn
/// there. Returns false when writing failed.
bool writeSummaries(const TraceOptions& options, std::FILE* out, unsigned jobs = 1, std::FILE* progress = nullptr,
                    const platform::ThreadStarter& start = platform::startThread);

/// How a goal seek ended.
enum class SeekStatus { Answered, NoAnswer, WriteFailed };

/// Runs the options' goal seek on `jobs` threads and writes the header and a row per
/// answer to `out`, or when there is none the one-line message saying so to `err`.
SeekStatus writeSeek(const TraceOptions& options, std::FILE* out, std::FILE* err, unsigned jobs = 1);

/// The horizon a summary of these options runs for: --frames, or until settled.
analysis::Horizon summaryHorizon(const TraceOptions& options);

} // namespace trace
