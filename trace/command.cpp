// SPDX-License-Identifier: MIT
#include "trace/trace.h"

#include "platform/console.h"
#include "trace/check.h"
#include "trace/golden.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <thread>

namespace trace {

namespace {

/// The --junit report named by arguments that could not be read, when they ask for --check:
/// its report must then say the run failed rather than keep an earlier run's. Empty when
/// there is none.
std::string junitNamedIn(std::span<const std::string_view> args)
{
    std::string report;
    bool check = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--")
            break;
        check = check || args[i] == "--check";
        if (args[i] == "--junit" && i + 1 < args.size() && !args[i + 1].starts_with("-"))
            report = args[++i];
        else if (args[i].starts_with("--junit="))
            report = args[i].substr(8);
    }
    return check ? report : std::string();
}

} // namespace

int runCommand(std::span<const std::string_view> args, std::FILE* out, std::FILE* err,
               const platform::ThreadStarter& start)
{
    try {
        // The program's version, from the one version record, as `trevalo --version` says it.
        if (std::find(args.begin(), args.end(), std::string_view("--version")) != args.end()) {
            if (std::fputs("trevalo-trace " TREVALO_VERSION "\n", out) >= 0 && std::fflush(out) == 0)
                return 0;
            std::fprintf(err, "trevalo-trace: writing the output: %s\n", std::strerror(errno));
            return 1;
        }
        const ParsedOptions parsed = parseOptions(args);
        if (!parsed.error.empty()) {
            std::fprintf(err, "trevalo-trace: %s\n", parsed.error.c_str());
            if (const std::string report = junitNamedIn(args); !report.empty())
                reportFault(report, parsed.error, err);
            return 2;
        }
        const TraceOptions& o = parsed.options;
        if (o.help) {
            const std::string usage = usageText();
            if (std::fwrite(usage.data(), 1, usage.size(), out) == usage.size() && std::fflush(out) == 0)
                return 0;
            std::fprintf(err, "trevalo-trace: writing the output: %s\n", std::strerror(errno));
            return 1;
        }
        if (o.hash) {
            if (writeHashes(out))
                return 0;
            std::fprintf(err, "trevalo-trace: writing the output: %s\n", std::strerror(errno));
            return 1;
        }
        const unsigned jobs = o.jobs ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
        if (o.check)
            return runCheck(o, out, err, jobs, start);
        if (o.seek) {
            const SeekStatus status = writeSeek(o, out, err, jobs);
            if (status == SeekStatus::WriteFailed)
                std::fprintf(err, "trevalo-trace: writing the output: %s\n", std::strerror(errno));
            return status == SeekStatus::Answered ? 0 : 1;
        }
        // The pass column judges a --ship session's rows in force only: those passed over are
        // said, as --check says them, so that a column of 1s is not read as meeting them.
        if (o.summary)
            for (const ship::ColumnBound& b : o.shipPassedOver)
                std::fputs(passedOverLine(o.shipFile, b).c_str(), err);
        const bool ok = o.summary ? writeSummaries(o, out, jobs, platform::isTerminal(err) ? err : nullptr, start)
                                  : writeTrace(o, out, jobs, start);
        if (!ok) {
            std::fprintf(err, "trevalo-trace: writing the output: %s\n", std::strerror(errno));
            return 1;
        }
        return 0;
    } catch (const analysis::NoThread& e) {
        std::fprintf(err, "trevalo-trace: %s\n", e.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(err, "trevalo-trace: out of memory\n");
    }
    return 1;
}

} // namespace trace
