// trevalo-trace's option parsing on arbitrary argument lists: it must accept or give one
// line naming the problem, and what it accepts must be usable.
#include "trace/trace.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // NUL separates the arguments.
    const std::string all(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start <= all.size()) {
        const std::size_t end = std::min(all.find('\0', start), all.size());
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    // --ship opens a file, which could be a terminal or a pipe that never ends; the file
    // reader has a fuzz target of its own.
    for (const std::string& a : args)
        if (a.rfind("--ship", 0) == 0)
            return 0;
    std::vector<std::string_view> views(args.begin(), args.end());
    const trace::ParsedOptions p = trace::parseOptions(views);
    if (!p.error.empty()) {
        if (p.error.find('\n') != std::string::npos)
            std::abort();
        return 0;
    }
    if (p.options.every == 0)
        std::abort();
    // A short trace, or a short summary of a small sweep, of what was accepted must write
    // without trouble.
    trace::TraceOptions o = p.options;
    o.frames = std::min<std::uint64_t>(o.frames, 64);
    o.framesGiven = true;
    static std::FILE* sink = std::fopen("/dev/null", "w");
    if (o.summary) {
        if (o.sweep.combinations() > 8)
            return 0;
        if (!trace::writeSummaries(o, sink, 1))
            std::abort();
    } else if (!trace::writeTrace(o, sink)) {
        std::abort();
    }
    return 0;
}
