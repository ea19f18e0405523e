/*
 * Pins down how numbers become text. shortestText gives the fewest digits that strtod reads back
 * to the same bits. percentText shows the fraction's own digits with the exponent raised by two
 * rather than formatting 100 × x, and offsetText adds " %". typedText and glanceText give label
 * forms, in full and to six significant figures, and shownText cuts long text by UTF-8 characters
 * and marks the cut with an ellipsis.
 */
#include "tuning/figuretext.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(FigureText, ShortestTextReadsBackAsTheSameDouble)
{
    // The cases cross both switches to exponent form: 0.0001 stays fixed but 0.00001234 does not,
    // and 1e15 stays fixed but 1e16 does not; exponents carry a sign and at least two digits.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.201179, "1.201179"}, // not the 1.20118 of six figures
        {0.1, "0.1"},
        {1e-7, "1e-07"},
        {123456789.123, "123456789.123"},
        {1.00000001, "1.00000001"},
        {1.00000002, "1.00000002"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0, "0"},
        {-0.0, "-0"},
        {-2.5, "-2.5"},
        {0.0001, "0.0001"},
        {0.00001234, "1.234e-05"},
        {1e15, "1000000000000000"},
        {1e16, "1e+16"},
        {9870, "9870"},
        {1.5e300, "1.5e+300"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::nan(""), "nan"},
        {INFINITY, "inf"},
        {-INFINITY, "-inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = tuning::shortestText(c.value);
        EXPECT_EQ(text, c.text);
        if (std::isfinite(c.value)) {
            // Comparing bit patterns rather than values also tells -0 from 0; only finite values
            // are read back.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)),
                      std::bit_cast<std::uint64_t>(c.value));
        }
    }
}

/// A percentage's text as the fraction's: its power of ten two lower.
std::string asFraction(const std::string& percent)
{
    // Example: "1e-07" splits at the 'e' and its exponent -7 becomes -9, giving "1e-9"; text with
    // no exponent, such as "1.2", just gains "e-2".
    const std::size_t e = percent.find('e');
    if (e == std::string::npos)
        return percent + "e-2";
    return percent.substr(0, e) + "e" + std::to_string(std::stoi(percent.substr(e + 1)) - 2);
}

TEST(FigureText, APercentageIsTheFractionsDigitsWithThePointMoved)
{
    // 1e14 shows as "1e+16" because its percent exponent passes the fixed-form limit, and the
    // largest double's percent exceeds any double, so it exists only as text.
    const struct {
        double fraction;
        const char* percent;
    } cases[] = {
        {0.012, "1.2"}, // 100 * 0.012 is 1.2000000000000002
        {-0.0034, "-0.34"},
        {0.5, "50"},
        {1.5, "150"},
        {12.345, "1234.5"},
        {0.1 + 0.2, "30.000000000000004"},
        {1e-9, "1e-07"},
        {1e-6, "0.0001"},
        {1e13, "1000000000000000"},
        {1e14, "1e+16"},
        {1e-300, "1e-298"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+310"}, // past a double: text only
        {0, "0"},
        {INFINITY, "inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        const std::string text = tuning::percentText(c.fraction);
        EXPECT_EQ(text, c.percent);
        EXPECT_EQ(tuning::offsetText(c.fraction), text + " %");
        // The text is exactly the fraction's shortest digits: read as percent, it gives it back.
        if (std::isfinite(c.fraction)) {
            // Lowering the exponent by two and reading the text must give the fraction exactly:
            // "1.2" becomes "1.2e-2", read as 0.012.
            EXPECT_EQ(std::strtod(asFraction(text).c_str(), nullptr), c.fraction);
        }
    }
}

TEST(FigureText, NeighbouringDoublesGetDifferentTexts)
{
    // Across many magnitudes, a value and the next double up never share a text.
    for (double v = 1e-12; v < 1e18; v *= 7.3) {
        // Starting at 1e-12 and multiplying by 7.3 gives 35 values below 1e18.
        SCOPED_TRACE(v);
        const double next = std::nextafter(v, INFINITY);
        EXPECT_NE(tuning::shortestText(v), tuning::shortestText(next));
        // percentText must separate neighbours too, as it keeps every digit of the shortest text.
        EXPECT_NE(tuning::percentText(v), tuning::percentText(next));
        EXPECT_EQ(std::strtod(tuning::shortestText(next).c_str(), nullptr), next);
    }
}

} // namespace

// The limit counts characters, not bytes: "été" keeps three two-byte characters and the CJK case
// two three-byte ones, each followed by U+2026; text within the limit comes back unchanged.
TEST(FigureText, AShownTextIsCutAfterItsCharactersNotInsideOne)
{
    struct Case {
        std::string text;
        std::size_t max;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"", 3, ""},
        {"abc", 3, "abc"},
        {"abcd", 3, "abc\u2026"},
        {"\u00e9t\u00e9s", 3, "\u00e9t\u00e9\u2026"}, // two-byte characters stay whole
        {"\u65e5\u672c\u8a9e", 2, "\u65e5\u672c\u2026"},
        {std::string(50000, 'x'), 200, std::string(200, 'x') + "\u2026"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tuning::shownText(c.text, c.max), c.shown) << c.text.substr(0, 20);
}

// typedText writes exponents without '+' or padding and infinity as "1e999", which overflows back
// to infinity when read; glanceText rounds to six significant figures, so 137510.25 shows as
// 137510.
TEST(FigureText, LabelsShowNumbersAsTypedAndGlancesToSixFigures)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double v;
        const char* typed;
        const char* glance;
    } cases[] = {
        {0.5, "0.5", "0.5"},
        {1e308, "1e308", "1e308"},
        {1e-7, "1e-7", "1e-7"},
        {137510, "137510", "137510"},
        {137510.25, "137510.25", "137510"},
        {141.89541973463398, "141.89541973463398", "141.895"},
        {-2.5e20, "-2.5e20", "-2.5e20"},
        {inf, "1e999", "inf"},
        {-inf, "-1e999", "-inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(tuning::typedText(c.v), c.typed);
        EXPECT_EQ(tuning::glanceText(c.v), c.glance);
    }
    // offsetGlance shows a fraction as a percentage: 1.41895... becomes 141.895 to six figures,
    // followed by " %".
    EXPECT_EQ(tuning::offsetGlance(1.4189541973463398), "141.895 %");
}
