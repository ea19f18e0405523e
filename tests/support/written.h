#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace testsupport {

/// What `write` writes to a stream; a failed write fails the test.
inline std::string written(const std::function<bool(std::FILE*)>& write)
{
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* f = open_memstream(&data, &size);
    EXPECT_TRUE(write(f));
    std::fclose(f);
    std::string out(data, size);
    std::free(data);
    return out;
}

/// The lines of `text`, without their ends.
inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

/// A file holding `text`, removed when the test ends.
struct TempFile {
    explicit TempFile(const std::string& text)
    {
        char name[] = "/tmp/trevalo-trace-ship-XXXXXX";
        const int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        path = name;
        std::FILE* f = fdopen(fd, "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    ~TempFile() { std::remove(path.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    std::string path;
};

} // namespace testsupport
