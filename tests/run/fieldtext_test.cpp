#include "run/fieldtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

struct Case {
    std::string text;
    double value;
};

std::u16string widen(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

constexpr double Inf = std::numeric_limits<double>::infinity();

} // namespace

TEST(FieldText, ReadsTheLongestNumberPrefix)
{
    const Case cases[] = {
        {"5", 5},           {"5.", 5},          {".5", 0.5},          {"12.25", 12.25},
        {"-3", -3},         {"+7", 7},          {"1,5", 1},           {" 2.5e1x", 25},
        {"1d2", 100},       {"2.5e3", 2500},    {"7E-1", 0.7},        {"1D+2", 100},
        {"5e", 5},          {"5e+", 5},         {"5ex1", 5},          {"12abc", 12},
        {"", 0},            {"abc", 0},         {"-", 0},             {".", 0},
        {"+.", 0},          {"inf", 0},         {"nan", 0},           {"-inf", 0},
        {"0x10", 0},        {"1.2.3", 1.2},     {"\t\n\v\f\r 42", 42}, {"- 1", 0},
        {"1 000", 1},       {"0.1", 0.1},       {"1e999", Inf},       {"-1e999", -Inf},
        {"1e-400", 0},      {"123456789012345678901234567890", 1.2345678901234568e29},
        {"1e99999999999999999999", Inf},        {"0e99999999999999", 0},
        {"0.000000000000000000001e400", Inf}, {"0.000000000000000000001e310", 1e289}, {"0.0001e-320", 0},
        {"9870", 9870},     {"1.201179", 1.201179},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(run::fieldTextToDouble(std::string_view(c.text)), c.value);
        EXPECT_EQ(run::fieldTextToDouble(std::u16string_view(widen(c.text))), c.value);
    }
}

TEST(FieldText, KeepsTheSignOfZeroAndOfTinyValues)
{
    EXPECT_TRUE(std::signbit(run::fieldTextToDouble(std::string_view("-0"))));
    EXPECT_TRUE(std::signbit(run::fieldTextToDouble(std::string_view("-1e-999"))));
    const double subnormal = run::fieldTextToDouble(std::string_view("1e-320"));
    EXPECT_GT(subnormal, 0.0);
    EXPECT_LT(subnormal, std::numeric_limits<double>::min());
    EXPECT_EQ(subnormal, 1e-320);
}

TEST(FieldText, RoundsCorrectlyAndReportsHowMuchItTook)
{
    // Halfway cases need every digit to round right.
    EXPECT_EQ(run::fieldTextToDouble(std::string_view("9007199254740993")), 9007199254740992.0);
    EXPECT_EQ(run::fieldTextToDouble(std::string_view("9007199254740993.0000000000000001")), 9007199254740994.0);

    EXPECT_EQ(run::scanFieldNumber(std::string_view("  12.5e3xyz")).length, 8u);
    EXPECT_EQ(run::scanFieldNumber(std::string_view("5e")).length, 1u);
    EXPECT_EQ(run::scanFieldNumber(std::string_view("abc")).length, 0u);
}

TEST(FieldText, NonAsciiCharactersEndTheNumber)
{
    EXPECT_EQ(run::fieldTextToDouble(std::u16string_view(u"12\u0663")), 12); // Arabic-Indic digit
    EXPECT_EQ(run::fieldTextToDouble(std::u16string_view(u"\u00a012")), 0);  // no-break space is not skipped
    EXPECT_EQ(run::fieldTextToDouble(std::u16string_view(u"\uff11")), 0);    // full-width one
}

TEST(FieldText, HandlesAMegabyteOfDigits)
{
    std::string text(1 << 20, '7');
    EXPECT_EQ(run::fieldTextToDouble(std::string_view(text)), Inf);
    text = "0." + std::string((1 << 20) - 3, '0') + "1";
    EXPECT_EQ(run::fieldTextToDouble(std::string_view(text)), 0.0);
    text = "1." + std::string((1 << 20) - 2, '0');
    EXPECT_EQ(run::fieldTextToDouble(std::string_view(text)), 1.0);
}

// A percentage is read by moving the decimal point in the text, so the fraction is the
// double nearest what was typed over 100, never 1/100 of a rounded double; the length
// taken is the number's, as scanFieldNumber's.
TEST(FieldText, APercentageIsReadAsTheFractionItStandsFor)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* text;
        double fraction;
        std::size_t length;
    } cases[] = {
        {"7", 0.07, 1},          {"5", 0.05, 1},        {" 1.2%", 0.012, 4}, {"1e+310", 1e308, 6},
        {"1e-298", 1e-300, 6},   {"1250", 12.5, 4},     {"-.5", -0.005, 3},  {"1e999", inf, 5},
        {"", 0.0, 0},            {"abc", 0.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const run::FieldNumber n = run::scanPercentNumber(std::string_view(c.text));
        EXPECT_EQ(n.value, c.fraction);
        EXPECT_EQ(n.length, c.length);
        EXPECT_EQ(run::scanPercentNumber(std::u16string_view(widen(c.text))).value, c.fraction);
    }
}
