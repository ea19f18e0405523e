#include "ship/shipfile.h"

#include "run/fieldtext.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

namespace {

using ship::Figures;

using motion::sameBits;

/// A file in the test's own temporary folder, removed with the fixture.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
              ("trevalo-ship-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path write(const std::string& name, const std::string& text)
    {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path dir;
};

struct Awkward {
    double value;
    const char* text; ///< the shortest text that reads back to it
};

const Awkward awkward[] = {
    {0.1, "0.1"},
    {1e-300, "1e-300"},
    {4.9e-324, "5e-324"},                                   // the least subnormal
    {2.2250738585072009e-308, "2.225073858507201e-308"},    // the greatest subnormal
    {2.2250738585072014e-308, "2.2250738585072014e-308"},   // the least normal
    {1.7976931348623157e308, "1.7976931348623157e+308"},
    {-1.7976931348623157e308, "-1.7976931348623157e+308"},
    {-0.0, "-0"},
    {0.0, "0"},
    {9870, "9870"},
    {1152921504606846976.0, "1152921504606846976"},         // 2^60: read as a 64-bit integer
    {1e22, "1e+22"},
    {0.30000000000000004, "0.30000000000000004"},
    {1.201179, "1.201179"},
    {-2.5e-7, "-2.5e-07"},
};

TEST(NumberText, IsShortestAndReadsBackInTheFieldGrammar)
{
    for (const Awkward& a : awkward) {
        SCOPED_TRACE(a.text);
        EXPECT_EQ(ship::numberText(a.value), a.text);
        EXPECT_TRUE(sameBits(run::fieldTextToDouble(std::string_view(ship::numberText(a.value))), a.value));
    }
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(ship::numberText(inf), "1e999");
    EXPECT_EQ(ship::numberText(-inf), "-1e999");
    EXPECT_EQ(run::fieldTextToDouble(std::string_view("-1e999")), -inf);
}

TEST(ShipFile, EveryAwkwardDoubleRoundTripsInEveryFigure)
{
    for (const Awkward& a : awkward) {
        SCOPED_TRACE(a.text);
        for (int k = 0; k < 7; ++k) {
            ship::Ship s;
            double* slots[] = {&s.figures.maxSpeed, &s.figures.baseOrbit, &s.figures.mass, &s.figures.agility,
                               &s.figures.timeFactor, &s.figures.delta, &s.figures.refresh};
            *slots[k] = a.value;
            std::string error;
            const auto text = ship::writeShip(s, error);
            ASSERT_TRUE(text) << error;
            const auto back = ship::parse(*text, error);
            ASSERT_TRUE(back) << error << "\n" << *text;
            const Figures& f = back->ship.figures;
            const double read[] = {f.maxSpeed, f.baseOrbit, f.mass, f.agility, f.timeFactor, f.delta, f.refresh};
            EXPECT_TRUE(sameBits(read[k], a.value)) << "figure " << k << " read " << read[k] << " from\n" << *text;
        }
    }
}

TEST(ShipFile, WritesTheDocumentedLayout)
{
    ship::Ship s;
    s.name = "Default \"ship\"";
    s.note = "line one\nline two";
    s.figures.clearEachFrame = true;
    std::string error;
    EXPECT_EQ(*ship::writeShip(s, error), "{\n"
                                           "  \"format\": \"trevalo-ship\",\n"
                                           "  \"version\": 1,\n"
                                           "  \"name\": \"Default \\\"ship\\\"\",\n"
                                           "  \"note\": \"line one\\nline two\",\n"
                                           "  \"figures\": {\n"
                                           "    \"maxspeed\": 9870,\n"
                                           "    \"baseorbit\": 5000,\n"
                                           "    \"mass\": 1.201179,\n"
                                           "    \"agility\": 2.029725,\n"
                                           "    \"timefactor\": 1,\n"
                                           "    \"delta\": 1,\n"
                                           "    \"refresh\": 20,\n"
                                           "    \"clear_each_frame\": true\n"
                                           "  }\n"
                                           "}\n");
}

TEST(ShipFile, ReadsTheIssueExampleAndDefaultsWhatIsLeftOut)
{
    std::string error;
    const auto full = ship::parse(R"({"format": "trevalo-ship", "version": 1, "name": "Racer", "note": "n",
        "figures": {"maxspeed": 9870, "baseorbit": 5000, "mass": 1.201179, "agility": 2.029725,
        "timefactor": 10, "delta": 1, "refresh": 20, "clear_each_frame": false}})",
                                  error);
    ASSERT_TRUE(full) << error;
    EXPECT_EQ(full->ship.name, "Racer");
    EXPECT_EQ(full->ship.note, "n");
    Figures expected;
    expected.timeFactor = 10;
    EXPECT_EQ(full->ship.figures, expected);
    EXPECT_FALSE(full->session);

