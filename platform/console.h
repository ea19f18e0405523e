#pragma once

#include <cstdio>

namespace platform {

/// True when `stream` writes to a terminal (a console on Windows), false for a file or pipe.
bool isTerminal(std::FILE* stream);

/// Makes `stream` pass bytes through unchanged. On Windows a stream starts in text mode,
/// which writes every "\n" as "\r\n", so a CSV would differ from the one Linux prints; elsewhere
/// this does nothing. Call before anything is written to the stream.
void setBinaryMode(std::FILE* stream);

} // namespace platform
