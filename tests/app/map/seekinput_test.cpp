#include "app/map/seekinput.h"
#include "motion/figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Each refusal names the field and says what to type; a range and target that can be
// sought come back as numbers.
TEST(SeekInput, RefusesWhatCannotBeSoughtNamingTheFieldAndWhatToType)
{
    struct Case {
        const char* from;
        const char* to;
        const char* target;
        const char* says; // empty: accepted
    } const cases[] = {
        {"0.5", "4", "0.5", ""},
        {"-8000", "-2000", "1.5", ""},
        {"0", "1e308", "0.05", ""},
        {"0.5", "4", "", "Target holds no number: type the offset to seek, such as 0.5."},
        {"0.5", "4", "none", "Target holds no number"},
        {"", "4", "0.5", "From holds no number: type the least Agility to try"},
        {"0.5", "abc", "0.5", "To holds no number: type the greatest Agility to try"},
        {"0.5", "1e999", "0.5", "To (1e999) is not a finite number"},
        {"0.5", "4", "-1e999", "Target (-1e999) is not a finite number"},
        {"4", "0.5", "0.5", "From (4) is above To (0.5): type the smaller Agility in From"},
        {"2", "2", "0.5", "From and To are both 2: type a greater Agility in To"},
        {"-1.7e308", "1.7e308", "0.5", "is too wide a range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " .. " + c.to + " -> " + c.target);
        const SeekInput in = readSeekInput("Agility", "offset", c.from, c.to, c.target);
        if (*c.says == '\0') {
            EXPECT_TRUE(in.error.isEmpty()) << in.error.toStdString();
            EXPECT_LT(in.from, in.to);
            EXPECT_TRUE(std::isfinite(in.target));
        } else {
            EXPECT_TRUE(in.error.startsWith(c.says) || in.error.contains(c.says)) << in.error.toStdString();
        }
    }
    const SeekInput in = readSeekInput("Agility", "offset", " 1d-1 ", "2.5e1", ".5");
    EXPECT_EQ(in.from, 0.1);
    EXPECT_EQ(in.to, 25.0);
    EXPECT_EQ(in.target, 0.5);
}

// An offset's target is typed in percent: its text is read with the decimal point moved,
// so the fraction is the double nearest the value typed / 100, exactly as its decimal
// fraction typed would read (1.1 / 100 in doubles is not 0.011); and the text shown for a
// fraction reads back to it exactly.
TEST(SeekInput, APercentTargetIsReadAsExactlyItsFraction)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* text;
        double fraction;
    } cases[] = {
        {"1.2", 0.012},       {"1.1", 0.011},   {"0.7", 0.007},  {"4.1", 0.041},   {"0.5", 0.005},
        {".5", 0.005},        {"5.", 0.05},     {"-3", -0.03},
        {"150", 1.5},         {"1e2", 1.0},     {"1d-1", 0.001}, {" +12.5x", 0.125}, {"7e-322", 7e-324},
        {"1e999", inf},       {"-0", -0.0},     {"", 0.0},       {"abc", 0.0},     {"0.1", 0.001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(motion::sameBits(percentFieldFraction(QString::fromLatin1(c.text)), c.fraction))
            << percentFieldFraction(QString::fromLatin1(c.text));
    }
    EXPECT_NE(1.1 / 100, 0.011); // what reading "1.1" and dividing would give instead
    for (const double fraction : {0.012, 1.1 / 100, 0.1 + 0.2, 1e-7, -0.0, 5e-324, 1.7976931348623157e308, -2.5e-5}) {
        SCOPED_TRACE(fraction);
        EXPECT_TRUE(motion::sameBits(percentFieldFraction(percentFieldText(fraction)), fraction))
            << percentFieldText(fraction).toStdString();
    }
    EXPECT_EQ(percentFieldText(0.012), QStringLiteral("1.2"));

    const SeekInput in = readSeekInput("Agility", "offset", "0.5", "4", "1.2", true);
    EXPECT_TRUE(in.error.isEmpty()) << in.error.toStdString();
    EXPECT_EQ(in.target, 0.012);
    EXPECT_EQ(readSeekInput("Agility", "offset", "0.5", "4", "", true).error,
              QStringLiteral("Target holds no number: type the offset to seek in percent of BaseOrbit, such as 0.5."));
}
