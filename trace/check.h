// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/requirementcheck.h"
#include "platform/parallelfor.h"
#include "ship/requirements.h"
#include "trace/options.h"

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// trevalo-trace --check: the requirements of ship files judged, printed and reported as
/// JUnit XML.
namespace trace {

/// One file's outcome.
struct CheckedFile {
    std::string name;                         ///< as given on the command line
    std::string error;                        ///< why it could not be checked; empty when it was
    std::vector<analysis::Verdict> verdicts;  ///< for each Delta factor in turn, 1 first
    /// The file's bounds passed over, not being in force (Requirements::passedOver).
    std::vector<ship::ColumnBound> passedOver;
};

/// Exit statuses of --check.
enum CheckStatus : int { AllHold = 0, SomeFail = 1, BadInput = 2 };

/// Checks every file of options.files: reads them, runs each ship for each of its Delta
/// factors (over the options' horizon; files and factors on `jobs` threads), judges its
/// requirements with --require's added, prints a line per verdict and a count line to `out`,
/// a line per file that could not be read to `err`, and writes the JUnit report when asked.
/// Returns AllHold, SomeFail, or BadInput when a file could not be read, the output or the
/// report could not be written or memory ran out.
int runCheck(const TraceOptions& options, std::FILE* out, std::FILE* err, unsigned jobs = 1,
             const platform::ThreadStarter& start = platform::startThread);

/// A verdict in words: "capture_time = 18, needs capture_time <= 20", with ", Delta x 2"
/// after it when its Delta factor is not 1.
std::string verdictText(const analysis::Verdict& verdict);

/// A bound passed over in words: "0.5 <= offset <= 0.1 is not in force (min above max)".
std::string passedOverText(const ship::ColumnBound& bound);
/// The line saying that `file`'s `bound` is passed over, not judged, as --check prints it and
/// --summary's pass column tells it: "SKIP tuning.json: " and passedOverText, a line end.
std::string passedOverLine(std::string_view file, const ship::ColumnBound& bound);

/// The JUnit XML report of `files`: a testsuite per file (named by the file), a testcase per
/// verdict named by verdictText, a failure naming it again for one that does not hold, a
/// skipped testcase per bound passed over (named by passedOverText), and for a file that
/// could not be read a testcase "read" with an error. With a `fault` (output that could not
/// be written), a last testsuite "trevalo-trace --check" whose testcase "run" has an error
/// saying it, so that the report says the run failed and still holds every check done.
std::string junitReport(std::span<const CheckedFile> files, std::string_view fault = {});

/// The JUnit XML report of a run that could not check (a bad option, no memory left):
/// junitReport of no file with `fault`, so that an earlier run's report is not read as this
/// run's.
std::string junitErrorReport(std::string_view fault);

/// Writes junitErrorReport(fault) as `path` (replaceFile); says on `err` when that fails.
void reportFault(const std::string& path, const std::string& fault, std::FILE* err);

/// Text for XML: & < > " ' as entities; control characters other than tab and line end,
/// which XML 1.0 cannot hold, and bytes that are not UTF-8 as \xNN.
std::string xmlText(std::string_view text);

/// Writes `text` as the file `path` through a temporary file beside it and a rename, so
/// that the file is either the whole of `text` or as it was. False with `error` set (naming
/// the path) when that fails; no temporary file is left.
bool replaceFile(const std::string& path, std::string_view text, std::string& error);

} // namespace trace
