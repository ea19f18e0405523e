#include "ship/requirements.h"
#include "ship/shipfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

// The "requirements" object of ship and session files: what is read, what is refused and
// with which words, and what a save keeps.

namespace {

using ship::Bound;
using ship::Column;
using ship::ColumnBound;
using ship::Requirements;

/// A ship file whose top level holds `rest` after the format and version.
std::string shipText(const std::string& rest)
{
    return R"({"format": "trevalo-ship", "version": 1, )" + rest + "}";
}

struct Good {
    const char* what;
    const char* requirements; ///< the object's text
    Requirements wanted;
};

Requirements make(std::vector<ColumnBound> bounds, std::optional<bool> settled = {}, std::optional<bool> inside = {},
                  std::vector<double> factors = {})
{
    return Requirements{std::move(bounds), settled, inside, std::move(factors)};
}

} // namespace

TEST(Requirements, EachKindOfRequirementIsRead)
{
    const Good cases[] = {
        {"max only", R"({"capture_time": {"max": 20}})", make({{Column::CaptureTime, {{}, 20.0}}})},
        {"min only", R"({"r_min": {"min": 4900}})", make({{Column::RMin, {4900.0, {}}}})},
        {"both, equal", R"({"period": {"min": 3, "max": 3}})", make({{Column::Period, {3.0, 3.0}}})},
        {"wobble, and integers", R"({"wobble": {"min": 0, "max": 1}})", make({{Column::Wobble, {0.0, 1.0}}})},
        {"a figure column", R"({"delta": {"max": 0.05}})", make({{Column::Delta, {{}, 0.05}}})},
        {"flags", R"({"settled": true, "inside": false})", make({}, true, false)},
        {"flags the other way", R"({"settled": false, "inside": true})", make({}, false, true)},
        {"delta factors", R"({"delta_factors": [0.5, 2, 1]})", make({}, {}, {}, {0.5, 2.0, 1.0})},
        {"empty", R"({})", make({})},
        // The file's key order is not kept: the bounds come in the columns' order.
        {"several, in column order", R"({"wobble": {"max": 0.05}, "maxspeed": {"min": 1}, "offset": {"max": 0}})",
         make({{Column::MaxSpeed, {1.0, {}}}, {Column::Offset, {{}, 0.0}}, {Column::Wobble, {{}, 0.05}}})},
    };
    for (const Good& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const auto contents = ship::parse(shipText(std::string(R"("requirements": )") + c.requirements), error);
        ASSERT_TRUE(contents) << error;
        EXPECT_EQ(contents->ship.requirements, c.wanted);
    }
    std::string error;
    const auto none = ship::parse(shipText(R"("name": "no requirements")"), error);
    ASSERT_TRUE(none) << error;
    EXPECT_TRUE(none->ship.requirements.empty());
}

