// SPDX-License-Identifier: MIT
#include "ship/jsonscreen.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <set>
#include <vector>

namespace ship {

namespace {

using nlohmann::json;

/// Reads JSON once, without keeping it, for what would make keeping it wrong or costly: a
/// key given twice in one object, lists and objects nested deeper than MaxNesting, more than
/// MaxValues values, or text that is not JSON. (The parser's callback form would do the
/// keys too, but it looks back over an array's elements each time one of them ends, which
/// makes a long list quadratic.) Memory stays small: the keys of the objects open and a bit
/// per level.
class Screen : public nlohmann::json_sax<json> {
public:
    /// Most levels of lists and objects inside one another (a session needs 4).
    static constexpr std::size_t MaxNesting = 64;
    /// Most values, lists and objects counted too (a full session has about 1,500); each
    /// costs some tens of bytes once read, so this bounds a file's memory.
    static constexpr std::uint64_t MaxValues = 100'000;

    std::string error; ///< what is wrong, as parse() says it; empty when nothing is

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override
    {
        open_.emplace_back();
        return value() && deeper();
    }
    bool key(string_t& name) override
    {
        if (open_.back().insert(name).second)
            return true;
        error = "gives " + jsonString(name) + " twice in one object";
        return false;
    }
    bool end_object() override
    {
        open_.pop_back();
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override { return value() && deeper(); }
    bool end_array() override
    {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override
    {
        // The parser names a number beyond the largest double as out of range (406).
        if (e.id == 406)
            error = "holds a number out of range (" + parserMessage(e) + ")";
        else
            error = "is not JSON (" + parserMessage(e) + ")";
        return false;
    }

private:
    bool value()
    {
        if (++values_ <= MaxValues)
            return true;
        error = "holds more than " + std::to_string(MaxValues) + " values";
        return false;
    }
    bool deeper()
    {
        if (++depth_ <= MaxNesting)
            return true;
        error = "nests lists and objects more than " + std::to_string(MaxNesting) + " deep";
        return false;
    }

    std::vector<std::set<std::string>> open_; // the keys of each object open
    std::uint64_t values_ = 0;
    std::size_t depth_ = 0;
};

} // namespace

std::string parserMessage(const std::exception& e)
{
    constexpr std::size_t MaxDetail = 160;
    std::string what = e.what();
    what = what.substr(what.find(']') + 2);
    if (what.size() > MaxDetail)
        what = what.substr(0, MaxDetail) + "...";
    return what;
}

std::string jsonString(std::string_view text)
{
    return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string screenJson(std::string_view text)
{
    Screen screen;
    json::sax_parse(text.begin(), text.end(), &screen);
    return screen.error;
}

} // namespace ship
