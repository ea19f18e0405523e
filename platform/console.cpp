// SPDX-License-Identifier: MIT
#ifndef _GNU_SOURCE
#define _GNU_SOURCE // fopencookie
#endif
#include "platform/console.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <io.h>
#include <optional>
#elif defined(__EMSCRIPTEN__)
#include <emscripten.h>
#include <unistd.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

#if !defined(_WIN32)
#include <cerrno>
#include <chrono>
#include <new>
#include <thread>
#endif

namespace platform {

#if defined(_WIN32)
namespace {

/// `text` (UTF-8) in UTF-16, or nothing when it is not well-formed UTF-8.
std::optional<std::wstring> wideText(std::string_view text)
{
    if (text.empty())
        return std::wstring();
    if (text.size() > INT_MAX)
        return std::nullopt;
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (n <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), n);
    return wide;
}

/// `text` (UTF-16, NUL-terminated) in UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8Text(const wchar_t* text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return std::string();
    std::string utf8(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), n, nullptr, nullptr);
    utf8.pop_back(); // the NUL
    return utf8;
}

} // namespace
#endif

bool isTerminal(std::FILE* stream)
{
#if defined(_WIN32)
    return _isatty(_fileno(stream)) != 0;
#elif defined(__EMSCRIPTEN__)
    // Emscripten's own isatty calls its standard streams terminals even when Node's are files
    // or pipes: ask Node (its file descriptors are the machine's here), on its main thread.
    return MAIN_THREAD_EM_ASM_INT(
               {
                   return typeof process !== 'undefined' && process.versions && process.versions.node
                              ? (require('tty').isatty($0) ? 1 : 0)
                              : 0;
               },
               fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

void setBinaryMode(std::FILE* stream)
{
#if defined(_WIN32)
    _setmode(_fileno(stream), _O_BINARY);
#else
    (void)stream;
#endif
}

std::string wellFormedText(std::string_view text)
{
    std::string out;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = byte(i);
        // The length of a well-formed sequence starting here, or 0.
        std::size_t n = c < 0x80 ? 1 : c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
        if (n > 1) {
            // The second byte's range excludes overlong forms, surrogates and code points
            // beyond U+10FFFF; the others are plain continuation bytes.
            const unsigned char low = c == 0xe0 ? 0xa0 : c == 0xf0 ? 0x90 : 0x80;
            const unsigned char high = c == 0xed ? 0x9f : c == 0xf4 ? 0x8f : 0xbf;
            if (i + n > text.size() || byte(i + 1) < low || byte(i + 1) > high)
                n = 0;
            for (std::size_t k = 2; n && k < n; ++k)
                if ((byte(i + k) & 0xc0) != 0x80)
                    n = 0;
        }
        if (n == 0) {
            constexpr char hex[] = "0123456789abcdef";
            out += "\\x";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
            ++i;
            continue;
        }
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

#if defined(_WIN32)

std::FILE* openPatientStream(int)
{
    errno = ENOSYS;
    return nullptr;
}

#else

namespace {

/// What a patient stream owns: its file (not closed with it) and its buffer, larger than the C
/// library's default so that a long output takes few writes (under Node each is a call into
/// JavaScript).
struct PatientFile {
    int fd;
    char buffer[1 << 16];
};

/// Waits until `fd` may take more bytes, or has failed (the next write then says how).
void waitForRoom(int fd)
{
#if defined(__EMSCRIPTEN__)
    // Emscripten's poll calls every file ready at once; Node offers no wait on a pipe.
    (void)fd;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
#else
    pollfd p{fd, POLLOUT, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
#endif
}

ssize_t writePatiently(void* cookie, const char* data, std::size_t size)
{
    const int fd = static_cast<PatientFile*>(cookie)->fd;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            waitForRoom(fd);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n == 0)
                errno = EIO;
            return -1;
        }
    }
    return static_cast<ssize_t>(size);
}

int closePatiently(void* cookie)
{
    delete static_cast<PatientFile*>(cookie);
    return 0;
}

} // namespace

std::FILE* openPatientStream(int fd)
{
    auto* file = new (std::nothrow) PatientFile{fd, {}};
    if (!file) {
        errno = ENOMEM;
        return nullptr;
    }
    cookie_io_functions_t calls{};
    calls.write = writePatiently;
    calls.close = closePatiently;
    std::FILE* stream = fopencookie(file, "w", calls);
    if (!stream) {
        delete file;
        return nullptr;
    }
    std::setvbuf(stream, file->buffer, _IOFBF, sizeof file->buffer);
    return stream;
}

#endif

#if defined(_WIN32)

std::filesystem::path filePath(const std::string& name)
{
    if (const std::optional<std::wstring> wide = wideText(name))
        return std::filesystem::path(*wide);
    return std::filesystem::path();
}

std::FILE* openFile(const std::string& name, const char* mode)
{
    const std::optional<std::wstring> wide = wideText(name);
    if (!wide) {
        errno = EILSEQ;
        return nullptr;
    }
    std::wstring wideMode;
    for (const char* c = mode; *c; ++c)
        wideMode.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
    return _wfopen(wide->c_str(), wideMode.c_str());
}

std::vector<std::string> utf8Arguments(int argc, wchar_t** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(utf8Text(argv[i]));
    return args;
}

#else

std::filesystem::path filePath(const std::string& name)
{
    return std::filesystem::path(name);
}

std::FILE* openFile(const std::string& name, const char* mode)
{
    return std::fopen(name.c_str(), mode);
}

#endif

} // namespace platform
