#include "trace/check.h"
#include "trace/values.h"
#include "tests/support/tracecommand.h"
#include "tests/support/written.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

// trevalo-trace --check and --require: what is printed for passing, failing and bad files,
// the exit statuses, the pass column of a sweep and the JUnit report. The default ship
// settles with capture times 29.4 s as it is, 24.3 s with Delta x 0.5 and 35.4 s with
// Delta x 2.

using testsupport::command;
using testsupport::lines;

namespace {

/// A folder of ship files for one test, removed with it.
class CheckFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() /
              ("trevalo-check-" + std::to_string(::getpid()) + "-" + std::string(info->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        write("pass.json", R"({"format": "trevalo-ship", "version": 1,
            "requirements": {"capture_time": {"max": 30}, "settled": true, "inside": false}})");
        write("factors.json", R"({"format": "trevalo-ship", "version": 1,
            "requirements": {"capture_time": {"max": 30}, "delta_factors": [0.5, 2]}})");
        write("plain.json", R"({"format": "trevalo-ship", "version": 1})");
        write("badreq.json", R"({"format": "trevalo-ship", "version": 1,
            "requirements": {"capture_tme": {"max": 30}}})");
        write("session.json", R"({"format": "trevalo-session", "version": 1, "history": [],
            "requirements": {"r_min": {"min": 100000}}})");
        // A panel's rows not filled in yet (neither side) are no requirement: they would pass
        // anything.
        write("unfinished.json", R"({"format": "trevalo-session", "version": 1, "history": [],
            "requirements": {"capture_time": {}, "r_min": {"min": 100000}}})");
        write("onlyunfinished.json", R"({"format": "trevalo-session", "version": 1, "history": [],
            "requirements": {"capture_time": {}, "wobble": {}}})");
        // Rows a session keeps not in force (min above max, a side not finite) are passed over
        // aloud: a file holding a requirement nobody can meet must not read as passing.
        write("minuszero.json", R"({"format": "trevalo-ship", "version": 1,
            "requirements": {"r_min": {"min": -0}, "capture_time": {"min": -1, "max": -0}}})");
        write("notinforce.json", R"({"format": "trevalo-session", "version": 1, "history": [],
            "requirements": {"offset": {"min": 0.5, "max": 0.1}, "capture_time": {"max": 30}}})");
        write("onlynotinforce.json", R"({"format": "trevalo-session", "version": 1, "history": [],
            "requirements": {"offset": {"min": "nan", "max": "inf"}, "capture_time": {"max": "-inf"},
                             "wobble": {}}})");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    /// `text` with "{d}" standing for the folder.
    std::string inDir(std::string text) const
    {
        for (std::size_t at; (at = text.find("{d}")) != std::string::npos;)
            text.replace(at, 3, dir.string());
        return text;
    }

    std::filesystem::path dir;
};

} // namespace