TEST(Requirements, BadOnesAreRefusedSayingWhatIsWrong)
{
    const struct {
        const char* requirements;
        const char* message;
    } cases[] = {
        {R"({"capture_tme": {"max": 20}})", "requirements: unknown column 'capture_tme'"},
        {R"({"r_min": {"min": 5, "max": 1}})", "requirements: min above max for 'r_min'"},
        {R"({"wobble": {"max": "0.05"}})", "requirements: 'wobble' max is \"0.05\", not a number"},
        {R"({"wobble": {"min": null}})", "requirements: 'wobble' min is null, not a number"},
        {R"({"wobble": 0.05})", "requirements: 'wobble' is 0.05, not an object with \"min\" and \"max\""},
        {R"({"wobble": {"maximum": 1}})", "requirements: 'wobble' has 'maximum', not \"min\" or \"max\""},
        {R"({"settled": 1})", "requirements: 'settled' is 1, not true or false"},
        {R"({"inside": {"max": 0}})", "requirements: 'inside' is an object, not true or false"},
        {R"({"delta_factors": 2})", "requirements: \"delta_factors\" is 2, not a list"},
        {R"({"delta_factors": [2, "x"]})", "requirements: delta factor \"x\" is not a number"},
        {R"({"delta_factors": [0]})", "requirements: delta factor 0 is not above 0"},
        {R"({"delta_factors": [-0.5]})", "requirements: delta factor -0.5 is not above 0"},
        {R"({"delta_factors": [1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]})",
         "requirements: \"delta_factors\" has 17 factors, more than 16"},
        {R"([{"wobble": {"max": 1}}])", "requirements: is a list, not an object"},
        {"{\"bad\\nname\": {}}", "requirements: unknown column 'bad\\x0aname'"},
        // Neither side would hold for any value: an unfinished bound, not a requirement.
        {R"({"offset": {}})", "requirements: 'offset' is {}, with neither \"min\" nor \"max\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requirements);
        std::string error;
        EXPECT_FALSE(ship::parse(shipText(std::string(R"("requirements": )") + c.requirements), error));
        EXPECT_EQ(error, c.message);
        // A session's requirements are read the same way; there a bound with neither side or
        // min above max is a row of the panel still being filled in (kept, below).
        if (std::string_view(c.requirements) == R"({"offset": {}})" ||
            std::string_view(c.requirements) == R"({"r_min": {"min": 5, "max": 1}})")
            continue;
        error.clear();
        EXPECT_FALSE(ship::parse(R"({"format": "trevalo-session", "version": 1, "requirements": )" +
                                     std::string(c.requirements) + "}",
                                 error));
        EXPECT_EQ(error, c.message);
    }
}

TEST(Requirements, RoundTripThroughShipAndSessionFilesWithTheUnknownKeysAroundThem)
{
    // Keys this version does not know sit before, between and after the requirements; a save
    // keeps them all and the requirements as they were.
    const std::string text = R"({
  "format": "trevalo-ship", "version": 1,
  "a_tool": {"made by": "another tool", "list": [1, 2.5, "x"]},
  "name": "Tuned",
  "requirements": {"capture_time": {"max": 20}, "wobble": {"min": -0.0, "max": 0.05}, "settled": true,
                   "inside": false, "delta_factors": [0.5, 2]},
  "zz_later": "kept"
})";
    std::string error;
    const auto first = ship::parse(text, error);
    ASSERT_TRUE(first) << error;
    const Requirements wanted = make({{Column::CaptureTime, {{}, 20.0}}, {Column::Wobble, {-0.0, 0.05}}}, true,
                                     false, {0.5, 2.0});
    EXPECT_EQ(first->ship.requirements, wanted);
    const ship::UnknownKeys unknown = {{"a_tool", R"({"made by":"another tool","list":[1,2.5,"x"]})"},
                                       {"zz_later", R"("kept")"}};
    EXPECT_EQ(first->ship.unknown, unknown);
    EXPECT_EQ(first->ship.name, "Tuned");

    const auto written = ship::writeShip(first->ship, error);
    ASSERT_TRUE(written) << error;
    const auto again = ship::parse(*written, error);
    ASSERT_TRUE(again) << error << "\n" << *written;
    EXPECT_EQ(again->ship.requirements, wanted);
    EXPECT_EQ(again->ship.unknown, unknown);
    EXPECT_EQ(again->ship.name, "Tuned");
    EXPECT_EQ(*ship::writeShip(again->ship, error), *written);
    EXPECT_NE(written->find(R"("wobble": {"min": -0, "max": 0.05})"), std::string::npos) << *written;

    ship::Session session;
    session.requirements = wanted;
    session.unknown = unknown;
    session.history.push_back({});
    const auto sessionText = ship::writeSession(session, error);
    ASSERT_TRUE(sessionText) << error;
    const auto back = ship::parse(*sessionText, error);
    ASSERT_TRUE(back && back->session) << error << "\n" << *sessionText;
    EXPECT_EQ(back->session->requirements, wanted);
    EXPECT_EQ(back->session->unknown, unknown);
    EXPECT_EQ(back->session->history.size(), 1u);
    EXPECT_EQ(back->ship.requirements, wanted); // what the dialog takes from a session
}

