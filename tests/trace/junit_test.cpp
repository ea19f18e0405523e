/*
 * Tests the JUnit report that trace::junitReport builds and that the command writes for --check
 * with --junit. The first two tests build CheckedFile values by hand and compare the whole XML
 * text, so layout, counts and escaping are fixed to the byte. The Report fixture gives every other
 * test its own fresh directory holding a ship.json, runs the command, then reads the report and
 * lists the directory. Exact listings show that no temporary or stray file is left beside the
 * report, and the old-report checks show that a refused run leaves the earlier report as it was.
 */
#include "trace/check.h"
#include "tests/support/tracecommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// The JUnit report: its layout, escaping, and a report written whole or not at all. The
// shell test junit_report.sh checks a real report against a JUnit schema and parses it.

namespace {

using testsupport::command;

// The file is read in binary mode so line endings come back as written. On the FIFO in the last
// test this blocks until the writer closes its end, which is why that read runs on its own thread.
std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The names in `dir`.
std::vector<std::string> names(const std::filesystem::path& dir)
{
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        out.push_back(entry.path().filename().string());
    // Sorted because directory_iterator yields entries in no fixed order, and the tests compare
    // the result with fixed, sorted lists.
    std::sort(out.begin(), out.end());
    return out;
}

class Report : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The directory's name holds the process id and the test's name, so concurrent test
        // processes and the tests of one run never share a directory. remove_all first clears
        // anything left behind by an earlier run that crashed.
        dir = std::filesystem::temp_directory_path() /
              ("trevalo-junit-" + std::to_string(::getpid()) + "-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The ship needs capture_time at most 30, both as given and at Delta x 2. The tests below
        // expect 29.4 at the base delta, which passes, and 35.4 at factor 2, which fails, so this
        // ship alone makes the command exit 1.
        std::ofstream(dir / "ship.json") << R"({"format": "trevalo-ship", "version": 1,
            "requirements": {"capture_time": {"max": 30}, "delta_factors": [2]}})";
    }
    // gtest runs TearDown even after a failed assertion, so the directory is removed in every
    // case.
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

} // namespace

TEST(JUnitReport, ASuitePerFileACasePerVerdictAndEverythingEscaped)
{
    analysis::Verdict pass, fail;
    pass.bound = {ship::Column::CaptureTime, {{}, 30.0}};
    pass.value = 29.4;
    pass.holds = true;
    // Copying pass keeps the same bound. Setting factor to 2 is what appends ", Delta x 2" to the
    // case's name in the expected text.
    fail = pass;
    fail.factor = 2;
    fail.value = 35.4;
    fail.holds = false;
    // The members in order are the file's name, its read error (empty when it was read), its
    // verdicts and the rows not in force, the last of which the next test fills. The names hold
    // every XML special character, plus bytes that are control or not UTF-8.
    const trace::CheckedFile files[] = {
        {"ships/a&b <\"x\">'.json", "", {pass, fail}, {}},
        {"gone\x01\xff.json", "gone: No such file", {}, {}},
    };
    // Totals: tests=3 is the two verdicts plus one "read" case for the file that could not be
    // read, failures=1 comes from the Delta x 2 verdict, and errors=1 from the read error. A
    // passing case is self-closing. A failing case repeats its name as the failure's message and
    // text. Odd bytes in the file name appear as backslash-x escapes.
    EXPECT_EQ(trace::junitReport(files),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<testsuites name=\"trevalo-trace --check\" tests=\"3\" failures=\"1\" errors=\"1\">\n"
              "  <testsuite name=\"ships/a&amp;b &lt;&quot;x&quot;&gt;&apos;.json\" tests=\"2\" failures=\"1\" "
              "errors=\"0\">\n"
              "    <testcase classname=\"ships/a&amp;b &lt;&quot;x&quot;&gt;&apos;.json\" "
              "name=\"capture_time = 29.4, needs capture_time &lt;= 30\"/>\n"
              "    <testcase classname=\"ships/a&amp;b &lt;&quot;x&quot;&gt;&apos;.json\" "
              "name=\"capture_time = 35.4, needs capture_time &lt;= 30, Delta x 2\">\n"
              "      <failure message=\"capture_time = 35.4, needs capture_time &lt;= 30, Delta x 2\" "
              "type=\"requirement\">capture_time = 35.4, needs capture_time &lt;= 30, Delta x 2</failure>\n"
              "    </testcase>\n"
              "  </testsuite>\n"
              "  <testsuite name=\"gone\\x01\\xff.json\" tests=\"1\" failures=\"0\" errors=\"1\">\n"
              "    <testcase classname=\"gone\\x01\\xff.json\" name=\"read\">\n"
              "      <error message=\"gone: No such file\" type=\"input\">gone: No such file</error>\n"
              "    </testcase>\n"
              "  </testsuite>\n"
              "</testsuites>\n");
    // Line breaks and tabs survive in attributes only as references.
    EXPECT_EQ(trace::xmlText("a\nb\tc\rd"), "a&#10;b&#9;c&#13;d");
}