TEST_F(CheckFiles, ExitStatusesAndLinesForPassingFailingAndBadFiles)
{
    const struct {
        const char* what;
        std::vector<std::string> args; ///< file names are in the folder
        int status;
        std::vector<std::string> out;
        std::string err;
    } cases[] = {
        {"all hold", {"pass.json"}, 0,
         {"PASS {d}/pass.json: capture_time = 29.4, needs capture_time <= 30",
          "PASS {d}/pass.json: settled = yes, needs settled", "PASS {d}/pass.json: inside = no, needs not inside",
          "3 requirements checked in 1 file: 3 pass, 0 fail"},
         ""},
        {"one Delta factor fails", {"factors.json"}, 1,
         {"PASS {d}/factors.json: capture_time = 29.4, needs capture_time <= 30",
          "PASS {d}/factors.json: capture_time = 24.3, needs capture_time <= 30, Delta x 0.5",
          "FAIL {d}/factors.json: capture_time = 35.4, needs capture_time <= 30, Delta x 2",
          "3 requirements checked in 1 file: 2 pass, 1 fail"},
         ""},
        {"a run too short to settle has no capture time", {"pass.json", "--frames", "100"}, 1,
         {"FAIL {d}/pass.json: capture_time = none, needs capture_time <= 30",
          "FAIL {d}/pass.json: settled = no, needs settled", "PASS {d}/pass.json: inside = no, needs not inside",
          "3 requirements checked in 1 file: 1 pass, 2 fail"},
         ""},
        {"a file that cannot be read", {"pass.json", "missing.json"}, 2,
         {"PASS {d}/pass.json: capture_time = 29.4, needs capture_time <= 30",
          "PASS {d}/pass.json: settled = yes, needs settled", "PASS {d}/pass.json: inside = no, needs not inside",
          "3 requirements checked in 1 file: 3 pass, 0 fail; 1 file could not be read"},
         "trevalo-trace: {d}/missing.json: No such file or directory\n"},
        {"a bad requirement in a file", {"badreq.json", "plain.json"}, 2,
         {"NONE {d}/plain.json: no requirements", "0 requirements checked in 1 file: 0 pass, 0 fail; 1 file could not be read"},
         "trevalo-trace: {d}/badreq.json: requirements: unknown column 'capture_tme'\n"},
        {"no requirements", {"plain.json"}, 0,
         {"NONE {d}/plain.json: no requirements", "0 requirements checked in 1 file: 0 pass, 0 fail"}, ""},
        {"--require on every file, after a file's own",
         {"plain.json", "pass.json", "--require", "capture_time<=25", "--require=20>=capture_time"}, 1,
         {"FAIL {d}/plain.json: capture_time = 29.4, needs capture_time <= 25",
          "FAIL {d}/plain.json: capture_time = 29.4, needs capture_time <= 20",
          "PASS {d}/pass.json: capture_time = 29.4, needs capture_time <= 30",
          "FAIL {d}/pass.json: capture_time = 29.4, needs capture_time <= 25",
          "FAIL {d}/pass.json: capture_time = 29.4, needs capture_time <= 20",
          "PASS {d}/pass.json: settled = yes, needs settled", "PASS {d}/pass.json: inside = no, needs not inside",
          "7 requirements checked in 2 files: 3 pass, 4 fail"},
         ""},
        {"a session's requirements", {"session.json"}, 1,
         {"FAIL {d}/session.json: r_min = 12082.841111493426, needs r_min >= 1e+05",
          "1 requirement checked in 1 file: 0 pass, 1 fail"},
         ""},
        {"a session's unfinished row is left out", {"unfinished.json"}, 1,
         {"FAIL {d}/unfinished.json: r_min = 12082.841111493426, needs r_min >= 1e+05",
          "1 requirement checked in 1 file: 0 pass, 1 fail"},
         ""},
        {"a session with only unfinished rows has none", {"onlyunfinished.json"}, 0,
         {"NONE {d}/onlyunfinished.json: no requirements", "0 requirements checked in 1 file: 0 pass, 0 fail"}, ""},
        {"a bound of -0 keeps its sign", {"minuszero.json"}, 1,
         {"FAIL {d}/minuszero.json: capture_time = 29.4, needs -1 <= capture_time <= -0",
          "PASS {d}/minuszero.json: r_min = 12082.841111493426, needs r_min >= -0",
          "2 requirements checked in 1 file: 1 pass, 1 fail"},
         ""},
        {"a session's row not in force beside one in force", {"notinforce.json"}, 0,
         {"PASS {d}/notinforce.json: capture_time = 29.4, needs capture_time <= 30",
          "SKIP {d}/notinforce.json: 0.5 <= offset <= 0.1 is not in force (min above max)",
          "1 requirement checked in 1 file: 1 pass, 0 fail, 1 skipped (not in force)"},
         ""},
        {"a session whose rows are all not in force", {"onlynotinforce.json", "pass.json"}, 0,
         {"SKIP {d}/onlynotinforce.json: capture_time <= -inf is not in force (max is not finite)",
          "SKIP {d}/onlynotinforce.json: nan <= offset <= inf is not in force (min is not a number)",
          "NONE {d}/onlynotinforce.json: no requirements in force",
          "PASS {d}/pass.json: capture_time = 29.4, needs capture_time <= 30",
          "PASS {d}/pass.json: settled = yes, needs settled", "PASS {d}/pass.json: inside = no, needs not inside",
          "3 requirements checked in 2 files: 3 pass, 0 fail, 2 skipped (not in force)"},
         ""},
        {"a bad --require", {"pass.json", "--require", "capture_tme<=20"}, 2, {},
         "trevalo-trace: option --require: 'capture_tme<=20': unknown column 'capture_tme'\n"},
        {"no file", {}, 2, {}, "trevalo-trace: option --check needs the files to check\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> words = {"--check"};
        for (const std::string& a : c.args)
            words.push_back(a.ends_with(".json") ? path(a) : a);
        const testsupport::CommandResult r = command(std::vector<std::string_view>(words.begin(), words.end()));
        EXPECT_EQ(r.status, c.status);
        std::vector<std::string> wanted;
        for (const std::string& line : c.out)
            wanted.push_back(inDir(line));
        EXPECT_EQ(lines(r.out), wanted);
        EXPECT_EQ(r.err, inDir(c.err));
    }
}

TEST_F(CheckFiles, TheOutputIsTheSameOnAnyNumberOfThreads)
{
    std::vector<std::string> words = {"--check", "--jobs", "1"};
    for (const char* name : {"factors.json", "pass.json", "plain.json", "factors.json", "session.json"})
        words.push_back(path(name));
    const auto run = [&words](const char* jobs) {
        words[2] = jobs;
        return command(std::vector<std::string_view>(words.begin(), words.end()));
    };
    const testsupport::CommandResult one = run("1");
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(lines(one.out).size(), 3u + 3 + 1 + 3 + 1 + 1);
    for (const char* jobs : {"2", "5", "64"}) {
        const testsupport::CommandResult many = run(jobs);
        EXPECT_EQ(many.out, one.out) << jobs;
        EXPECT_EQ(many.status, one.status);
    }
}

TEST(TraceRequire, EachFormReadsAndEachMistakeIsNamed)
{
    using ship::Column;
    const struct {
        const char* text;
        std::optional<ship::ColumnBound> bound;
        const char* error;
    } cases[] = {
        {"capture_time<=20", ship::ColumnBound{Column::CaptureTime, {{}, 20.0}}, ""},
        {"r_min>=4.9e3", ship::ColumnBound{Column::RMin, {4900.0, {}}}, ""},
        {" 0.01 <= wobble <= .05 ", ship::ColumnBound{Column::Wobble, {0.01, 0.05}}, ""},
        {"0.05>=wobble>=0.01", ship::ColumnBound{Column::Wobble, {0.01, 0.05}}, ""},
        {"20>=capture_time", ship::ColumnBound{Column::CaptureTime, {{}, 20.0}}, ""},
        {"-1<=offset", ship::ColumnBound{Column::Offset, {-1.0, {}}}, ""},
        {"1<=laps<=1", ship::ColumnBound{Column::Laps, {1.0, 1.0}}, ""},
        {"capture_tme<=20", std::nullopt, "unknown column 'capture_tme'"},
        {"5<=r_min<=1", std::nullopt, "min above max"},
        {"capture_time<=x", std::nullopt, "'x' is not a number"},
        {"capture_time<=20s", std::nullopt, "'20s' is not a number"},
        {"capture_time<=1e999", std::nullopt, "'1e999' is not finite"},
        {"capture_time<20", std::nullopt, "is not column<=b, column>=a or a<=column<=b (the bounds are inclusive)"},
        {"capture_time=20", std::nullopt, "is not column<=b, column>=a or a<=column<=b (the bounds are inclusive)"},
        {"1<=wobble>=0", std::nullopt, "is not column<=b, column>=a or a<=column<=b"},
        {"capture_time", std::nullopt, "is not column<=b, column>=a or a<=column<=b"},
        {"0<=a<=b<=1", std::nullopt, "is not column<=b, column>=a or a<=column<=b"},
        {"<=20", std::nullopt, "names no column"},
        {"settled>=1", std::nullopt, "'settled' is a flag, which a ship file's requirements set"},
        {"r\nmin<=1", std::nullopt, "unknown column 'r\\x0amin'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto bound = trace::parseRequirement(c.text, error);
        EXPECT_EQ(bound, c.bound);
        EXPECT_EQ(error, c.error);
    }
}

TEST(TraceRequire, ThePassColumnOfASweepIsWhatCheckSays)
{
    // Filtered to pass = 1, a sweep keeps exactly the ships whose capture time is at most 30
    // as they are and with Delta x 2 (a --ship file's factor).
    const testsupport::TempFile ship(R"({"format": "trevalo-ship", "version": 1,
        "requirements": {"delta_factors": [2]}})");
    const testsupport::CommandResult r = command(
        {"--summary", "--ship", ship.path, "--agility", "0.5:3:0.5", "--require", "capture_time<=30", "--jobs", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = lines(r.out);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_TRUE(rows[0].ends_with(",speed_max,pass")) << rows[0];
    std::size_t passing = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]);
        const std::vector<std::string_view> fields = trace::split(rows[i], ',');
        ASSERT_EQ(fields.size(), 20u);
        motion::ShipFigures f;
        f.agility = std::stod(std::string(fields[3]));
        bool pass = true;
        for (const double factor : {1.0, 2.0}) {
            const analysis::Summary s = analysis::analyse(analysis::withDeltaFactor(f, factor));
            pass = pass && s.captureTime && *s.captureTime <= 30;
        }
        EXPECT_EQ(fields[19], pass ? "1" : "0");
        passing += pass;
    }
    EXPECT_GT(passing, 0u);
    EXPECT_LT(passing, rows.size() - 1);

    // Without --require the rows are as they were.
    const testsupport::CommandResult plain = command({"--summary", "--agility", "0.5:3:0.5"});
    EXPECT_FALSE(lines(plain.out)[0].ends_with(",pass"));
    EXPECT_EQ(lines(plain.out)[1] + ",", rows[1].substr(0, rows[1].size() - 1));
}