// A bound or figure written -0 keeps its sign and its text: the parser keeps "-0" as the
// integer 0, which is read as -0, and -0 is written in its shortest text, "-0".
TEST(Requirements, MinusZeroKeepsItsSignAndItsText)
{
    const std::string text = R"({"format": "trevalo-ship", "version": 1, "figures": {"mass": -0},
        "requirements": {"offset": {"min": -1, "max": -0}, "r_min": {"min": -0}, "wobble": {"max": -0.0}}})";
    std::string error;
    const auto first = ship::parse(text, error);
    ASSERT_TRUE(first) << error;
    const Requirements wanted =
        make({{Column::RMin, {-0.0, {}}}, {Column::Offset, {-1.0, -0.0}}, {Column::Wobble, {{}, -0.0}}});
    EXPECT_EQ(first->ship.requirements, wanted); // compared bit for bit
    EXPECT_TRUE(std::signbit(first->ship.figures.mass));
    EXPECT_EQ(ship::requirementText(wanted.bounds[1]), "-1 <= offset <= -0");

    const auto written = ship::writeShip(first->ship, error);
    ASSERT_TRUE(written) << error;
    for (const char* kept : {R"("mass": -0,)", R"("r_min": {"min": -0})", R"("offset": {"min": -1, "max": -0})",
                             R"("wobble": {"max": -0})"})
        EXPECT_NE(written->find(kept), std::string::npos) << kept << "\n" << *written;
    const auto again = ship::parse(*written, error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->ship.requirements, wanted);
    EXPECT_EQ(*ship::writeShip(again->ship, error), *written);
    // 0 and any other integer stay as they were.
    const auto plain = ship::parse(shipText(R"("requirements": {"r_min": {"min": 0, "max": 7}})"), error);
    ASSERT_TRUE(plain) << error;
    EXPECT_EQ(plain->ship.requirements, make({{Column::RMin, {0.0, 7.0}}}));
}

TEST(Requirements, AFileWithoutThemIsWrittenAsBefore)
{
    std::string error;
    const auto text = ship::writeShip(ship::Ship{}, error);
    ASSERT_TRUE(text) << error;
    EXPECT_EQ(text->find("requirements"), std::string::npos);
}

// A ship file leaves such a row out (it holds for anything, and reading one back is refused);
// a session keeps the panel as the tuner left it, and reads back what older builds wrote.
TEST(Requirements, ABoundWithNeitherSideIsLeftOutOfAShipFileAndKeptInASession)
{
    for (const auto& [r, kept] : {std::pair(make({{Column::Laps, {}}}), make({})),
                                  std::pair(make({{Column::Laps, {}}, {Column::Period, {{}, 3.0}}}, true),
                                            make({{Column::Period, {{}, 3.0}}}, true))}) {
        ship::Ship s;
        s.requirements = r;
        std::string error;
        const auto text = ship::writeShip(s, error);
        ASSERT_TRUE(text) << error;
        const auto back = ship::parse(*text, error);
        ASSERT_TRUE(back) << error << "\n" << *text;
        EXPECT_EQ(back->ship.requirements, kept) << *text;

        ship::Session session;
        session.requirements = r;
        session.history.push_back({});
        const auto sessionText = ship::writeSession(session, error);
        ASSERT_TRUE(sessionText) << error;
        const auto restored = ship::parse(*sessionText, error);
        ASSERT_TRUE(restored && restored->session) << error << "\n" << *sessionText;
        EXPECT_EQ(restored->session->requirements, r) << *sessionText;
    }
}

