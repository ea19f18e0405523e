#pragma once

#include "ship/requirements.h"

#include <nlohmann/json.hpp>

#include <string>

/// The "requirements" object of a ship or session file, for shipfile.cpp (the only other
/// user of nlohmann's JSON here).
namespace ship {

/// Reads `top["requirements"]` into `out` (empty when there is none). On failure returns
/// false with `error` set to "requirements: " and what is wrong.
bool readRequirements(const nlohmann::json& top, Requirements& out, std::string& error);

/// Appends ",\n  \"requirements\": {...}" to `out`, or nothing when `requirements` is
/// empty; false with `error` set when requirementsError finds something wrong.
bool writeRequirements(std::string& out, const Requirements& requirements, std::string& error);

} // namespace ship
