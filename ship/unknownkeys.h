// SPDX-License-Identifier: MIT
#pragma once

#include "ship/shipfile.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace ship {

/// The top-level keys of the file `text` other than `known`, with their values' JSON text
/// as the file wrote it. `text` has passed the screen and the parser already.
UnknownKeys unknownKeys(std::string_view text, std::initializer_list<std::string_view> known);

/// Appends each of `unknown` as a member of the top-level object being written.
void writeUnknown(std::string& out, const UnknownKeys& unknown);

} // namespace ship