// The panel's rows not in force (typed as 1e999, min above max) are kept in a session as
// shown, a side not finite as the word its figures use; a ship file refuses them.
TEST(Requirements, ASessionKeepsBoundsNotInForceAsShown)
{
    const double inf = std::numeric_limits<double>::infinity();
    const Requirements r = make({{Column::CaptureTime, {{}, inf}},
                                 {Column::RMin, {-inf, std::numeric_limits<double>::quiet_NaN()}},
                                 {Column::Offset, {0.5, 0.25}},
                                 {Column::Wobble, {{}, 0.05}}},
                                true, {}, {2.0});
    ship::Session session;
    session.requirements = r;
    std::string error;
    const auto text = ship::writeSession(session, error);
    ASSERT_TRUE(text) << error;
    EXPECT_NE(text->find(R"("capture_time": {"max": "inf"})"), std::string::npos) << *text;
    EXPECT_NE(text->find(R"("r_min": {"min": "-inf", "max": "nan"})"), std::string::npos) << *text;
    const auto back = ship::parse(*text, error);
    ASSERT_TRUE(back && back->session) << error << "\n" << *text;
    EXPECT_EQ(back->session->requirements, r);
    const auto again = ship::writeSession(*back->session, error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(*again, *text);
    // In force: the rows a file can hold.
    EXPECT_EQ(r.inForce(), make({{Column::Wobble, {{}, 0.05}}}, true, {}, {2.0}));

    ship::Ship s;
    s.requirements = r;
    EXPECT_FALSE(ship::writeShip(s, error));
    EXPECT_EQ(error, "requirements: max is not finite for 'capture_time'");
    // A ship file takes no word for a bound; a session no other word.
    EXPECT_FALSE(ship::parse(shipText(R"("requirements": {"period": {"max": "inf"}})"), error));
    EXPECT_EQ(error, "requirements: 'period' max is \"inf\", not a number");
    EXPECT_FALSE(ship::parse(R"({"format": "trevalo-session", "version": 1, "requirements": {"period": {"max": "infinity"}}})",
                             error));
    EXPECT_EQ(error, "requirements: 'period' max is \"infinity\", not a number");
}

TEST(Requirements, WhatAFileCannotHoldIsNotWritten)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        Requirements r;
        const char* message;
    } cases[] = {
        {"a column twice", make({{Column::RMin, {1.0, {}}}, {Column::RMin, {{}, 2.0}}}),
         "requirements: column 'r_min' bounded twice"},
        {"min above max", make({{Column::Wobble, {0.2, 0.1}}}), "requirements: min above max for 'wobble'"},
        {"an infinite side", make({{Column::Period, {{}, inf}}}), "requirements: max is not finite for 'period'"},
        {"a NaN side", make({{Column::Period, {std::nan(""), {}}}}), "requirements: min is not a number for 'period'"},
        {"a zero factor", make({}, {}, {}, {0.0}), "requirements: delta factor 0 is not above 0"},
        {"an infinite factor", make({}, {}, {}, {inf}), "requirements: delta factor 1e999 is not finite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ship::Ship s;
        s.requirements = c.r;
        std::string error;
        EXPECT_FALSE(ship::writeShip(s, error));
        EXPECT_EQ(error, c.message);
    }
}

TEST(Requirements, CheckedFactorsStartWithOneAndRepeatNone)
{
    EXPECT_EQ(Requirements{}.checkedFactors(), std::vector<double>{1.0});
    EXPECT_EQ(make({}, {}, {}, {2.0, 1.0, 0.5, 2.0}).checkedFactors(), (std::vector<double>{1.0, 2.0, 0.5}));
    EXPECT_EQ(make({{Column::Laps, {}}}, true, false).count(), 3u);
}

TEST(Requirements, TextsNameEachKindOfBound)
{
    EXPECT_EQ(ship::requirementText({Column::CaptureTime, {{}, 20.0}}), "capture_time <= 20");
    EXPECT_EQ(ship::requirementText({Column::RMin, {4900.5, {}}}), "r_min >= 4900.5");
    EXPECT_EQ(ship::requirementText({Column::Wobble, {0.01, 0.05}}), "0.01 <= wobble <= 0.05");
    EXPECT_EQ(ship::requirementText({Column::Laps, {}}), "laps");
    EXPECT_EQ(ship::settledText(true) + ", " + ship::insideText(false), "settled, not inside");
    for (std::size_t k = 0; k < ship::ColumnCount; ++k)
        EXPECT_EQ(ship::columnNamed(ship::ColumnNames[k]), static_cast<Column>(k));
    EXPECT_FALSE(ship::columnNamed("settled"));
}