TEST(TraceRequire, AShipFilesOwnRequirementsGiveThePassColumnWithoutRequire)
{
    // The same requirement from the file alone gives the same rows as from --require.
    const testsupport::TempFile own(R"({"format": "trevalo-ship", "version": 1,
        "requirements": {"capture_time": {"max": 30}, "delta_factors": [2]}})");
    const testsupport::TempFile factorOnly(R"({"format": "trevalo-ship", "version": 1,
        "requirements": {"delta_factors": [2]}})");
    const testsupport::CommandResult fromFile =
        command({"--summary", "--ship", own.path, "--agility", "0.5:3:0.5", "--jobs", "2"});
    const testsupport::CommandResult fromRequire = command(
        {"--summary", "--ship", factorOnly.path, "--agility", "0.5:3:0.5", "--require", "capture_time<=30", "--jobs", "2"});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    ASSERT_EQ(fromRequire.status, 0) << fromRequire.err;
    EXPECT_TRUE(lines(fromFile.out)[0].ends_with(",pass"));
    EXPECT_EQ(fromFile.out, fromRequire.out);
    // One ship, no sweep: the column too.
    const testsupport::CommandResult one = command({"--summary", "--ship", own.path});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_TRUE(lines(one.out)[0].ends_with(",pass"));
    // A file whose requirements are only Delta factors bounds nothing: no column.
    const testsupport::CommandResult none = command({"--summary", "--ship", factorOnly.path});
    EXPECT_FALSE(lines(none.out)[0].ends_with(",pass"));
    // Nor does a session whose rows are not filled in yet.
    const testsupport::TempFile unfinished(R"({"format": "trevalo-session", "version": 1, "history": [],
        "requirements": {"capture_time": {}}})");
    const testsupport::CommandResult session = command({"--summary", "--ship", unfinished.path});
    ASSERT_EQ(session.status, 0) << session.err;
    EXPECT_FALSE(lines(session.out)[0].ends_with(",pass")) << session.out;
}

