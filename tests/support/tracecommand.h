#pragma once

#include "trace/trace.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

/// What trevalo-trace gave: its exit status and what it wrote to standard output and error.
struct CommandResult {
    int status;
    std::string out, err;
};

/// trevalo-trace run in-process with `start` starting its threads, its standard output to
/// `out` (a full device, say; the result's `out` is then empty) or, with none, kept.
inline CommandResult command(std::vector<std::string_view> args, std::FILE* out,
                             const platform::ThreadStarter& start = platform::startThread)
{
    CommandResult r{};
    std::string* texts[] = {&r.out, &r.err};
    char* data[2] = {};
    std::size_t size[2] = {};
    std::FILE* f[2] = {out ? nullptr : open_memstream(&data[0], &size[0]), open_memstream(&data[1], &size[1])};
    r.status = trace::runCommand(args, out ? out : f[0], f[1], start);
    for (int k = 0; k < 2; ++k) {
        if (!f[k])
            continue;
        std::fclose(f[k]);
        texts[k]->assign(data[k], size[k]);
        std::free(data[k]);
    }
    return r;
}

/// trevalo-trace run in-process with `start` starting its threads.
inline CommandResult command(std::vector<std::string_view> args,
                             const platform::ThreadStarter& start = platform::startThread)
{
    return command(std::move(args), nullptr, start);
}

} // namespace testsupport