    const auto bare = ship::parse(R"({"format": "trevalo-ship", "version": 1, "figures": {"agility": 0.5}})", error);
    ASSERT_TRUE(bare) << error;
    Figures defaults;
    defaults.agility = 0.5;
    EXPECT_EQ(bare->ship.figures, defaults);
    EXPECT_EQ(bare->ship.name, "");

    // Unknown keys of the same version are passed over; an integer is a number too.
    const auto extra = ship::parse(R"({"format": "trevalo-ship", "version": 1, "colour": "red",
        "figures": {"mass": 2, "wings": 4}})", error);
    ASSERT_TRUE(extra) << error;
    EXPECT_EQ(extra->ship.figures.mass, 2.0);
}

TEST(ShipFile, UnknownKeysAreWrittenBackAsTheFileWroteThem)
{
    // Numbers a double cannot hold as written (below its range, more digits than it keeps,
    // an integer past 64 bits, the integer -0) come back as written, not as -0.0, 0 or a
    // rounding; objects keep their keys' order; strings their text. (A number past its range
    // refuses the file.)
    const std::string text = R"({"format": "trevalo-ship", "version": 1,
        "near": -1E-400,
        "fine": {"z": 0.10000000000000000001, "a": [123456789012345678901234, -0.0, 2.50]},
        "words": "a\"b\u00e9\n", "empty": {}, "none": [], "flag": false, "nothing": null, "count": -7,
        "neg0": -0, "zero": [0, -0]})";
    std::string error;
    const auto first = ship::parse(text, error);
    ASSERT_TRUE(first) << error;
    const ship::UnknownKeys wanted = {
        {"near", "-1E-400"},
        {"fine", R"({"z":0.10000000000000000001,"a":[123456789012345678901234,-0.0,2.50]})"},
        {"words", "\"a\\\"b\u00e9\\n\""},
        {"empty", "{}"},
        {"none", "[]"},
        {"flag", "false"},
        {"nothing", "null"},
        {"count", "-7"},
        {"neg0", "-0"},
        {"zero", "[0,-0]"},
    };
    EXPECT_EQ(first->ship.unknown, wanted);
    const auto written = ship::writeShip(first->ship, error);
    ASSERT_TRUE(written) << error;
    EXPECT_NE(written->find(R"("near": -1E-400)"), std::string::npos) << *written;
    const auto again = ship::parse(*written, error);
    ASSERT_TRUE(again) << error << "\n" << *written;
    EXPECT_EQ(again->ship.unknown, wanted);
}

TEST(ShipFile, RefusesToWriteWhatJsonCannotHold)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double Figures::*figure;
        double value;
        const char* message;
    } cases[] = {
        {&Figures::maxSpeed, inf, "MaxSpeed is infinite"},
        {&Figures::refresh, -inf, "Refresh is infinite"},
        {&Figures::agility, std::nan(""), "Agility is not a number"},
    };
    for (const auto& c : cases) {
        ship::Ship s;
        s.figures.*c.figure = c.value;
        std::string error;
        EXPECT_FALSE(ship::writeShip(s, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // The words a session writes them as are no figures of a ship file.
    std::string error;
    EXPECT_FALSE(ship::parse(R"({"format": "trevalo-ship", "version": 1, "figures": {"mass": "inf"}})", error));
    EXPECT_EQ(error, "figure \"mass\" is \"inf\", not a number");
}

// Every entry the history shows comes back from a session file, each figure bit for bit:
// a try of 1e999 (or a NaN) is written as a word JSON can hold, in every field, for the
// current figures and each entry alike.
TEST(SessionFile, KeepsEveryFigureBitForBit)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double odd[] = {inf, -inf, std::nan(""), -std::nan(""), -0.0, 1e308, 5e-324, -1.7976931348623157e308};
    const auto same = [](double a, double b) {
        return sameBits(a, b) || (std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b));
    };
    for (const motion::FieldInfo& info : motion::Fields) {
        if (info.checkBox)
            continue;
        for (const double v : odd) {
            SCOPED_TRACE(std::string(info.label) + " " + ship::numberText(v) + (std::signbit(v) ? " (sign)" : ""));
            ship::Session session;
            session.current.*motion::memberOf(info.field) = v;
            session.history.push_back({session.current, "odd", "", true, true});
            session.history.push_back({Figures{}, "plain", "", false, false});
            std::string error;
            const auto text = ship::writeSession(session, error);
            ASSERT_TRUE(text) << error;
            const auto back = ship::parse(*text, error);
            ASSERT_TRUE(back && back->session) << error << "\n" << *text;
            ASSERT_EQ(back->session->history.size(), 2u);
            EXPECT_TRUE(same(back->session->current.*motion::memberOf(info.field), v));
            EXPECT_TRUE(same(back->session->history[0].figures.*motion::memberOf(info.field), v));
            EXPECT_TRUE(back->session->history[0].baseline);
            EXPECT_EQ(back->session->history[1].figures, Figures{});
            // Written again, it is the same text.
            EXPECT_EQ(ship::writeSession(*back->session, error), text);
        }
    }
    // An older session, numbers only, reads as before; a word other than those is refused.
    std::string error;
    const auto older = ship::parse(R"({"format": "trevalo-session", "version": 1, "figures": {"mass": 2},
        "history": [{"figures": {"agility": 0.5}}]})", error);
    ASSERT_TRUE(older && older->session) << error;
    EXPECT_EQ(older->session->current.mass, 2.0);
    EXPECT_EQ(older->session->history[0].figures.agility, 0.5);
    EXPECT_FALSE(ship::parse(R"({"format": "trevalo-session", "version": 1, "figures": {"mass": "infinity"}})", error));
    EXPECT_EQ(error, "figure \"mass\" is \"infinity\", not a number");
}

