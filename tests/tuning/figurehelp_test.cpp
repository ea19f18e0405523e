/*
 * Checks the help texts shown for dialog fields, comparison rows and settled figures. Each text is
 * taken from its own table (motion::Fields, tuning::rowRules, tuning::settledFigures) and must be
 * one short sentence that names its unit. A figure's row must repeat its field's words exactly, no
 * two rows may share a text, and settled keys must be unique.
 */
#include "tuning/figurehelp.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace {

bool contains(const std::string& text, std::string_view part)
{
    return text.find(part) != std::string::npos;
}

// One short sentence each, with the unit from the table it comes from.
void expectSentence(const std::string& help, std::string_view unit)
{
    ASSERT_FALSE(help.empty());
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(help.front()))) << help;
    EXPECT_EQ(help.back(), '.') << help;
    // A period followed by a space marks a second sentence; the final period has nothing after it,
    // so it passes.
    EXPECT_EQ(help.find(". "), std::string::npos) << "one sentence: " << help;
    EXPECT_LE(help.size(), 120u) << help;
    // A field without a unit must say "(no unit)" instead, so every help names one or the other.
    EXPECT_TRUE(contains(help, unit.empty() ? "(no unit)" : unit)) << help;
}

TEST(FigureHelp, EachFieldSaysWhatItMeansAndItsUnit)
{
    for (const motion::FieldInfo& info : motion::Fields) {
        SCOPED_TRACE(std::string(info.label));
        const std::string help = tuning::fieldHelp(info.field);
        expectSentence(help, info.unit);
        // Dropping the meaning's first character lets the help begin that word in another case and
        // still match.
        EXPECT_TRUE(contains(help, info.meaning.substr(1))) << help;
    }
    EXPECT_EQ(tuning::fieldHelp(motion::Field::MaxSpeed), "Target speed, in length units per second.");
    // Mass says what it does, as the others do, not only its name.
    EXPECT_EQ(tuning::fieldHelp(motion::Field::Mass),
              "Mass, how hard the ship turns toward its course; bigger is slower to respond (no unit).");
}

TEST(FigureHelp, EveryComparisonRowHasItsFiguresWords)
{
    std::set<std::string> seen;
    for (const tuning::RowRule& rule : tuning::rowRules()) {
        SCOPED_TRACE(std::string(rule.label));
        const std::string help = tuning::rowHelp(rule.row);
        ASSERT_FALSE(help.empty());
        EXPECT_TRUE(seen.insert(help).second) << "two rows explained alike: " << help;
        // A figure's row says what its dialog field says, word for word.
        if (static_cast<int>(rule.row) < motion::FigureCount) {
            EXPECT_EQ(help, tuning::fieldHelp(motion::fieldOf(static_cast<motion::Figure>(rule.row))));
        }
    }
    EXPECT_EQ(tuning::rowHelp(tuning::Row::CaptureTime), tuning::settledHelp("capture"));
    EXPECT_EQ(tuning::rowHelp(tuning::Row::ClosestApproach), tuning::settledHelp("closest"));
    // The windows show offsets in percent: so do their tooltips.
    EXPECT_EQ(tuning::settledHelp("absoffset"),
              "How far the last lap's mean distance lies from BaseOrbit either way, in percent of BaseOrbit.");
}

TEST(FigureHelp, SettledFiguresAreExplainedByKeyOnce)
{
    std::set<std::string_view> keys;
    for (const tuning::SettledInfo& s : tuning::settledFigures()) {
        SCOPED_TRACE(std::string(s.key));
        EXPECT_TRUE(keys.insert(s.key).second) << "key twice";
        expectSentence(tuning::settledHelp(s.key), s.unit);
    }
    // An unknown key gives an empty text, not an error.
    EXPECT_EQ(tuning::settledHelp("no such figure"), "");
}

} // namespace
