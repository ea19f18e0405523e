// SPDX-License-Identifier: MIT
#include "trace/check.h"

#include "ship/shipfile.h"
#include "trace/trace.h"
#include "trace/values.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace trace {

namespace {

/// What --check knows of one file while it runs.
struct Job {
    CheckedFile file;
    ship::Requirements requirements;
    motion::ShipFigures figures;
    std::vector<double> factors;              ///< checkedFactors()
    std::vector<analysis::Summary> summaries; ///< one per factor
    std::uint64_t firstRun = 0;               ///< its first run's number among all
};

/// Reads the file of `job`, adding --require's bounds to its requirements.
void readJob(Job& job, const TraceOptions& options)
{
    std::string error;
    const auto contents = ship::readFile(job.file.name, error);
    if (!contents) {
        job.file.error = oneLine(error);
        return;
    }
    job.figures = contents->ship.figures.motion();
    job.requirements = contents->ship.requirements.inForce();
    // A session keeps the panel's rows as shown, some not in force: said, so that a file
    // whose requirements nobody can meet is not read as passing.
    job.file.passedOver = contents->ship.requirements.passedOver();
    job.requirements.bounds.insert(job.requirements.bounds.end(), options.required.begin(), options.required.end());
    job.factors = job.requirements.checkedFactors();
    job.summaries.resize(job.factors.size());
}

bool print(std::FILE* out, const std::string& line)
{
    return std::fwrite(line.data(), 1, line.size(), out) == line.size();
}

std::string plural(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

std::string verdictText(const analysis::Verdict& v)
{
    std::string text = v.columnText() + " = " + v.valueText() + ", needs " + v.requirementText();
    if (v.factor != 1)
        text += ", Delta x " + ship::numberText(v.factor);
    return text;
}

std::string passedOverText(const ship::ColumnBound& bound)
{
    return ship::requirementText(bound) + " is not in force (" + ship::boundError(bound.bound) + ")";
}

std::string passedOverLine(std::string_view file, const ship::ColumnBound& bound)
{
    return "SKIP " + oneLine(file) + ": " + passedOverText(bound) + "\n";
}

namespace {

int check(const TraceOptions& options, std::FILE* out, std::FILE* err, unsigned jobs,
          const platform::ThreadStarter& start)
{
    // Files are read, then every (file, Delta factor) run is one task, so that a few files
    // with several factors keep the cores as busy as many files do.
    std::vector<Job> work(options.files.size());
    for (std::size_t i = 0; i < work.size(); ++i)
        work[i].file.name = options.files[i];
    platform::parallelFor(work.size(), jobs, [&](std::uint64_t i) { readJob(work[i], options); }, nullptr, start);

    std::vector<std::pair<std::size_t, std::size_t>> runs; // (job, factor)
    for (std::size_t i = 0; i < work.size(); ++i) {
        work[i].firstRun = runs.size();
        for (std::size_t k = 0; k < work[i].summaries.size(); ++k)
            runs.emplace_back(i, k);
    }
    const analysis::Horizon horizon = summaryHorizon(options);
    platform::parallelFor(
        runs.size(), jobs,
        [&](std::uint64_t r) {
            Job& job = work[runs[r].first];
            const std::size_t k = runs[r].second;
            job.summaries[k] = analysis::analyse(analysis::withDeltaFactor(job.figures, job.factors[k]), horizon);
        },
        nullptr, start);

    std::size_t checked = 0, failed = 0, skipped = 0, unreadable = 0, files = 0;
    bool wrote = true;
    std::vector<CheckedFile> outcomes;
    outcomes.reserve(work.size());
    for (Job& job : work) {
        CheckedFile& file = job.file;
        if (!file.error.empty()) {
            ++unreadable;
            std::fprintf(err, "trevalo-trace: %s\n", file.error.c_str());
            outcomes.push_back(std::move(file));
            continue;
        }
        ++files;
        std::vector<analysis::FactorSummary> summaries;
        for (std::size_t k = 0; k < job.factors.size(); ++k)
            summaries.push_back({job.factors[k], &job.summaries[k]});
        file.verdicts = analysis::check(job.requirements, summaries);
        const std::string name = oneLine(file.name);
        for (const analysis::Verdict& v : file.verdicts) {
            ++checked;
            failed += v.holds ? 0 : 1;
            wrote = wrote && print(out, (v.holds ? "PASS " : "FAIL ") + name + ": " + verdictText(v) + "\n");
        }
        for (const ship::ColumnBound& b : file.passedOver) {
            ++skipped;
            wrote = wrote && print(out, passedOverLine(file.name, b));
        }
        // Rows passed over alone leave nothing checked, which is said as plainly as a file
        // without requirements is: neither a pass nor a fail.
        if (file.verdicts.empty())
            wrote = wrote && print(out, "NONE " + name + (file.passedOver.empty() ? ": no requirements\n"
                                                                                  : ": no requirements in force\n"));
        outcomes.push_back(std::move(file));
    }
    std::string count = plural(checked, "requirement", "requirements") + " checked in " +
                        plural(files, "file", "files") + ": " + std::to_string(checked - failed) + " pass, " +
                        std::to_string(failed) + " fail";
    if (skipped)
        count += ", " + std::to_string(skipped) + " skipped (not in force)";
    if (unreadable)
        count += "; " + plural(unreadable, "file", "files") + " could not be read";
    wrote = wrote && print(out, count + "\n") && std::fflush(out) == 0;
    // Output that could not be written (a reader that stopped early) fails the run, but the
    // checks were all done: the report keeps them beside the error.
    std::string fault;
    if (!wrote) {
        fault = std::string("writing the output: ") + std::strerror(errno);
        std::fprintf(err, "trevalo-trace: %s\n", fault.c_str());
    }
    if (!options.junit.empty()) {
        std::string error;
        if (!replaceFile(options.junit, junitReport(outcomes, fault), error)) {
            std::fprintf(err, "trevalo-trace: the JUnit report %s\n", error.c_str());
            return BadInput;
        }
    }
    if (!fault.empty())
        return BadInput;
    return unreadable ? BadInput : failed ? SomeFail : AllHold;
}

} // namespace

int runCheck(const TraceOptions& options, std::FILE* out, std::FILE* err, unsigned jobs,
             const platform::ThreadStarter& start)
{
    // Exit status 1 says a requirement fails, so running out of memory must not say it.
    try {
        return check(options, out, err, jobs, start);
    } catch (const std::bad_alloc&) {
        std::fprintf(err, "trevalo-trace: out of memory\n");
        if (!options.junit.empty())
            reportFault(options.junit, "out of memory", err);
        return BadInput;
    }
}

} // namespace trace
