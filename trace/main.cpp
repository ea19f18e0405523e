#include "trace/trace.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

int main(int argc, char** argv)
{
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const trace::ParsedOptions parsed = trace::parseOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "trevalo-trace: %s\n", parsed.error.c_str());
        return 2;
    }
    const trace::TraceOptions& o = parsed.options;
    if (o.help) {
        const std::string usage = trace::usageText();
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        return 0;
    }
    const unsigned jobs = o.jobs ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    if (o.seek) {
        const trace::SeekStatus status = trace::writeSeek(o, stdout, stderr, jobs);
        if (status == trace::SeekStatus::WriteFailed)
            std::perror("trevalo-trace: writing the output");
        return status == trace::SeekStatus::Answered ? 0 : 1;
    }
    const bool ok = o.summary ? trace::writeSummaries(o, stdout, jobs, isatty(STDERR_FILENO) ? stderr : nullptr)
                              : trace::writeTrace(o, stdout, jobs);
    if (!ok) {
        std::perror("trevalo-trace: writing the output");
        return 1;
    }
    return 0;
}
