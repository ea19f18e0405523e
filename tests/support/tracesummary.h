#pragma once

#include "trace/trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

/// What `trevalo-trace --summary ...` prints for `command` (its words, the program's name
/// first), run in this process as the tool's main runs it: ThreadSanitizer cannot start a
/// process from a threaded one, and the comparison needs no process of its own.
inline std::string traceSummary(const std::string& command)
{
    std::istringstream words(command);
    std::vector<std::string> text;
    for (std::string w; words >> w;)
        text.push_back(w);
    const std::vector<std::string_view> args(text.begin() + 1, text.end());
    const trace::ParsedOptions parsed = trace::parseOptions(args);
    EXPECT_TRUE(parsed.error.empty()) << parsed.error;
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* f = open_memstream(&data, &size);
    EXPECT_TRUE(trace::writeSummaries(parsed.options, f, 2));
    std::fclose(f);
    std::string out(data, size);
    std::free(data);
    return out;
}

} // namespace testsupport
