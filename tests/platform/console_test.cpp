#include "platform/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

/// A pipe whose write end is non-blocking, as Node leaves its standard output.
struct NonBlockingPipe {
    int fds[2] = {-1, -1};
    NonBlockingPipe()
    {
        if (pipe(fds) == 0)
            fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    }
    ~NonBlockingPipe()
    {
        closeEnd(0);
        closeEnd(1);
    }
    void closeEnd(int end)
    {
        if (fds[end] >= 0)
            close(fds[end]);
        fds[end] = -1;
    }
};

/// True when the pipe's write end `fd` takes no more bytes.
bool full(int fd)
{
    pollfd p{fd, POLLOUT, 0};
    return poll(&p, 1, 0) == 0;
}

/// `size` bytes that differ from one block to the next, so a dropped block shows.
std::string pattern(std::size_t size)
{
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + (i / 1000 + i) % 26);
    return text;
}

} // namespace

// A reader that starts only once the pipe is full still gets every byte: the stream waits for
// room where the C library's own stream fails with EAGAIN and drops what it held.
TEST(PatientStream, AFullNonBlockingPipeGetsEveryByte)
{
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t piece; // bytes a write hands over
    };
    const Case cases[] = {
        {"one write of 1 MB", 1 << 20, 1 << 20},
        {"lines of 37 bytes, 300 kB", 300'000, 37},
        {"pieces of 64 KiB + 1", 3 * 65537, 65537},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NonBlockingPipe p;
        ASSERT_GE(p.fds[1], 0);
        const int writeEnd = p.fds[1];
        p.fds[1] = -1; // the writer closes it
        std::FILE* stream = platform::openPatientStream(writeEnd);
        ASSERT_NE(stream, nullptr);
        const std::string text = pattern(c.size);
        std::atomic<bool> written{false};
        bool ok = true;
        std::thread writer([&] {
            for (std::size_t at = 0; at < text.size() && ok; at += c.piece) {
                const std::size_t n = std::min(c.piece, text.size() - at);
                ok = std::fwrite(text.data() + at, 1, n, stream) == n;
            }
            ok = std::fflush(stream) == 0 && ok;
            std::fclose(stream);
            close(writeEnd);
            written = true;
        });
        // Frames counted, not timed: read nothing until the writer has met a full pipe.
        while (!written && !full(writeEnd))
            std::this_thread::yield();
        std::string got;
        char buffer[4096];
        for (ssize_t n; (n = read(p.fds[0], buffer, sizeof buffer)) != 0;) {
            if (n < 0)
                break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        writer.join();
        EXPECT_TRUE(ok);
        EXPECT_EQ(got.size(), text.size());
        EXPECT_TRUE(got == text);
    }
}

// A pipe whose reader has gone fails the write at once (it never waits for room that will not
// come), with EPIPE where SIGPIPE is ignored, as under Node.
TEST(PatientStream, AClosedPipeFailsTheWrite)
{
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    NonBlockingPipe p;
    ASSERT_GE(p.fds[1], 0);
    p.closeEnd(0);
    std::FILE* stream = platform::openPatientStream(p.fds[1]);
    ASSERT_NE(stream, nullptr);
    const std::string text = pattern(200'000);
    const bool ok = std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
    const int error = errno;
    std::fclose(stream);
    std::signal(SIGPIPE, previous);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, EPIPE);
}
