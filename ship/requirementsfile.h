// SPDX-License-Identifier: MIT
#pragma once

#include "ship/requirements.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

/// The "requirements" object of a ship or session file, and the JSON helpers it shares with
/// shipfile.cpp (the only other user of nlohmann's JSON here).
namespace ship {

/// A value named in a message: short, on one line. A list or object is named by its kind
/// only: its text could be long, and dumping one nested a million deep would recurse.
std::string shownJson(const nlohmann::json& value);

/// A JSON number that numberIn reads back as exactly `value` (finite): its shortest text,
/// numberText's, "-0" for -0.
std::string jsonNumber(double value);

/// The number `value` holds, none when it holds no number. "-0", which the parser keeps as
/// the integer 0, is -0: a file's -0 comes back with its sign and its text.
std::optional<double> numberIn(const nlohmann::json& value);

/// Whether a bound with neither side, or one that boundError finds wrong (a side not finite,
/// min above max), is a row still being filled in (a session keeps the workbench's panel as
/// it was, a side not finite as one of nonFiniteWord's words) or a fault (a ship file, read
/// by a game's CI, refuses it).
enum class Rows { Finished, Unfinished };

/// Reads `top["requirements"]` into `out` (empty when there is none). On failure returns
/// false with `error` set to "requirements: " and what is wrong.
bool readRequirements(const nlohmann::json& top, Requirements& out, std::string& error,
                      Rows rows = Rows::Finished);

/// Appends ",\n  \"requirements\": {...}" to `out`, or nothing when `requirements` is
/// empty; false with `error` set when requirementsError finds something wrong.
bool writeRequirements(std::string& out, const Requirements& requirements, std::string& error,
                       Rows rows = Rows::Finished);

} // namespace ship
