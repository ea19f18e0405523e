// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

/// True when `stream` writes to a terminal (a console on Windows), false for a file or pipe.
bool isTerminal(std::FILE* stream);

/// Makes `stream` pass bytes through unchanged. On Windows a stream starts in text mode,
/// which writes every "\n" as "\r\n", so a CSV would differ from the one Linux prints; elsewhere
/// this does nothing. Call before anything is written to the stream.
void setBinaryMode(std::FILE* stream);

/// `text` with every byte that is not part of well-formed UTF-8 (an overlong form, a
/// surrogate, past U+10FFFF, cut short) written as \xNN, so that a message quoting a file or
/// an argument never hands a terminal or a window broken text.
std::string wellFormedText(std::string_view text);

} // namespace platform
