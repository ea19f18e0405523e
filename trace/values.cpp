#include "trace/values.h"

#include "platform/console.h"
#include "run/fieldtext.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace trace {

namespace {

/// A whole number in the field grammar, or false.
bool parseNumber(std::string_view text, double& out)
{
    const run::FieldNumber n = run::scanFieldNumber(text);
    if (n.length == 0 || n.length != text.size())
        return false;
    out = n.value;
    return true;
}

/// The distance from x to the next double away from zero (infinity for the largest).
double spacing(double x)
{
    x = std::abs(x);
    return std::nextafter(x, std::numeric_limits<double>::infinity()) - x;
}

/// `text` without the spaces and tabs around it.
std::string_view trimmed(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string oneLine(std::string_view text)
{
    const std::string q = quote(text);
    return q.substr(1, q.size() - 2);
}

bool parseWhole(std::string_view text, std::uint64_t& out)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return false;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

std::vector<std::string_view> split(std::string_view text, char sep)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

FigureValues figureValues(std::string_view name, std::string_view text, std::string& error)
{
    if (text.find(':') != std::string_view::npos) {
        std::string why;
        FigureValues values = readRange(text, why);
        if (!why.empty())
            error = "option " + std::string(name) + ": " + quote(text) + " " + why;
        return values;
    }
    FigureValues values;
    for (std::string_view part : split(text, ',')) {
        double v = 0;
        if (!parseNumber(part, v)) {
            error = "option " + std::string(name) + ": " + quote(text) + " is not a number" +
                    (text.find(',') != std::string_view::npos ? " list" : "");
            return {};
        }
        // "inf" is no number here, so neither is a value too large for a double.
        if (!std::isfinite(v)) {
            error = "option " + std::string(name) + ": " + quote(text) + " is not " +
                    (text.find(',') != std::string_view::npos ? "a list of finite numbers" : "a finite number");
            return {};
        }
        values.list.push_back(v);
    }
    if (values.list.size() == 1)
        return FigureValues(values.list.front());
    values.swept = true;
    return values;
}

std::string quote(std::string_view text)
{
    std::string out = "'";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            constexpr char hex[] = "0123456789abcdef";
            out += "\\x";
            out.push_back(hex[u >> 4]);
            out.push_back(hex[u & 15]);
        } else {
            out.push_back(c);
        }
    }
    // Bytes that are not UTF-8 would show as garbage, or be taken by a terminal for a command.
    return platform::wellFormedText(out) + "'";
}

Sweep::Sweep(const motion::ShipFigures& f)
{
    for (int k = 0; k < motion::FigureCount; ++k)
        values[static_cast<std::size_t>(k)] = FigureValues(f.*motion::memberOf(static_cast<motion::Figure>(k)));
}

std::uint64_t Sweep::combinations() const
{
    std::uint64_t n = 1;
    for (const auto& v : values)
        n *= v.size();
    return n;
}

motion::ShipFigures Sweep::at(std::uint64_t i) const
{
    motion::ShipFigures f;
    for (int k = motion::FigureCount - 1; k >= 0; --k) {
        const FigureValues& v = values[static_cast<std::size_t>(k)];
        f.*motion::memberOf(static_cast<motion::Figure>(k)) = v.at(i % v.size());
        i /= v.size();
    }
    return f;
}

