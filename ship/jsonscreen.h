// SPDX-License-Identifier: MIT
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace ship {

/// What makes `text` wrong to build a JSON tree from, as a ship file's message says it (a
/// key given twice in one object, nesting or a count of values past their limits, text that
/// is not JSON); empty when nothing does. Reads the text once and keeps little of it.
std::string screenJson(std::string_view text);

/// A JSON string: escaped, and invalid UTF-8 (which no reader would take) replaced.
std::string jsonString(std::string_view text);

/// The JSON parser's message without its "[json.exception...] " tag, at most a line long:
/// its detail quotes the token it stopped in, which may be the whole file.
std::string parserMessage(const std::exception& e);

} // namespace ship