TEST_F(TempDir, EveryKindOfBadFileGetsItsMessageNamingTheFile)
{
    const auto repeated = [](std::string_view piece, std::size_t times) {
        std::string text;
        for (std::size_t i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    const std::string manyKeys = [] {
        std::string keys;
        for (int i = 0; i < 100'001; ++i)
            keys += "\"k" + std::to_string(i) + "\": 0, ";
        return keys;
    }();
    const std::string hundredAndOne = [] {
        std::string list;
        for (int i = 0; i < 101; ++i)
            list += i ? ",{}" : "{}";
        return list;
    }();
    const struct {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"empty", "", "is not JSON (parse error at line 1, column 1"},
        {"text", "MaxSpeed = 9870\n", "is not JSON (parse error at line 1, column 1"},
        {"cut short", R"({"format": "trevalo-ship", "version": 1, "figures": {"mass": 1)", "is not JSON"},
        {"bad UTF-8", "{\"format\": \"trevalo-ship\", \"version\": 1, \"name\": \"\xff\"}", "is not JSON"},
        // The parser quotes the bad byte; the message shows it escaped, never raw.
        {"bad UTF-8 quoted", "{\"format\": \"trevalo-ship\", \"version\": 1, \"name\": \"\xff\xfe\"}", "\\xff"},
        {"top a list", "[1, 2]", "is not a ship or session file (it has no \"format\")"},
        {"no format", R"({"version": 1})", "is not a ship or session file (it has no \"format\")"},
        {"another format", R"({"format": "gpx", "version": 1})", "is not a ship or session file (its format is \"gpx\")"},
        {"format not text", R"({"format": 7, "version": 1})", "is not a ship or session file (its format is 7)"},
        {"newer", R"({"format": "trevalo-ship", "version": 2})", "is of a newer version (2) than this program reads (1)"},
        {"far newer", R"({"format": "trevalo-ship", "version": 18446744073709551615})", "is of a newer version"},
        {"no version", R"({"format": "trevalo-ship"})", "has no whole version number"},
        {"version text", R"({"format": "trevalo-ship", "version": "1"})", "has no whole version number"},
        {"version 1.5", R"({"format": "trevalo-ship", "version": 1.5})", "has no whole version number"},
        {"version 0", R"({"format": "trevalo-ship", "version": 0})", "has an unknown version (0)"},
        {"figure text", R"({"format": "trevalo-ship", "version": 1, "figures": {"agility": "0.5"}})",
         "figure \"agility\" is \"0.5\", not a number"},
        {"figure null", R"({"format": "trevalo-ship", "version": 1, "figures": {"mass": null}})",
         "figure \"mass\" is null, not a number"},
        {"figure out of range", R"({"format": "trevalo-ship", "version": 1, "figures": {"mass": 1e999}})",
         "holds a number out of range"},
        {"check box", R"({"format": "trevalo-ship", "version": 1, "figures": {"clear_each_frame": 1}})",
         "figure \"clear_each_frame\" is 1, not true or false"},
        {"figures a list", R"({"format": "trevalo-ship", "version": 1, "figures": [1]})", "\"figures\" is not an object"},
        {"name a number", R"({"format": "trevalo-ship", "version": 1, "name": 5})", "\"name\" is 5, not text"},
        {"long value", R"({"format": "trevalo-ship", "version": 1, "figures": {"agility": ")" + std::string(44, 'a') + "\"}}",
         "figure \"agility\" is \"" + std::string(36, 'a') + "..., not a number"},
        {"a list", R"({"format": "trevalo-ship", "version": 1, "note": ["a"]})", "\"note\" is a list, not text"},
        {"unterminated long text", R"({"format": "trevalo-ship", "version": 1, "note": ")" + std::string(1000000, 'a'),
         "is not JSON (parse error"}, // the parser's detail quoted all of it
        // Refused before a tree is built: a million levels once took hundreds of megabytes.
        {"deeply nested", R"({"format": "trevalo-ship", "version": 1, "figures": {"mass": )" + std::string(1000000, '[') +
                              std::string(1000000, ']') + "}}",
         "nests lists and objects more than 64 deep"},
        {"only opening brackets", std::string(10 * 1024 * 1024 - 1, '['), "nests lists and objects more than 64 deep"},
        {"deep objects", repeated("{\"a\":", 2'000'000), "nests lists and objects more than 64 deep"},
        {"a long flat list", R"({"format": "trevalo-ship", "version": 1, "x": [)" + repeated("0,", 3'000'000) + "0]}",
         "holds more than 100000 values"},
        {"many keys", R"({"format": "trevalo-ship", "version": 1, "x": {)" + manyKeys + "\"z\": 0}}",
         "holds more than 100000 values"},

        {"a figure twice", R"({"format": "trevalo-ship", "version": 1, "figures": {"mass": 1, "agility": 2, "mass": 3}})",
         "gives \"mass\" twice in one object"},
        {"format twice", R"({"format": "gpx", "version": 1, "format": "trevalo-ship"})", "gives \"format\" twice in one object"},
        {"format an object", R"({"format": {"name": "trevalo-ship"}, "version": 1})",
         "is not a ship or session file (its format is an object)"},
        {"history not a list", R"({"format": "trevalo-session", "version": 1, "history": {}})", "\"history\" is not a list"},
        {"entry not an object", R"({"format": "trevalo-session", "version": 1, "history": [{}, 3]})",
         "history entry 2: is not an object"},
        {"entry figure", R"({"format": "trevalo-session", "version": 1, "history": [{"figures": {"delta": true}}]})",
         "history entry 1: figure \"delta\" is true, not a number"},
        {"entry pinned", R"({"format": "trevalo-session", "version": 1, "history": [{"pinned": "yes"}]})",
         "history entry 1: \"pinned\" is \"yes\", not true or false"},
        {"too many entries", R"({"format": "trevalo-session", "version": 1, "history": [)" + hundredAndOne + "]}",
         "its history has 101 entries, more than 100"},
        {"seven pins",
         R"({"format": "trevalo-session", "version": 1, "history": [{"pinned": true}, {"pinned": true},
            {"pinned": true}, {"pinned": true}, {"pinned": true}, {"pinned": true}, {"pinned": true}]})",
         "its history has 7 pinned entries, more than 6"},
        {"baseline unpinned", R"({"format": "trevalo-session", "version": 1, "history": [{"baseline": true}]})",
         "history entry 1: is the baseline but not pinned"},
        {"two baselines",
         R"({"format": "trevalo-session", "version": 1, "history": [{"pinned": true, "baseline": true},
            {"pinned": true, "baseline": true}]})",
         "its history has 2 baselines, more than one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = write("bad.json", c.text);
        std::string error;
        EXPECT_FALSE(ship::readFile(path, error));
        EXPECT_EQ(error.rfind(path.string() + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_LT(error.size(), path.string().size() + 300) << "a message, not the file";
        for (const char c : error)
            EXPECT_LT(static_cast<unsigned char>(c), 0x80) << error; // nothing raw from the file
    }
}

