// SPDX-License-Identifier: MIT
#include "ship/requirements.h"

#include "ship/jsonscreen.h"
#include "ship/requirementsfile.h"
#include "ship/shipfile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace ship {

namespace {

using nlohmann::json;

constexpr std::string_view SettledKey = "settled";
constexpr std::string_view InsideKey = "inside";
constexpr std::string_view FactorsKey = "delta_factors";

/// A name from a file or the command line in quotes, on one line and short: control
/// characters as \xNN, at most 40 characters.
std::string inQuotes(std::string_view name)
{
    std::string out = "'";
    for (std::size_t i = 0; i < name.size() && i < 40; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f) {
            constexpr char Hex[] = "0123456789abcdef";
            out += "\\x";
            out += Hex[c >> 4];
            out += Hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + (name.size() > 40 ? "...'" : "'");
}

/// Reads one bound object {"min": a, "max": b} of column `name`.
bool readBound(const json& value, std::string_view name, Bound& bound, std::string& error, Rows rows)
{
    if (!value.is_object()) {
        error = inQuotes(name) + " is " + shownJson(value) + ", not an object with \"min\" and \"max\"";
        return false;
    }
    for (const auto& [key, side] : value.items()) {
        if (key != "min" && key != "max") {
            error = inQuotes(name) + " has " + inQuotes(key) + ", not \"min\" or \"max\"";
            return false;
        }
        std::optional<double>& kept = key == "min" ? bound.min : bound.max;
        // A session keeps a side typed as 1e999 as the word its figures use.
        if (rows == Rows::Unfinished && side.is_string())
            kept = nonFiniteNamed(side.get_ref<const std::string&>());
        else if (side.is_number())
            kept = side.get<double>();
        if (!kept) {
            error = inQuotes(name) + " " + key + " is " + shownJson(side) + ", not a number";
            return false;
        }
    }
    // {} would hold for any value, even none: surely a bound left unfinished.
    if (!bound.min && !bound.max && rows == Rows::Finished) {
        error = inQuotes(name) + " is {}, with neither \"min\" nor \"max\"";
        return false;
    }
    if (std::string wrong = boundError(bound); !wrong.empty() && rows == Rows::Finished) {
        error = wrong + " for " + inQuotes(name);
        return false;
    }
    return true;
}

std::string faultOf(const Requirements& r, Rows rows)
{
    return rows == Rows::Finished ? requirementsError(r) : sessionError(r);
}

bool readFactors(const json& value, std::vector<double>& factors, std::string& error)
{
    if (!value.is_array()) {
        error = "\"delta_factors\" is " + shownJson(value) + ", not a list";
        return false;
    }
    if (value.size() > MaxDeltaFactors) {
        error = "\"delta_factors\" has " + std::to_string(value.size()) + " factors, more than " +
                std::to_string(MaxDeltaFactors);
        return false;
    }
    for (const json& f : value) {
        if (!f.is_number()) {
            error = "delta factor " + shownJson(f) + " is not a number";
            return false;
        }
        factors.push_back(f.get<double>());
    }
    return true;
}

} // namespace

std::string shownJson(const json& value)
{
    if (value.is_array())
        return "a list";
    if (value.is_object())
        return "an object";
    std::string text = value.dump(-1, ' ', true, json::error_handler_t::replace);
    if (text.size() > 40)
        text = text.substr(0, 37) + "...";
    return text;
}

std::string jsonNumber(double value)
{
    return value == 0 && std::signbit(value) ? "-0.0" : numberText(value);
}

namespace {

constexpr std::pair<std::string_view, double> NonFinite[] = {
    {"inf", std::numeric_limits<double>::infinity()},
    {"-inf", -std::numeric_limits<double>::infinity()},
    {"nan", std::numeric_limits<double>::quiet_NaN()},
    {"-nan", -std::numeric_limits<double>::quiet_NaN()},
};

} // namespace

std::string_view nonFiniteWord(double v)
{
    if (std::isnan(v))
        return std::signbit(v) ? "-nan" : "nan";
    return v > 0 ? "inf" : "-inf";
}

std::optional<double> nonFiniteNamed(std::string_view word)
{
    for (const auto& [name, number] : NonFinite)
        if (name == word)
            return number;
    return std::nullopt;
}

bool operator==(const Bound& a, const Bound& b)
{
    const auto same = [](const std::optional<double>& x, const std::optional<double>& y) {
        return x.has_value() == y.has_value() && (!x || motion::sameBits(*x, *y));
    };
    return same(a.min, b.min) && same(a.max, b.max);
}

bool operator==(const ColumnBound& a, const ColumnBound& b)
{
    return a.column == b.column && a.bound == b.bound;
}

std::optional<Column> columnNamed(std::string_view name)
{
    const auto it = std::find(ColumnNames.begin(), ColumnNames.end(), name);
    if (it == ColumnNames.end())
        return std::nullopt;
    return static_cast<Column>(it - ColumnNames.begin());
}

std::vector<double> Requirements::checkedFactors() const
{
    std::vector<double> factors{1.0};
    for (const double f : deltaFactors)
        if (std::find(factors.begin(), factors.end(), f) == factors.end())
            factors.push_back(f);
    return factors;
}

Requirements Requirements::inForce() const
{
    Requirements kept = *this;
    std::erase_if(kept.bounds, [](const ColumnBound& b) {
        return (!b.bound.min && !b.bound.max) || !boundError(b.bound).empty();
    });
    return kept;
}

std::string boundError(const Bound& bound)
{
    for (const auto& [side, name] : {std::pair(&bound.min, "min"), std::pair(&bound.max, "max")})
        if (*side && !std::isfinite(**side))
            return std::string(name) + " is " + (std::isnan(**side) ? "not a number" : "not finite");
    if (bound.min && bound.max && *bound.min > *bound.max)
        return "min above max";
    return {};
}

std::string requirementsError(const Requirements& r)
{
    std::set<Column> seen;
    for (const ColumnBound& b : r.bounds) {
        if (static_cast<std::size_t>(b.column) >= ColumnCount)
            return "a column out of range";
        if (!seen.insert(b.column).second)
            return "column " + inQuotes(columnName(b.column)) + " bounded twice";
        if (std::string wrong = boundError(b.bound); !wrong.empty())
            return wrong + " for " + inQuotes(columnName(b.column));
    }
    if (r.deltaFactors.size() > MaxDeltaFactors)
        return "more than " + std::to_string(MaxDeltaFactors) + " delta factors";
    for (const double f : r.deltaFactors)
        if (!(f > 0) || !std::isfinite(f))
            return "delta factor " + numberText(f) + " is not " + (f > 0 ? "finite" : "above 0");
    return {};
}

std::string sessionError(const Requirements& r)
{
    Requirements sound = r;
    for (ColumnBound& b : sound.bounds)
        if (!boundError(b.bound).empty())
            b.bound = {};
    return requirementsError(sound);
}

std::string requirementText(const ColumnBound& b, std::string (*valueText)(double))
{
    const auto text = valueText ? valueText : numberText;
    const std::string name(columnName(b.column));
    const Bound& x = b.bound;
    if (x.min && x.max)
        return text(*x.min) + " <= " + name + " <= " + text(*x.max);
    if (x.min)
        return name + " >= " + text(*x.min);
    if (x.max)
        return name + " <= " + text(*x.max);
    return name;
}

std::string settledText(bool settled)
{
    return settled ? "settled" : "not settled";
}

std::string insideText(bool inside)
{
    return inside ? "inside" : "not inside";
}

bool readRequirements(const json& top, Requirements& out, std::string& error, Rows rows)
{
    out = Requirements{};
    const auto it = top.find("requirements");
    if (it == top.end())
        return true;
    const auto refuse = [&error](std::string why) {
        error = "requirements: " + std::move(why);
        return false;
    };
    if (!it->is_object())
        return refuse("is " + shownJson(*it) + ", not an object");
    std::string why;
    for (const auto& [key, value] : it->items()) {
        if (key == SettledKey || key == InsideKey) {
            if (!value.is_boolean())
                return refuse(inQuotes(key) + " is " + shownJson(value) + ", not true or false");
            (key == SettledKey ? out.settled : out.inside) = value.get<bool>();
        } else if (key == FactorsKey) {
            if (!readFactors(value, out.deltaFactors, why))
                return refuse(why);
        } else if (const std::optional<Column> column = columnNamed(key)) {
            ColumnBound b{*column, {}};
            if (!readBound(value, key, b.bound, why, rows))
                return refuse(why);
            out.bounds.push_back(b);
        } else {
            return refuse("unknown column " + inQuotes(key));
        }
    }
    std::sort(out.bounds.begin(), out.bounds.end(),
              [](const ColumnBound& a, const ColumnBound& b) { return a.column < b.column; });
    if (std::string wrong = faultOf(out, rows); !wrong.empty())
        return refuse(wrong);
    return true;
}

bool writeRequirements(std::string& out, const Requirements& r, std::string& error, Rows rows)
{
    if (r.empty())
        return true;
    if (std::string wrong = faultOf(r, rows); !wrong.empty()) {
        error = "requirements: " + wrong;
        return false;
    }
    // A bound with neither side (a row of the panel not filled in yet) holds for anything
    // and a ship file refuses it: it is left out there, which changes no verdict. A session
    // keeps the panel as the tuner left it.
    const auto sided = [rows](const ColumnBound& b) {
        return rows == Rows::Unfinished || b.bound.min || b.bound.max;
    };
    if (!r.settled && !r.inside && r.deltaFactors.empty() && std::none_of(r.bounds.begin(), r.bounds.end(), sided))
        return true;
    out += ",\n  \"requirements\": {";
    const char* separator = "\n";
    for (const ColumnBound& b : r.bounds) {
        if (!sided(b))
            continue;
        out += separator;
        out += "    \"" + std::string(columnName(b.column)) + "\": {";
        // Not finite only in a session (faultOf refuses it elsewhere): a word, as its figures.
        const auto side = [](double v) { return std::isfinite(v) ? jsonNumber(v) : jsonString(nonFiniteWord(v)); };
        if (b.bound.min)
            out += "\"min\": " + side(*b.bound.min) + (b.bound.max ? ", " : "");
        if (b.bound.max)
            out += "\"max\": " + side(*b.bound.max);
        out += "}";
        separator = ",\n";
    }
    for (const auto& [key, flag] : {std::pair(SettledKey, r.settled), std::pair(InsideKey, r.inside)}) {
        if (!flag)
            continue;
        out += separator;
        out += "    \"" + std::string(key) + "\": " + (*flag ? "true" : "false");
        separator = ",\n";
    }
    if (!r.deltaFactors.empty()) {
        out += separator;
        out += "    \"" + std::string(FactorsKey) + "\": [";
        for (std::size_t i = 0; i < r.deltaFactors.size(); ++i)
            out += (i ? ", " : "") + jsonNumber(r.deltaFactors[i]);
        out += "]";
    }
    out += "\n  }";
    return true;
}

} // namespace ship