// A --ship session's rows not in force are passed over by the pass column as by --check, and
// said so on the error stream (the output is the CSV): a column of 1s must not read as
// meeting a bound nobody can meet.
TEST(TraceRequire, ThePassColumnSaysWhichRowsOfASessionItPassesOver)
{
    const testsupport::TempFile session(R"({"format": "trevalo-session", "version": 1, "history": [],
        "requirements": {"offset": {"min": 0.5, "max": 0.1}, "capture_time": {"max": 30}}})");
    const testsupport::CommandResult r = command({"--summary", "--ship", session.path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "SKIP " + session.path + ": 0.5 <= offset <= 0.1 is not in force (min above max)\n");
    const std::vector<std::string> rows = lines(r.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].ends_with(",pass")) << rows[0];
    EXPECT_TRUE(rows[1].ends_with(",1")) << rows[1]; // capture time 29.4 <= 30, the offset row not judged

    // Rows all passed over leave no pass column, and each is said; a plain trace, which has no
    // pass column, says nothing.
    const testsupport::TempFile onlyNotInForce(R"({"format": "trevalo-session", "version": 1, "history": [],
        "requirements": {"capture_time": {"max": "-inf"}, "wobble": {"min": 1, "max": "nan"}, "r_min": {}}})");
    const testsupport::CommandResult none = command({"--summary", "--ship", onlyNotInForce.path, "--agility", "1,2"});
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.err, "SKIP " + onlyNotInForce.path + ": capture_time <= -inf is not in force (max is not finite)\n" +
                            "SKIP " + onlyNotInForce.path + ": 1 <= wobble <= nan is not in force (max is not a number)\n");
    EXPECT_EQ(lines(none.out).size(), 3u);
    EXPECT_FALSE(lines(none.out)[0].ends_with(",pass")) << none.out;
    const testsupport::CommandResult trace = command({"--ship", session.path, "--frames", "2"});
    EXPECT_EQ(trace.status, 0);
    EXPECT_EQ(trace.err, "");
}

TEST(TraceRequire, OptionsThatDoNotGoTogetherAreRefused)
{
    const testsupport::TempFile ship(R"({"format": "trevalo-ship", "version": 1})");
    const struct {
        std::vector<std::string_view> args;
        const char* error;
    } cases[] = {
        {{"--require", "r_min>=1"}, "option --require needs --check or --summary"},
        {{"--junit", "r.xml", "--summary"}, "option --junit needs --check"},
        {{"--check", "a.json", "--summary"}, "option --summary does not go with --check"},
        {{"--check", "a.json", "--mass", "2"}, "option --mass does not go with --check"},
        {{"--check", "a.json", "--ship", ship.path}, "option --ship does not go with --check"},
        {{"--check", "a.json", "--junit="}, "option --junit: the report needs a file name"},
        {{"a.json"}, "unknown option 'a.json' (try --help)"},
        {{"--seek", "agility=1:2", "--target", "offset=1", "--require", "r_min>=1"},
         "option --seek does not go with --require"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(trace::parseOptions(c.args).error, c.error);
    }
}
