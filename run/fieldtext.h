// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

namespace run {

/// How much of a text the number grammar accepts.
struct FieldNumber {
    double value = 0.0;     ///< the number; 0 when the text has no mantissa digit
    std::size_t length = 0; ///< characters taken, leading white space included; 0 when none
};

/// Reads the longest prefix of `text` that is a number: white space, an optional sign,
/// decimal digits with at most one full stop, and an optional exponent (e, E, d or D,
/// an optional sign, digits). The full stop is the decimal separator whatever the locale.
/// Out-of-range values become an infinity of the number's sign, or 0 / a subnormal.
FieldNumber scanFieldNumber(std::u16string_view text);
FieldNumber scanFieldNumber(std::string_view text);

/// Reads the longest prefix of `text` that is a number, as scanFieldNumber does, taken as a
/// percentage: the value is the fraction it stands for, read from the text with its decimal
/// point moved two places left, so that "1.2" gives the double nearest 0.012, exactly as
/// "0.012" would (100 x 0.012 is not 1.2 in doubles, and 1.2 / 100 is not 0.012). Text
/// work only, so every double's shortest percentage text reads back to it.
FieldNumber scanPercentNumber(std::u16string_view text);
FieldNumber scanPercentNumber(std::string_view text);

/// A field's text as the dialog reads it: the number its prefix gives, 0.0 when none.
inline double fieldTextToDouble(std::u16string_view text) { return scanFieldNumber(text).value; }
inline double fieldTextToDouble(std::string_view text) { return scanFieldNumber(text).value; }

} // namespace run