TEST_F(TempDir, FilesOverTenMegabytesAreRefusedBeforeParsing)
{
    const std::string head = R"({"format": "trevalo-ship", "version": 1})";
    std::string text = head + std::string(ship::MaxFileBytes - head.size(), ' ');
    std::string error;
    const auto atLimit = ship::readFile(write("limit.json", text), error);
    EXPECT_TRUE(atLimit) << error;

    text.push_back(' ');
    const auto path = write("over.json", text);
    EXPECT_FALSE(ship::readFile(path, error));
    EXPECT_EQ(error, path.string() + ": is larger than 10 MB");
}

TEST_F(TempDir, AFileThatCannotBeReadSaysWhy)
{
    std::string error;
    const auto missing = dir / "missing.json";
    EXPECT_FALSE(ship::readFile(missing, error));
    EXPECT_EQ(error, missing.string() + ": No such file or directory");
    EXPECT_FALSE(ship::readFile(dir, error)); // a folder
    EXPECT_EQ(error.rfind(dir.string() + ": ", 0), 0u) << error;
    // A pipe nobody writes to once blocked the open for ever.
    const auto fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ship::readFile(fifo, error));
    EXPECT_EQ(error, fifo.string() + ": is not a regular file");
}

TEST(SessionFile, RoundTripsTheShipsNameHistoryNamesNotesAndPins)
{
    ship::Session session;
    session.name = "Kestrel \"II\"";
    session.current.agility = 0.5;
    session.current.clearEachFrame = true;
    Figures a, b, c;
    b.mass = 1.5;
    c.delta = 1e-300;
    session.history = {{c, "Überflieger", "tab\tand \"quotes\"", true, false},
                       {b, "", "", false, false},
                       {a, "start", "", true, true}};
    std::string error;
    const auto text = ship::writeSession(session, error);
    ASSERT_TRUE(text) << error;
    const auto back = ship::parse(*text, error);
    ASSERT_TRUE(back && back->session) << error;
    EXPECT_EQ(back->ship.figures, session.current);
    // The ship's name is the session's, so opening either kind names the ship alike.
    EXPECT_EQ(back->session->name, session.name);
    EXPECT_EQ(back->ship.name, session.name);
    ASSERT_EQ(back->session->history.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& want = session.history[i];
        const auto& got = back->session->history[i];
        EXPECT_EQ(got.figures, want.figures);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.note, want.note);
        EXPECT_EQ(got.pinned, want.pinned);
        EXPECT_EQ(got.baseline, want.baseline);
    }

    const auto empty = ship::writeSession(ship::Session{}, error);
    ASSERT_TRUE(empty);
    const auto emptyBack = ship::parse(*empty, error);
    ASSERT_TRUE(emptyBack && emptyBack->session) << error << *empty;
    EXPECT_TRUE(emptyBack->session->history.empty());
    EXPECT_EQ(emptyBack->session->name, "");

    const auto badName = ship::parse(R"({"format": "trevalo-session", "version": 1, "name": ["x"]})", error);
    EXPECT_FALSE(badName);
    EXPECT_EQ(error, "\"name\" is a list, not text");
}

