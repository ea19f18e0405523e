#include "trace/trace.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const trace::ParsedOptions parsed = trace::parseOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "trevalo-trace: %s\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options.help) {
        const std::string_view usage = trace::usageText();
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        return 0;
    }
    if (!trace::writeTrace(parsed.options, stdout, std::max(1u, std::thread::hardware_concurrency()))) {
        std::perror("trevalo-trace: writing the trace");
        return 1;
    }
    return 0;
}
