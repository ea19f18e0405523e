// SPDX-License-Identifier: MIT
#include "trace/trace.h"

#include "platform/console.h"
#include "platform/parallelfor.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

int run(const std::vector<std::string_view>& args)
{
    platform::useLeanThreads(); // many jobs fit in a limited address space
#if defined(SIGPIPE)
    // A reader that stops early (`| head`) would kill the run before it writes its report,
    // leaving an earlier run's report for CI to read: the write fails instead and the report
    // says so.
    for (const std::string_view arg : args)
        if (arg == "--junit" || arg.starts_with("--junit="))
            std::signal(SIGPIPE, SIG_IGN);
#endif
    // The CSV is the same bytes on every system, so no "\r\n" on Windows.
    platform::setBinaryMode(stdout);
    // Standard output may be a non-blocking pipe (always so under Node once it is touched):
    // the output waits for a slow reader rather than failing half written.
    std::FILE* out = platform::openPatientStream(fileno(stdout));
    if (!out)
        return trace::runCommand(args, stdout, stderr);
    const int status = trace::runCommand(args, out, stderr);
    std::fclose(out); // flushed already, or failed and said so
    return status;
}

} // namespace

#if defined(_WIN32)
// Windows hands a narrow main its arguments in the ANSI code page, which cannot spell every
// file name: take the wide ones and carry UTF-8 inside, as on the other systems.
int wmain(int argc, wchar_t** argv)
{
    const std::vector<std::string> utf8 = platform::utf8Arguments(argc, argv);
    return run(std::vector<std::string_view>(utf8.begin(), utf8.end()));
}
#else
int main(int argc, char** argv)
{
    return run(std::vector<std::string_view>(argv + 1, argv + argc));
}
#endif
