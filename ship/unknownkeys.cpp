// SPDX-License-Identifier: MIT
#include "ship/unknownkeys.h"

#include "ship/jsonscreen.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>
#include <vector>

namespace ship {

namespace {

using nlohmann::json;

/// Writes the values of a top-level object's keys other than `known` back as JSON text,
/// numbers as the file wrote them: a tree's double would turn 1e400 into null and
/// 0.10000000000000000001 into 0.1. Keys keep the file's order.
class UnknownText : public nlohmann::json_sax<json> {
public:
    explicit UnknownText(std::initializer_list<std::string_view> known)
        : known_(known)
    {
    }
    UnknownKeys keys;

    bool null() override { return value("null"); }
    bool boolean(bool b) override { return value(b ? "true" : "false"); }
    // Only a negative integer comes here, so a 0 was written "-0": its sign is kept.
    bool number_integer(number_integer_t n) override { return value(n == 0 ? "-0" : std::to_string(n)); }
    bool number_unsigned(number_unsigned_t n) override { return value(std::to_string(n)); }
    bool number_float(number_float_t, const string_t& text) override { return value(text); }
    bool string(string_t& text) override { return value(jsonString(text)); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open('{'); }
    bool end_object() override { return close('}'); }
    bool start_array(std::size_t) override { return open('['); }
    bool end_array() override { return close(']'); }
    bool key(string_t& name) override
    {
        if (depth_ == 1) {
            collecting_ = std::find(known_.begin(), known_.end(), name) == known_.end();
            name_ = name;
            text_.clear();
            return true;
        }
        if (collecting_) {
            separate();
            text_ += jsonString(name) + ":";
            afterKey_ = true;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    void separate()
    {
        if (std::exchange(afterKey_, false) || firsts_.empty())
            return;
        if (!firsts_.back())
            text_ += ',';
        firsts_.back() = false;
    }
    void done()
    {
        if (collecting_ && depth_ == 1) {
            keys.emplace_back(name_, std::move(text_));
            collecting_ = false;
        }
    }
    bool value(std::string_view text)
    {
        if (collecting_) {
            separate();
            text_ += text;
        }
        done();
        return true;
    }
    bool open(char bracket)
    {
        if (collecting_) {
            separate();
            text_ += bracket;
            firsts_.push_back(true);
        }
        ++depth_;
        return true;
    }
    bool close(char bracket)
    {
        --depth_;
        if (collecting_ && depth_ >= 1) {
            text_ += bracket;
            firsts_.pop_back();
        }
        done();
        return true;
    }

    const std::initializer_list<std::string_view> known_;
    int depth_ = 0;
    bool collecting_ = false, afterKey_ = false;
    std::vector<bool> firsts_; ///< per open container of the value: no member written yet
    std::string name_, text_;
};

} // namespace

UnknownKeys unknownKeys(std::string_view text, std::initializer_list<std::string_view> known)
{
    UnknownText sax(known);
    json::sax_parse(text.begin(), text.end(), &sax);
    return std::move(sax.keys);
}

void writeUnknown(std::string& out, const UnknownKeys& unknown)
{
    for (const auto& [key, text] : unknown)
        out += ",\n  " + jsonString(key) + ": " + text;
}

} // namespace ship