// What is written can be opened again: a note a file of that size cannot hold is refused
// on writing (the last good file stays), never written to be refused on reading.
TEST_F(TempDir, AFileTooLargeToOpenAgainIsNotWritten)
{
    for (const std::size_t noteBytes : {std::size_t{1} << 20, std::size_t{ship::MaxFileBytes}}) {
        const std::string note(noteBytes, 'n');
        ship::Session session;
        session.history.push_back({{}, "", note, false, false});
        std::string error;
        const auto sessionText = ship::writeSession(session, error);
        const auto shipText = ship::writeShip({"", note, {}}, error);
        if (noteBytes < ship::MaxFileBytes) {
            ASSERT_TRUE(sessionText && shipText) << error;
            const auto back = ship::readFile(write("session.json", *sessionText), error);
            ASSERT_TRUE(back && back->session) << error;
            EXPECT_EQ(back->session->history.at(0).note, note);
            EXPECT_TRUE(ship::readFile(write("ship.json", *shipText), error)) << error;
        } else {
            EXPECT_FALSE(sessionText);
            EXPECT_FALSE(shipText);
            EXPECT_NE(error.find("larger than 10 MB"), std::string::npos) << error;
        }
    }
}

TEST(ShellQuote, QuotesOnlyWhatAShellWouldTouch)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"9870", "9870"},
        {"-1.7976931348623157e+308", "-1.7976931348623157e+308"},
        {"", "''"},
        {"a b", "'a b'"},
        {"it's", "'it'\\''s'"},
        {"$(rm -rf ~)", "'$(rm -rf ~)'"},
        {"`x`;*?[]", "'`x`;*?[]'"},
        {"new\nline", "'new\nline'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ship::shellQuote(c.in), c.out);
}

TEST(TraceCommand, GivesTheFiguresThatShapeTheOrbit)
{
    Figures f;
    f.agility = 0.5;
    f.mass = -0.0;
    f.timeFactor = 100;
    EXPECT_EQ(ship::traceCommand(f),
              "trevalo-trace --maxspeed 9870 --baseorbit 5000 --mass -0 --agility 0.5 --delta 1");
}

} // namespace
