#include "trace/trace.h"
#include "tests/support/startingonly.h"
#include "tests/support/tracecommand.h"
#include "tests/support/written.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// trevalo-trace as a command: exit statuses, messages, and threads that cannot be had.

using testsupport::lines;
using testsupport::TempFile;
namespace {

using testsupport::command;
using testsupport::CommandResult;
using testsupport::startingOnly;

} // namespace

TEST(TraceCommand, NoThreadToBeHadIsExitOneWithAMessage)
{
    const std::vector<std::vector<std::string_view>> asks = {
        {"--summary", "--jobs", "4", "--agility", "1:2:0.5"},
        {"--jobs", "4096", "--frames", "100"},
    };
    for (const auto& args : asks) {
        SCOPED_TRACE(args.size());
        const CommandResult r = command(args, startingOnly(0));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("trevalo-trace: cannot start a thread: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
    // One job needs no thread of its own: a trace, a summary or a sweep (a sweep once failed).
    for (const auto& args : std::vector<std::vector<std::string_view>>{
             {"--frames", "3", "--jobs", "1"},
             {"--summary", "--jobs", "1", "--agility", "1:2:0.5", "--frames", "100"},
             {"--summary", "--jobs", "4"}}) {
        const CommandResult r = command(args, startingOnly(0));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, command(args).out);
    }
}

TEST(TraceCommand, FewerThreadsThanJobsGiveTheSameOutput)
{
    const std::vector<std::string_view> sweep = {"--summary", "--agility", "1:3:0.25", "--delta", "1,0.5",
                                                 "--frames", "2000", "--jobs", "6"};
    const CommandResult all = command(sweep);
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(lines(all.out).size(), 19u);
    for (int allowed : {1, 2, 5}) {
        SCOPED_TRACE(allowed);
        const CommandResult some = command(sweep, startingOnly(allowed));
        EXPECT_EQ(some.status, 0) << some.err;
        EXPECT_EQ(some.out, all.out);
    }

    const std::vector<std::string_view> trace = {"--frames", "100000", "--every", "3", "--jobs", "64"};
    const CommandResult many = command(trace);
    ASSERT_EQ(many.status, 0) << many.err;
    EXPECT_EQ(lines(many.out).size(), 33335u);
    EXPECT_EQ(command(trace, startingOnly(2)).out, many.out);
    EXPECT_EQ(command({"--frames", "100000", "--every", "3", "--jobs", "1"}).out, many.out);
}

TEST(TraceCommand, AFlagGivenAValueIsRefusedNotMisread)
{
    const CommandResult r = command({"--summary=false", "--frames", "3"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "trevalo-trace: option --summary takes no value\n");
}

// --version prints the program's name and version, one line, and succeeds; --help lists it.
TEST(TraceCommand, VersionPrintsOneLine)
{
    for (const std::vector<std::string_view>& args :
         {std::vector<std::string_view>{"--version"}, std::vector<std::string_view>{"--summary", "--version"}}) {
        const CommandResult r = command(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.rfind("trevalo-trace ", 0), 0u) << r.out;
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
        EXPECT_NE(r.out.find_first_of("0123456789"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
    EXPECT_NE(trace::usageText().find("--version"), std::string::npos);
}

// --help with other options prints the help alone and succeeds, unless a value given with
// it is bad; a refused command line prints one line and nothing else.
TEST(TraceCommand, HelpAndRefusalsHaveTheirExitStatus)
{
    const struct {
        std::vector<std::string_view> args;
        int status;
    } cases[] = {
        {{"--help", "--frames", "3"}, 0},
        {{"--summary", "-h"}, 0},
        {{"--help", "--every", "2", "--summary"}, 0},
        {{"--help", "--frames", "x"}, 2},
        {{"--frames", "-1"}, 2},
        {{"--frames", "1e99"}, 2},
        {{"--jobs", "0"}, 2},
        {{"--frames", "3", "--jobs"}, 2},
        {{"--shard", "1/2"}, 2},
        {{"--speed", "3"}, 2},
    };
    for (const auto& c : cases) {
        const CommandResult r = command(c.args);
        SCOPED_TRACE(std::string(c.args.front()) + " ... " + std::string(c.args.back()));
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) {
            EXPECT_EQ(r.out, trace::usageText());
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err.rfind("trevalo-trace: ", 0), 0u) << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        }
    }
}


// --help whose output cannot be written says so, as every other failed write does.
TEST(TraceCommand, AHelpThatCannotBeWrittenSaysSo)
{
    std::FILE* full = std::fopen("/dev/full", "w");
    if (!full)
        GTEST_SKIP() << "no /dev/full here";
    const testsupport::CommandResult r = testsupport::command({"--help"}, full);
    std::fclose(full);
    EXPECT_EQ(r.status, 1);
    const std::string& message = r.err;
    EXPECT_EQ(message.rfind("trevalo-trace: writing the output: ", 0), 0u) << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
}

namespace {

/// The fields of CSV `line`.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ','))
        out.push_back(field);
    if (!line.empty() && line.back() == ',')
        out.emplace_back();
    return out;
}

} // namespace

// A figure given as -0 is printed as -0 however it was given: start + 0 x step is +0.
TEST(TraceSummary, MinusZeroStaysMinusZero)
{
    const TempFile ship(R"({"format": "trevalo-ship", "version": 1, "figures": {"mass": -0.0}})");
    struct Case {
        std::vector<std::string_view> args;
        std::size_t column; // of the figure given as -0
    };
    const Case cases[] = {
        {{"--maxspeed", "-0"}, 0},
        {{"--maxspeed", "-0,-0"}, 0},
        {{"--baseorbit", "-0:1:2"}, 1},
        {{"--ship", ship.path}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.args[1]));
        std::vector<std::string_view> args = c.args;
        for (const std::string_view more : {"--summary", "--frames", "1"})
            args.push_back(more);
        const CommandResult r = command(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> rows = lines(r.out);
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(fields(rows[1]).at(c.column), "-0") << rows[1];
    }
}

// A lap whose figures are NaN or beyond the largest double prints them as undefined:
// empty fields, as the manual says, never "nan" or "inf".
TEST(TraceSummary, FiguresThatAreNotFiniteAreEmptyFields)
{
    const CommandResult r =
        command({"--summary", "--maxspeed", "1e-300", "--delta", "1.7976931348623157e308", "--frames", "3000"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = lines(r.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].find("nan"), std::string::npos) << rows[1];
    EXPECT_EQ(rows[1].find("inf"), std::string::npos) << rows[1];
    const std::vector<std::string> header = fields(rows[0]), row = fields(rows[1]);
    ASSERT_EQ(row.size(), header.size()) << rows[1];
    for (const char* column : {"period", "r_min", "r_mean", "r_max", "offset"}) {
        const auto at = std::find(header.begin(), header.end(), column) - header.begin();
        EXPECT_EQ(row[static_cast<std::size_t>(at)], "") << column;
    }
    EXPECT_EQ(row[6], "139"); // the laps themselves are counted
}
