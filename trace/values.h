#pragma once

#include "ship/requirements.h"
#include "trace/options.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The texts trevalo-trace's options take, read and checked: numbers, figures and their
/// ranges and lists. The parser (options.cpp) calls these from its option readers.
namespace trace {

/// A message with its control characters escaped: one line, whatever it quotes.
std::string oneLine(std::string_view text);

/// A whole number without sign (a leading '+' is allowed), or false.
bool parseWhole(std::string_view text, std::uint64_t& out);

/// The parts of `text` between the separators, empty ones included.
std::vector<std::string_view> split(std::string_view text, char sep);

/// Figure option `name`'s values: a number, a range or a comma list. Unusable with
/// `error` set to the one-line message when the text is bad.
FigureValues figureValues(std::string_view name, std::string_view text, std::string& error);

/// One --require text: "column<=b", "column>=a" (also "b>=column", "a<=column"),
/// "a<=column<=b" or "b>=column>=a", spaces allowed around each part, numbers in the field
/// grammar. On failure returns nothing with `error` set to what is wrong, to follow the text
/// ("unknown column 'capture_tme'", "min above max", "'x' is not a number").
std::optional<ship::ColumnBound> parseRequirement(std::string_view text, std::string& error);

} // namespace trace