// A session's rows not in force are skipped cases; output that could not be written is an
// error case of its own, after every case checked.
TEST(JUnitReport, RowsPassedOverAreSkippedAndAFailedRunIsAnErrorBesideTheChecks)
{
    analysis::Verdict pass;
    pass.bound = {ship::Column::CaptureTime, {{}, 30.0}};
    pass.value = 29.4;
    pass.holds = true;
    // The offset row has a min of 0.5 above its max of 0.1, so it is reported as a skipped case,
    // not as a pass or a failure.
    const trace::CheckedFile files[] = {
        {"session.json", "", {pass}, {{ship::Column::Offset, {0.5, 0.1}}}},
    };
    // The second argument is the run's own error. It becomes a separate suite, named after the
    // command, holding one "run" case. The top totals include it: tests=3 is one pass, one skipped
    // and one run error, and errors=1 even though the session's suite has errors=0. Only a suite
    // with skipped cases carries a skipped attribute.
    EXPECT_EQ(trace::junitReport(files, "writing the output: Broken pipe"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<testsuites name=\"trevalo-trace --check\" tests=\"3\" failures=\"0\" errors=\"1\">\n"
              "  <testsuite name=\"session.json\" tests=\"2\" failures=\"0\" errors=\"0\" skipped=\"1\">\n"
              "    <testcase classname=\"session.json\" name=\"capture_time = 29.4, needs capture_time &lt;= 30\"/>\n"
              "    <testcase classname=\"session.json\" name=\"0.5 &lt;= offset &lt;= 0.1 is not in force (min above "
              "max)\">\n"
              "      <skipped message=\"0.5 &lt;= offset &lt;= 0.1 is not in force (min above max)\"/>\n"
              "    </testcase>\n"
              "  </testsuite>\n"
              "  <testsuite name=\"trevalo-trace --check\" tests=\"1\" failures=\"0\" errors=\"1\">\n"
              "    <testcase classname=\"trevalo-trace --check\" name=\"run\">\n"
              "      <error message=\"writing the output: Broken pipe\" type=\"input\">writing the output: Broken "
              "pipe</error>\n"
              "    </testcase>\n"
              "  </testsuite>\n"
              "</testsuites>\n");
}

TEST_F(Report, IsWrittenForFailingShipsAndUnreadableFiles)
{
    const std::string report = (dir / "report.xml").string(), ship = (dir / "ship.json").string(),
                      missing = (dir / "missing.json").string();
    // The ship fails its Delta x 2 check and missing.json does not exist. The status is 2 here,
    // while the same ship checked alone exits 1 in later tests, so the unreadable file sets the
    // status.
    const testsupport::CommandResult r = command({"--check", ship, missing, "--junit", report});
    EXPECT_EQ(r.status, 2);
    const std::string text = readAll(report);
    EXPECT_NE(text.find("tests=\"3\" failures=\"1\" errors=\"1\""), std::string::npos) << text;
    EXPECT_NE(text.find("<failure message=\"capture_time = 35.4, needs capture_time &lt;= 30, Delta x 2\""),
              std::string::npos)
        << text;
    // missing.json was never created, and nothing besides the report is left after the write.
    EXPECT_EQ(names(dir), (std::vector<std::string>{"report.xml", "ship.json"}));
}

// Output that cannot be written (a reader that stopped early, a full disk) fails the run, and
// the report says so beside every check done.
TEST_F(Report, OutputThatCannotBeWrittenIsAnErrorBesideEveryCheck)
{
    // Every write to /dev/full fails for lack of space, so the command's output cannot be written.
    // The test is skipped where the device does not exist.
    std::FILE* full = std::fopen("/dev/full", "w");
    if (!full)
        GTEST_SKIP() << "no /dev/full here";
    const std::string report = (dir / "report.xml").string(), ship = (dir / "ship.json").string();
    const testsupport::CommandResult r = testsupport::command({"--check", ship, "--junit", report}, full);
    std::fclose(full);
    // The checks alone would give status 1 (see the next test's last run); the failed write raises
    // it to 2.
    EXPECT_EQ(r.status, 2);
    const std::string& message = r.err;
    EXPECT_EQ(message.rfind("trevalo-trace: writing the output: ", 0), 0u) << message;
    const std::string text = readAll(report);
    // tests=3 counts the two capture_time checks plus the run error. failures=1 is the Delta x 2
    // check, and errors=1 is the failed write.
    EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<testsuites name=\"trevalo-trace --check\" tests=\"3\" failures=\"1\" errors=\"1\">"))
        << text;
    EXPECT_NE(text.find("<testcase classname=\"" + ship + "\" name=\"capture_time = 29.4, needs capture_time &lt;= 30\"/>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<failure message=\"capture_time = 35.4, needs capture_time &lt;= 30, Delta x 2\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<testcase classname=\"trevalo-trace --check\" name=\"run\">\n      <error message=\"writing "
                        "the output: "),
              std::string::npos)
        << text;
}

