#include "trace/trace.h"

#include "platform/console.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    // The CSV is the same bytes on every system, so no "\r\n" on Windows.
    platform::setBinaryMode(stdout);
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
    const bool ok = o.summary ? trace::writeSummaries(o, stdout, jobs, platform::isTerminal(stderr) ? stderr : nullptr)
                              : trace::writeTrace(o, stdout, jobs);
    if (!ok) {
        std::perror("trevalo-trace: writing the output");
        return 1;
    }
    return 0;
}