FigureValues readRange(std::string_view text, std::string& error)
{
    const std::vector<std::string_view> parts = split(text, ':');
    FigureValues range;
    range.swept = true;
    double stop = 0;
    if (parts.size() != 3 || !parseNumber(parts[0], range.start) || !parseNumber(parts[1], stop) ||
        !parseNumber(parts[2], range.step)) {
        error = "is not a range start:stop:step of numbers";
        return range;
    }
    const double start = range.start, step = range.step;
    if (!std::isfinite(start) || !std::isfinite(stop) || !std::isfinite(step)) {
        error = "is not a range of finite numbers";
        return range;
    }
    if (step == 0) {
        error = "has a step of 0";
        return range;
    }
    if (start == stop)
        return range; // one value, however small the step
    // The span in steps; ends far apart (-1.7e308:1.7e308) are each divided first, so that
    // their difference does not overflow.
    const double span = std::isfinite(stop - start) ? (stop - start) / step : stop / step - start / step;
    if (span < 0) {
        error = "steps away from its end";
        return range;
    }
    if (!(span < static_cast<double>(MaxCombinations))) {
        error = "has more than 100000000 values";
        return range;
    }
    // Value i counts while it does not pass stop by more than 1e-9 x step. The values
    // never go back (i x step and the sum round monotonically), so the counting ones are
    // 0 .. last for one last, found by bisection. While each value moves by more than its
    // rounding, value floor(span) + 2 is past stop by more than half a step; when it
    // still counts, the values are not all distinct.
    const auto counts = [&](std::uint64_t i) {
        const double v = FigureValues::rangeValue(start, step, i);
        return (step > 0 ? v - stop : stop - v) <= 1e-9 * std::abs(step);
    };
    const std::string tooFine = "has a step too small for its values to be distinct numbers";
    std::uint64_t last = 0, beyond = static_cast<std::uint64_t>(span) + 2;
    if (counts(beyond)) {
        error = tooFine;
        return range;
    }
    while (beyond - last > 1) {
        const std::uint64_t mid = last + (beyond - last) / 2;
        (counts(mid) ? last : beyond) = mid;
    }
    range.count = last + 1;
    if (range.count > MaxCombinations) {
        error = "has more than 100000000 values";
        return range;
    }
    // Consecutive values differ by the step within the rounding of i x step, then round
    // to doubles no coarser than at the largest magnitude; a step above both spacings
    // keeps them apart. Otherwise they are compared one by one, at most MaxCombinations.
    const double largest = std::abs(start) + std::abs(stop) + 2 * std::abs(step);
    const double reach = static_cast<double>(range.count) * std::abs(step);
    if (!(std::abs(step) > spacing(largest) + spacing(reach))) {
        for (std::uint64_t i = 0; i + 1 < range.count; ++i)
            if (range.at(i + 1) == range.at(i)) {
                error = tooFine;
                return range;
            }
    }
    return range;
}

std::pair<std::uint64_t, std::uint64_t> shardRows(std::uint64_t rows, std::uint64_t shard, std::uint64_t shards)
{
    using Wide = unsigned __int128;
    return {static_cast<std::uint64_t>(Wide(shard - 1) * rows / shards),
            static_cast<std::uint64_t>(Wide(shard) * rows / shards)};
}

std::optional<ship::ColumnBound> parseRequirement(std::string_view text, std::string& error)
{
    using ship::Column;
    using ship::ColumnBound;
    // Split at the comparison signs: one sign gives column and number, two the same way
    // round give a range. A lone '<', '>' or '=' is refused: the bounds are inclusive.
    std::vector<std::string_view> parts, signs;
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '<' && c != '>' && c != '=')
            continue;
        if (c == '=' || i + 1 == text.size() || text[i + 1] != '=') {
            error = "is not column<=b, column>=a or a<=column<=b (the bounds are inclusive)";
            return std::nullopt;
        }
        parts.push_back(trimmed(text.substr(from, i - from)));
        signs.push_back(text.substr(i, 2));
        from = ++i + 1;
    }
    parts.push_back(trimmed(text.substr(from)));
    if (parts.size() != 2 && !(parts.size() == 3 && signs[0] == signs[1])) {
        error = "is not column<=b, column>=a or a<=column<=b";
        return std::nullopt;
    }
    // "20>=capture_time" is "capture_time<=20".
    if (parts.size() == 2 && !ship::columnNamed(parts[0]) && ship::columnNamed(parts[1])) {
        std::swap(parts[0], parts[1]);
        signs[0] = signs[0] == "<=" ? ">=" : "<=";
    }
    const std::string_view name = parts.size() == 2 ? parts[0] : parts[1];
    const std::optional<Column> column = ship::columnNamed(name);
    if (!column) {
        error = name.empty()                             ? std::string("names no column")
                : name == "settled" || name == "inside" ? quote(name) + " is a flag, which a ship file's requirements set"
                                                          : "unknown column " + quote(name);
        return std::nullopt;
    }
    ColumnBound out{*column, {}};
    const auto number = [&](std::string_view part) -> std::optional<double> {
        double v = 0;
        if (!parseNumber(part, v))
            error = quote(part) + " is not a number";
        else if (!std::isfinite(v))
            error = quote(part) + " is not finite";
        else
            return v;
        return std::nullopt;
    };
    if (parts.size() == 2) {
        const std::optional<double> v = number(parts[1]);
        if (!v)
            return std::nullopt;
        (signs[0] == "<=" ? out.bound.max : out.bound.min) = v;
    } else {
        const std::optional<double> a = number(parts[0]), b = a ? number(parts[2]) : std::nullopt;
        if (!b)
            return std::nullopt;
        out.bound.min = signs[0] == "<=" ? a : b;
        out.bound.max = signs[0] == "<=" ? b : a;
    }
    if (std::string wrong = ship::boundError(out.bound); !wrong.empty()) {
        error = wrong;
        return std::nullopt;
    }
    return out;
}

} // namespace trace
