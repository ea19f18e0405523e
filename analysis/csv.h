#pragma once

#include "analysis/orbit.h"
#include "motion/integrator.h"
#include "platform/parallelfor.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace analysis {

/// The CSV header of summary rows, without the line end.
std::string summaryHeader();

/// One summary as a CSV row without the line end: doubles in their shortest round-trip
/// form, an undefined figure (or one that is NaN or infinite) as an empty field, settled and
/// inside as 0 or 1.
std::string summaryRow(const Summary& summary);

/// Appends the shortest text that reads back as `v` ("nan", "inf", "-inf" when not
/// finite); needs 24 characters at most. Call it in the default float mode
/// (motion::DefaultFloatMode): under denormals-are-zero a subnormal prints as 0.
char* formatDouble(char* first, char* last, double v);

/// Takes the next piece of CSV text, in order; false when it could not be written.
using Sink = std::function<bool(std::string_view text)>;

/// Thrown by the writers when more than one job was asked for and not one thread could be
/// started; the text says why ("cannot start a thread: ...").
struct NoThread : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Writes the trace CSV of a run of `figures` (the header "frame,x,y,vx,vy", then the row of
/// every frame n < `frames` whose number is a multiple of `every`, >= 1) to `out`. The frames
/// are computed in order on one thread at a time and turned into text on up to `jobs`;
/// the text is the same for any number of jobs. Goes on with the threads that could be
/// started (none are for one job); throws NoThread when more than one job was asked for and
/// none could, std::bad_alloc when memory ran out. Returns false once `out` failed.
bool writeTraceCsv(const motion::ShipFigures& figures, std::uint64_t frames, std::uint64_t every, const Sink& out,
                   unsigned jobs = 1, const platform::ThreadStarter& start = platform::startThread);

/// Writes a summary row (summaryRow) for each of `count` runs, run i of figuresAt(i) over
/// `horizon`, to `out` in order, after the header (summaryHeader) when `header`. The rows are
/// computed on up to `jobs` threads; the text is the same for any number. `progress`, when
/// set, is told 0 first and then the rows written so far, one call at a time. Threads, memory
/// and a failed `out` as writeTraceCsv.
bool writeSummaryCsv(std::uint64_t count, const std::function<motion::ShipFigures(std::uint64_t i)>& figuresAt,
                     const Horizon& horizon, bool header, const Sink& out, unsigned jobs = 1,
                     const std::function<void(std::uint64_t rowsWritten)>& progress = {},
                     const platform::ThreadStarter& start = platform::startThread);

/// Writes `header` (unless empty) and rowAt(i) for each of `count` rows, each with its line
/// end, to `out` in order: writeSummaryCsv with rows of the caller's own (a summary row and
/// a column more). rowAt is called on up to `jobs` threads at once, for each i once.
/// Progress, threads, memory and a failed `out` as writeSummaryCsv.
bool writeRowsCsv(std::uint64_t count, const std::function<std::string(std::uint64_t i)>& rowAt,
                  const std::string& header, const Sink& out, unsigned jobs = 1,
                  const std::function<void(std::uint64_t rowsWritten)>& progress = {},
                  const platform::ThreadStarter& start = platform::startThread);

} // namespace analysis
