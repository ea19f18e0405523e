/*
 * Turns doubles into text for display and for typing back in. `decimalText` moves the decimal
 * point of the shortest round-trip digits by plain text work, and the shortest, percent and offset
 * forms are built on it. The typed and glance forms strip exponent padding through `bareExponent`,
 * and `shownText` cuts a UTF-8 string to a number of characters.
 */
#include "tuning/figuretext.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace tuning {

namespace {

/// v's shortest round-trip digits times 10^shift, written out in decimal.
std::string decimalText(double v, int shift)
{
    if (std::isnan(v))
        return "nan";
    if (std::isinf(v))
        return v > 0 ? "inf" : "-inf";
    // The shortest digits in scientific form, "-d.ddde+XX": moving the point is then exact
    // text work, no arithmetic that would round.
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    if (ec != std::errc())
        return "nan"; // 32 characters always hold a double's
    const std::string text(buf, end);
    const bool negative = text.front() == '-';
    const std::size_t e = text.find('e');
    std::string digits;
    for (std::size_t k = negative ? 1 : 0; k < e; ++k)
        if (text[k] != '.')
            digits += text[k];
    // The value is 0.d1d2d3... x 10^exponent from here on.
    int exponent = std::atoi(text.c_str() + e + 1) + 1 + (digits == "0" ? 0 : shift);
    const int length = static_cast<int>(digits.size());

    std::string out = negative ? "-" : "";
    // Scientific form is kept when the value's decimal exponent is below -4 or at least 16. For
    // example, 1e-5 becomes "1e-05", with the exponent always padded to two digits.
    if (exponent - 1 < -4 || exponent - 1 >= 16) {
        out += digits.front();
        if (length > 1) {
            // Appended in two steps: "." + a temporary trips g++ 12's -Wrestrict (a false alarm).
            out += '.';
            out += digits.substr(1);
        }
        const int shown = exponent - 1;
        out += shown < 0 ? "e-" : "e+";
        const std::string power = std::to_string(std::abs(shown));
        out += (power.size() < 2 ? "0" : "") + power;
    } else if (exponent <= 0) {
        out += "0." + std::string(static_cast<std::size_t>(-exponent), '0') + digits;
    } else if (exponent >= length) {
        out += digits + std::string(static_cast<std::size_t>(exponent - length), '0');
    } else {
        // Example: digits "12345" with exponent 4 gives "1234.5".
        out += digits.substr(0, static_cast<std::size_t>(exponent)) + "." +
               digits.substr(static_cast<std::size_t>(exponent));
    }
    return out;
}

} // namespace

std::string shortestText(double v)
{
    return decimalText(v, 0);
}

std::string percentText(double fraction)
{
    // A shift of 2 multiplies by 100 exactly: 0.0123 gives "1.23e-02", then exponent -1 + 1 + 2 =
    // 1, so the result is "1.23".
    return decimalText(fraction, 2);
}

std::string offsetText(double fraction)
{
    return percentText(fraction) + " %";
}

std::string figuresLine(const motion::ShipFigures& figures)
{
    // Each figure is written as "label value" in Figure order, separated by four spaces.
    std::string line;
    for (int k = 0; k < motion::FigureCount; ++k) {
        const auto figure = static_cast<motion::Figure>(k);
        if (k)
            line += "    ";
        line += std::string(motion::infoOf(figure).label) + " " + shortestText(figures.*motion::memberOf(figure));
    }
    return line;
}

namespace {

/// `text`'s exponent as typed: "1e+308" -> "1e308", "1e-07" -> "1e-7".
std::string bareExponent(std::string text)
{
    const std::size_t e = text.find('e');
    if (e == std::string::npos)
        return text;
    std::size_t digits = e + 1;
    if (digits < text.size() && text[digits] == '+')
        text.erase(digits, 1);
    else if (digits < text.size() && text[digits] == '-')
        ++digits;
    // Stops before the last character, so an all-zero exponent keeps one digit: "1e+00" becomes
    // "1e0".
    while (digits + 1 < text.size() && text[digits] == '0')
        text.erase(digits, 1);
    return text;
}

} // namespace

std::string typedText(double v)
{
    // Infinity is written as a literal beyond a double's range, not as "inf".
    if (std::isinf(v))
        return v > 0 ? "1e999" : "-1e999";
    return bareExponent(shortestText(v));
}

std::string glanceText(double v)
{
    if (!std::isfinite(v))
        return shortestText(v);
    char buf[400];
    // Values from 1e5 up to 1e15 are printed whole with no exponent (123456.7 gives "123457").
    // Other values keep six significant digits, e.g. 0.000012345 gives "1.2345e-05", which becomes
    // "1.2345e-5".
    std::snprintf(buf, sizeof buf, std::fabs(v) >= 1e5 && std::fabs(v) < 1e15 ? "%.0f" : "%.6g", v);
    return bareExponent(buf);
}

std::string offsetGlance(double fraction)
{
    return glanceText(100 * fraction) + " %";
}

std::string shownText(const std::string& text, std::size_t maxChars)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so only lead bytes are counted.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue; // inside a character
        // The cut is made just before the character after the maxChars-th, so a text of exactly
        // maxChars characters comes back whole. Example: maxChars 3 turns "abcd" into "abc…".
        if (chars++ == maxChars)
            return text.substr(0, i) + "\u2026";
    }
    return text;
}

} // namespace tuning
