// SPDX-License-Identifier: MIT
#include "run/fieldtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace run {

namespace {

template <typename Char>
bool isDigit(Char c)
{
    return c >= Char('0') && c <= Char('9');
}

template <typename Char>
bool isSpace(Char c)
{
    return c == Char(' ') || c == Char('\t') || c == Char('\n') || c == Char('\v') || c == Char('\f')
        || c == Char('\r');
}

template <typename Char>
FieldNumber scan(std::basic_string_view<Char> text)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && isSpace(text[i]))
        ++i;

    bool negative = false;
    if (i < n && (text[i] == Char('+') || text[i] == Char('-'))) {
        negative = text[i] == Char('-');
        ++i;
    }

    // The accepted number, rewritten in the form from_chars reads: no sign, 'e' exponent.
    std::string digits;
    bool anyDigit = false;
    bool seenPoint = false;
    bool seenNonZero = false;
    long long intDigits = 0;   // significant digits before the point
    long long leadingFrac = 0; // zeros after the point before the first significant digit
    for (; i < n; ++i) {
        const Char c = text[i];
        if (isDigit(c)) {
            anyDigit = true;
            if (c != Char('0'))
                seenNonZero = true;
            if (!seenPoint && seenNonZero)
                ++intDigits;
            if (seenPoint && !seenNonZero)
                ++leadingFrac;
            digits.push_back(static_cast<char>(c));
        } else if (c == Char('.') && !seenPoint) {
            seenPoint = true;
            digits.push_back('.');
        } else {
            break;
        }
    }
    if (!anyDigit)
        return FieldNumber{};

    long long exponent = 0;
    if (i < n && (text[i] == Char('e') || text[i] == Char('E') || text[i] == Char('d') || text[i] == Char('D'))) {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < n && (text[j] == Char('+') || text[j] == Char('-'))) {
            expNegative = text[j] == Char('-');
            ++j;
        }
        if (j < n && isDigit(text[j])) {
            std::string expText = expNegative ? "e-" : "e";
            for (; j < n && isDigit(text[j]); ++j) {
                expText.push_back(static_cast<char>(text[j]));
                // Saturate: beyond this the value is infinite or zero anyway.
                if (exponent < 1'000'000'000)
                    exponent = exponent * 10 + (text[j] - Char('0'));
            }
            if (expNegative)
                exponent = -exponent;
            digits += expText;
            i = j;
        }
    }

    double value = 0.0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                        std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Decimal order of magnitude: positive means the value overflowed, else it underflowed.
        const long long order = (intDigits > 0 ? intDigits : -leadingFrac) + exponent;
        value = seenNonZero && order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return FieldNumber{negative ? -value : value, i};
}

template <typename Char>
FieldNumber scanPercent(std::basic_string_view<Char> text)
{
    const FieldNumber number = scan(text);
    if (number.length == 0)
        return number;
    // The grammar's number is plain ASCII once its leading white space is gone: a sign,
    // digits with at most one full stop, an exponent.
    std::string read;
    for (std::size_t k = 0; k < number.length; ++k)
        if (!isSpace(text[k]))
            read += static_cast<char>(text[k]);
    std::size_t k = 0;
    std::string out;
    if (k < read.size() && (read[k] == '+' || read[k] == '-'))
        out += read[k++];
    const std::size_t exponent = std::min(read.find_first_of("eEdD", k), read.size());
    const std::string mantissa = read.substr(k, exponent - k);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::string whole = "00" + mantissa.substr(0, point);
    const std::string fraction = point < mantissa.size() ? mantissa.substr(point + 1) : std::string();
    out += whole.substr(0, whole.size() - 2) + "." + whole.substr(whole.size() - 2) + fraction + read.substr(exponent);
    return FieldNumber{scan(std::string_view(out)).value, number.length};
}

} // namespace

FieldNumber scanPercentNumber(std::u16string_view text)
{
    return scanPercent(text);
}

FieldNumber scanPercentNumber(std::string_view text)
{
    return scanPercent(text);
}

FieldNumber scanFieldNumber(std::u16string_view text)
{
    return scan(text);
}

FieldNumber scanFieldNumber(std::string_view text)
{
    return scan(text);
}

} // namespace run