TEST_F(Report, AFailedRunLeavesNoHalfReportAndKeepsTheOldOne)
{
    const std::string ship = (dir / "ship.json").string();
    std::ofstream(dir / "old.xml") << "the last run's report";
    std::filesystem::create_directories(dir / "folder");
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* report;
        int status;
        std::string err;
    } cases[] = {
        {"a report in a folder that is not there", {}, "none/report.xml", 2,
         "trevalo-trace: the JUnit report {d}/none/report.xml: No such file or directory\n"},
        {"a report where a folder is", {}, "folder", 2, "trevalo-trace: the JUnit report {d}/folder: Is a directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string report = (dir / c.report).string();
        std::vector<std::string> words = {"--check", ship, "--junit", report};
        words.insert(words.end(), c.args.begin(), c.args.end());
        const testsupport::CommandResult r = command(std::vector<std::string_view>(words.begin(), words.end()));
        EXPECT_EQ(r.status, c.status);
        std::string err = c.err;
        // Only the first {d} is replaced, and each expected message holds exactly one.
        if (const auto at = err.find("{d}"); at != std::string::npos)
            err.replace(at, 3, dir.string());
        EXPECT_EQ(r.err, err);
        // After each refused run the listing is unchanged, the folder is still empty and old.xml
        // still holds its text, so a report that cannot be opened never touches anything else.
        EXPECT_EQ(names(dir), (std::vector<std::string>{"folder", "old.xml", "ship.json"}));
        EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
        EXPECT_EQ(readAll(dir / "old.xml"), "the last run's report");
    }
    // A run that works replaces the old report whole.
    EXPECT_EQ(command({"--check", ship, "--junit", (dir / "old.xml").string()}).status, 1);
    EXPECT_TRUE(readAll(dir / "old.xml").starts_with("<?xml"));
    EXPECT_EQ(names(dir), (std::vector<std::string>{"folder", "old.xml", "ship.json"}));
}

TEST_F(Report, ARunRefusedForBadInputReplacesTheOldReportWithAnErrorNamingTheFault)
{
    const std::string ship = (dir / "ship.json").string(), report = (dir / "report.xml").string();
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* fault;
    } cases[] = {
        {"a bad requirement", {"--check", ship, "--require", "x<=1", "--junit", report},
         "option --require: &apos;x&lt;=1&apos;: unknown column &apos;x&apos;"},
        {"an unknown option, the report named with =", {"--check", ship, "--bogus", "--junit=" + report},
         "unknown option"},
        {"no files", {"--junit", report, "--check"}, "option --check needs the files to check"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A passing report is written before each case, so the checks below show that it was
        // replaced rather than left as it was.
        std::ofstream(report) << "the last run's report, all passing";
        const testsupport::CommandResult r = command(std::vector<std::string_view>(c.args.begin(), c.args.end()));
        EXPECT_EQ(r.status, 2);
        const std::string text = readAll(report);
        EXPECT_TRUE(text.starts_with("<?xml")) << text;
        // A refused run reports only the single "run" error case, counted as tests=1 with
        // errors=1.
        EXPECT_NE(text.find("tests=\"1\" failures=\"0\" errors=\"1\""), std::string::npos) << text;
        EXPECT_NE(text.find("<testcase classname=\"trevalo-trace --check\" name=\"run\">"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("<error message=\"") + c.fault), std::string::npos) << text;
        EXPECT_EQ(names(dir), (std::vector<std::string>{"report.xml", "ship.json"}));
    }
    // Without --check no report is asked for, and a file named after --junit is left alone.
    std::ofstream(report) << "kept";
    // Without --check the command refuses --junit with status 2, and the file at that path keeps
    // its text.
    EXPECT_EQ(command({"--summary", "--junit", report}).status, 2);
    EXPECT_EQ(readAll(report), "kept");
}

TEST_F(Report, ALinkOrAPipeIsWrittenThroughNotReplaced)
{
    const std::string ship = (dir / "ship.json").string();
    // A link: the file it points to gets the report, the link stays a link.
    std::ofstream(dir / "target.xml") << "the last run's report";
    // create_symlink takes the target first, then the link's own path.
    std::filesystem::create_symlink(dir / "target.xml", dir / "link.xml");
    EXPECT_EQ(command({"--check", ship, "--junit", (dir / "link.xml").string()}).status, 1);
    // Writing through the link puts the report in target.xml and leaves link.xml a symlink; a
    // rename onto the link's path would have turned it into a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.xml"));
    EXPECT_TRUE(readAll(dir / "target.xml").starts_with("<?xml"));

    // A pipe (as /dev/stdout may be): the report goes into it and it stays a pipe.
    const std::filesystem::path fifo = dir / "fifo";
    // The FIFO is readable and writable by its owner only. The reader thread starts before the
    // command, because opening a FIFO for writing normally waits until some reader has opened it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = readAll(fifo); });
    EXPECT_EQ(command({"--check", ship, "--junit", fifo.string()}).status, 1);
    // Joining before using received means the string is read only after the thread has finished
    // writing it.
    reader.join();
    EXPECT_TRUE(received.starts_with("<?xml"));
    // The FIFO is still a FIFO after the run, so the report went into the pipe and nothing
    // replaced it.
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
    EXPECT_EQ(names(dir), (std::vector<std::string>{"fifo", "link.xml", "ship.json", "target.xml"}));
}
