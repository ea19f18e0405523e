// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// True when `stream` writes to a terminal (a console on Windows), false for a file or pipe.
bool isTerminal(std::FILE* stream);

/// Makes `stream` pass bytes through unchanged. On Windows a stream starts in text mode,
/// which writes every "\n" as "\r\n", so a CSV would differ from the one Linux prints; elsewhere
/// this does nothing. Call before anything is written to the stream.
void setBinaryMode(std::FILE* stream);

/// A new stream writing to the open file `fd` (standard output, say) that writes every byte
/// even when the file is a pipe someone made non-blocking: a write that finds the pipe full
/// waits for room instead of failing with EAGAIN, whose bytes the C library's own stream would
/// drop. Node makes its standard output such a pipe whenever it touches it, and the WebAssembly
/// build's writes are Node's; a native program may inherit one from whoever shares the pipe.
/// A closed pipe still fails the write (EPIPE, or SIGPIPE where it is not ignored). Closing the
/// stream flushes it and leaves `fd` open. Null, with errno set, when it cannot be made, and on
/// Windows, whose pipes are never non-blocking.
std::FILE* openPatientStream(int fd);

/// `text` with every byte that is not part of well-formed UTF-8 (an overlong form, a
/// surrogate, past U+10FFFF, cut short) written as \xNN, so that a message quoting a file or
/// an argument never hands a terminal or a window broken text.
std::string wellFormedText(std::string_view text);

/// File names and arguments are UTF-8 inside the programs on every system. Linux and the
/// others hand them over as bytes, taken as they are; Windows' narrow forms (argv,
/// fopen) speak the ANSI code page, which holds neither "ü" everywhere nor any CJK name, so
/// there the wide forms are used and converted at the edge.

/// The file named `name` (UTF-8) as the system names it; empty when `name` is not UTF-8 on
/// Windows (no file has that name there).
std::filesystem::path filePath(const std::string& name);

/// std::fopen for a file named in UTF-8 (`mode` as fopen's; on Windows a name that is not
/// UTF-8 fails with EILSEQ). Every file the non-Qt programs and the library open goes
/// through here.
std::FILE* openFile(const std::string& name, const char* mode);

#if defined(_WIN32)
/// The command line's arguments (without the program's name) in UTF-8, from wmain's wide ones.
std::vector<std::string> utf8Arguments(int argc, wchar_t** argv);
#endif

} // namespace platform
