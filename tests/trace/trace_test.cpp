/*
 * Checks the trace command: CSV frames of the motion model, the --every thinning, text for
 * non-finite numbers, sweeps of ship figures given as ranges or lists, summaries split by jobs and
 * shards, and ship files. Options are parsed through parse, a thin wrapper over
 * trace::parseOptions, and output is captured as text with the written helper. Results are
 * compared against direct calls into the motion and analysis code, and outputs from different job
 * counts or shard splits must match byte for byte. Range tests check both the expanded values and
 * that huge or too-fine ranges are refused from their counts alone.
 */
#include "trace/trace.h"
#include "tests/support/startingonly.h"

#include "analysis/orbit.h"
#include "motion/integrator.h"
#include "tests/support/written.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

trace::ParsedOptions parse(std::vector<std::string_view> args)
{
    return trace::parseOptions(args);
}

using testsupport::written;

std::string capture(const trace::TraceOptions& options, unsigned jobs = 1)
{
    // writeTrace is run on a temporary stream and its whole output is returned as one string.
    return written([&](std::FILE* f) { return trace::writeTrace(options, f, jobs); });
}

using testsupport::lines;

/// Every value of a figure, in order.
std::vector<double> values(const trace::FigureValues& v)
{
    // Expands a figure's values by index through at(), so a range held unexpanded is listed too.
    std::vector<double> out;
    for (std::uint64_t i = 0; i < v.size(); ++i)
        out.push_back(v.at(i));
    return out;
}

} // namespace

TEST(TraceOutput, PrintsThePublishedFramesOfTheModel)
{
    trace::TraceOptions o;
    o.frames = 12;
    const auto rows = lines(capture(o));
    // Twelve frames give a header plus twelve rows.
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[0], "frame,x,y,vx,vy");
    // Frames 0 to 9 still show the ship at its starting point and at rest.
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(rows[i], std::to_string(i - 1) + ",-25000,0,0,0");

    motion::MotionState s;
    motion::setUpShip(s);
    int frameInTick = 0;
    motion::Frame f;
    // The model is stepped twelve times so f is the frame printed on the last row, frame 11.
    for (int i = 0; i < 12; ++i)
        f = motion::computeFrame(s, frameInTick);
    // Each field reads back as exactly the double the model produced.
    std::istringstream row(rows[12]);
    std::string cell;
    std::vector<double> values;
    while (std::getline(row, cell, ',')) {
        double v = 0;
        std::from_chars(cell.data(), cell.data() + cell.size(), v);
        values.push_back(v);
    }
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0], 11);
    EXPECT_EQ(values[1], f.position.x);
    EXPECT_EQ(values[2], f.position.y);
    EXPECT_EQ(values[3], f.velocity.x);
    EXPECT_EQ(values[4], f.velocity.y);
    // By frame 11 the ship has left its starting x and moved to negative y.
    EXPECT_GT(values[1], -25000);
    EXPECT_LT(values[2], 0);
}

TEST(TraceOutput, EveryKPrintsMultiplesOfK)
{
    trace::TraceOptions o;
    o.frames = 25;
    o.every = 10;
    const auto rows = lines(capture(o));
    // With every 10 and 25 frames only frames 0, 10 and 20 are printed, four lines with the
    // header.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].substr(0, 2), "0,");
    EXPECT_EQ(rows[2].substr(0, 3), "10,");
    EXPECT_EQ(rows[3].substr(0, 3), "20,");
    o.frames = 0;
    // Zero frames still prints the header.
    EXPECT_EQ(capture(o), "frame,x,y,vx,vy\n");
}

TEST(TraceOutput, NonFiniteValuesArePlainWords)
{
    char buf[32];
    // formatDouble writes into buf and returns the end of what it wrote, so the string is built
    // from that span.
    const auto text = [&buf](double v) { return std::string(buf, trace::formatDouble(buf, buf + sizeof buf, v)); };
    EXPECT_EQ(text(std::numeric_limits<double>::quiet_NaN()), "nan");
    // A NaN prints as "nan" whatever its sign bit, while infinities keep their sign.
    EXPECT_EQ(text(-std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(text(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(text(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(text(0.1), "0.1");
    EXPECT_EQ(text(-1.7976931348623157e308), "-1.7976931348623157e+308");

    trace::TraceOptions o; // MaxSpeed overflowing to infinity makes the ship's numbers non-finite
    o.figures.maxSpeed = std::numeric_limits<double>::infinity();
    o.frames = 12;
    const auto rows = lines(capture(o));
    // By the twelfth row the overflow has reached the printed numbers as "nan".
    EXPECT_NE(rows[12].find("nan"), std::string::npos) << rows[12];
}

TEST(TraceOutput, TheSameWhateverTheNumberOfJobs)
{
    trace::TraceOptions o;
    o.frames = 200000; // several blocks per job
    const std::string one = capture(o);
    // 200000 frames make 200001 lines with the header.
    EXPECT_EQ(lines(one).size(), 200001u);
    EXPECT_EQ(capture(o, 3), one);
    o.every = 7;
    // Thinning with --every must also give the same rows on two jobs as on one.
    EXPECT_EQ(capture(o, 2), capture(o, 1));
}

TEST(TraceOptions, RangesAndListsExpand)
{
    struct Case {
        std::string_view text;
        std::vector<double> values;
    };
    const Case cases[] = {
        {"1:2:0.25", {1, 1.25, 1.5, 1.75, 2}},
        {"0:1:0.1", {0, 0.1, 0.2, 0.30000000000000004, 0.4, 0.5, 0.6000000000000001, 0.7000000000000001,
                     0.8, 0.9, 1}}, // each start + i x step, 1.0 within 1e-9 x step of stop
        {"5:1:-2", {5, 3, 1}},
        {"1:1:3", {1}},
        {"1:1.9:0.5", {1, 1.5}},
        {"-1d1:-5:2d0", {-10, -8, -6}},
        {"-1d1:-15:2", {}}, // steps away
        {"1,1.2,1.5", {1, 1.2, 1.5}},
        {"7", {7}},
        // Ends whose difference is beyond the largest double: four values, not "too many".
        {"-1.7e308:1.7e308:1e308", {-1.7e308, -6.999999999999999e+307, 3.000000000000001e+307, 1.3e+308}},
        {"1.7e308:-1.7e308:-1e308", {1.7e308, 6.999999999999999e+307, -3.000000000000001e+307, -1.3e+308}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Mass is the third figure, so its values sit at index 2 of the sweep.
        const std::string arg = "--mass=" + std::string(c.text);
        const auto p = parse({arg, "--summary"});
        // An empty expected list marks a range that must be refused, such as "-1d1:-15:2" whose
        // positive step moves away from -15.
        if (c.values.empty()) {
            EXPECT_FALSE(p.error.empty());
            continue;
        }
        ASSERT_TRUE(p.error.empty()) << p.error;
        EXPECT_EQ(values(p.options.sweep.values[2]), c.values);
    }
}

TEST(TraceSummary, RowsComeInFigureOrderWhateverTheJobsAndShardsJoinToTheWhole)
{
    auto p = parse({"--summary", "--maxspeed", "8000,9870", "--agility", "1:2:0.5", "--delta", "1,0.5", "--frames",
                    "3000"});
    ASSERT_TRUE(p.error.empty()) << p.error;
    const trace::TraceOptions& o = p.options;
    // Two max speeds, three agilities (1, 1.5, 2) and two deltas make 12 combinations.
    ASSERT_EQ(o.sweep.combinations(), 12u);
    const auto run = [](const trace::TraceOptions& options, unsigned jobs) {
        return written([&](std::FILE* f) { return trace::writeSummaries(options, f, jobs); });
    };
    const std::string whole = run(o, 1);
    const auto rows = lines(whole);
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[0], analysis::summaryHeader());
    // maxspeed slowest, delta fastest; each row the analysis of its own figures.
    const double agility[] = {1, 1.5, 2};
    for (int i = 0; i < 12; ++i) {
        // For row i, maxspeed changes every six rows, agility every two and delta every row; for i
        // = 7 that is 9870, agility[(3) % 3] = 1 and delta 0.5.
        const motion::ShipFigures f{.maxSpeed = i < 6 ? 8000.0 : 9870.0, .agility = agility[(i / 2) % 3],
                                    .delta = i % 2 ? 0.5 : 1.0};
        EXPECT_EQ(rows[i + 1], analysis::summaryRow(analysis::analyse(f, analysis::Horizon{.frames = 3000, .cap = 1000000, .lapsAfterSettled = 0, .cancel = nullptr})))
            << i;
    }
    EXPECT_EQ(run(o, 4), whole);
    EXPECT_EQ(run(o, 16), whole);

    // Thirteen shards is more than the twelve rows, so some shards print nothing; the
    // concatenation must still match, header once at the front.
    for (std::uint64_t shards : {1u, 5u, 12u, 13u}) {
        SCOPED_TRACE(shards);
        std::string joined;
        for (std::uint64_t k = 1; k <= shards; ++k) {
            trace::TraceOptions part = o;
            part.shard = k;
            part.shards = shards;
            joined += run(part, 2);
        }
        EXPECT_EQ(joined, whole);
    }
    // The three calls show shard k of n covering rows floor(rows × (k−1) / n) up to floor(rows × k
    // / n): 10 × 2 / 3 gives 6, and 1e8 × 6 / 7 gives 85714285.
    EXPECT_EQ(trace::shardRows(10, 1, 3), (std::pair<std::uint64_t, std::uint64_t>(0, 3)));
    EXPECT_EQ(trace::shardRows(10, 3, 3), (std::pair<std::uint64_t, std::uint64_t>(6, 10)));
    EXPECT_EQ(trace::shardRows(100'000'000, 7, 7), (std::pair<std::uint64_t, std::uint64_t>(85714285, 100'000'000)));
}

TEST(TraceSummary, WithoutFramesItRunsUntilSettled)
{
    const auto p = parse({"--summary"});
    ASSERT_TRUE(p.error.empty());
    // Without --frames the horizon has no frame count, so each summary runs until settled.
    EXPECT_FALSE(trace::summaryHorizon(p.options).frames);
    const auto q = parse({"--summary", "--frames", "0"});
    // An explicit --frames 0 is kept as a count of zero, not as no count.
    EXPECT_EQ(trace::summaryHorizon(q.options).frames, 0u);
}

using testsupport::TempFile;

TEST(TraceOptions, ShipFileGivesTheSameFiguresAsTheOptions)
{
    const TempFile ship(R"({"format": "trevalo-ship", "version": 1, "name": "Racer",
        "figures": {"maxspeed": 12000, "baseorbit": 4000, "mass": 0.1, "agility": 5e-324, "delta": 0.5,
                    "timefactor": 100}})");
    const auto fromFile = parse({"--ship", ship.path});
    const auto fromOptions = parse({"--maxspeed", "12000", "--baseorbit", "4000", "--mass", "0.1", "--agility",
                                    "5e-324", "--delta", "0.5"});
    ASSERT_EQ(fromFile.error, "");
    ASSERT_EQ(fromOptions.error, "");
    // File and options must produce the same trace, byte for byte.
    EXPECT_EQ(capture(fromFile.options), capture(fromOptions.options));
    // The smallest positive subnormal, 5e-324, is read from the file without rounding to zero.
    EXPECT_EQ(fromFile.options.figures.agility, 5e-324);

    // Figures the file leaves out are the dialog's; options given with it win, wherever
    // they stand, and may sweep.
    const TempFile bare(R"({"format": "trevalo-ship", "version": 1, "figures": {"mass": 2}})");
    for (const auto& args : {std::vector<std::string_view>{"--agility", "0.5", "--ship", bare.path},
                             std::vector<std::string_view>{"--ship", bare.path, "--agility=0.5"}}) {
        const auto p = parse(args);
        ASSERT_EQ(p.error, "");
        EXPECT_EQ(p.options.figures.mass, 2);
        EXPECT_EQ(p.options.figures.agility, 0.5);
        EXPECT_EQ(p.options.figures.maxSpeed, 9870);
    }
    // A sweep given alongside a ship file runs over mass while the other figures come from the
    // file, so row 1 still has the file's max speed of 12000.
    const auto sweep = parse({"--summary", "--ship", ship.path, "--mass", "1,2"});
    ASSERT_EQ(sweep.error, "");
    EXPECT_EQ(sweep.options.sweep.combinations(), 2u);
    EXPECT_EQ(sweep.options.sweep.at(1).maxSpeed, 12000);
}

TEST(TraceOptions, ABadShipFileIsNamedWithWhatIsWrong)
{
    const TempFile newer(R"({"format": "trevalo-ship", "version": 2})");
    const TempFile text(R"({"format": "trevalo-ship", "version": 1, "figures": {"mass": "heavy"}})");
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {newer.path, "option --ship: " + newer.path + ": is of a newer version (2) than this program reads (1)"},
        {text.path, "option --ship: " + text.path + ": figure \"mass\" is \"heavy\", not a number"},
        {"/nonexistent/ship.json", "option --ship: /nonexistent/ship.json: No such file or directory"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse({"--ship", c.file}).error, c.message);
    // The option alone, with no file after it, is refused with its own message.
    EXPECT_EQ(parse({"--ship"}).error, "option --ship needs a value");
}

// Ranges a hostile or careless user may give: each is answered at once, with its values
// or a one-line message naming the option. None may loop until its value passes stop.
TEST(TraceOptions, HostileRangesAreCountedNotStepped)
{
    struct Case {
        std::vector<std::string_view> args; // after --summary
        std::vector<double> values;         // of the figure named first; empty: refused
        std::string mentions;               // in the message when refused
    };
    // Ranges whose step is below the spacing of doubles near their values are refused with this
    // wording, as shown by the step-8 case near 1e17 where doubles are 16 apart.
    const std::string tooFine = "has a step too small for its values to be distinct numbers";
    const Case cases[] = {
        // start = stop is one value, whatever the step.
        {{"--maxspeed", "1e300:1e300:1"}, {1e300}, ""},
        {{"--maxspeed", "1e20:1e20:1"}, {1e20}, ""},
        {{"--maxspeed", "1e17:1e17:1"}, {1e17}, ""},
        {{"--maxspeed", "1e25:1e25:1"}, {1e25}, ""},
        {{"--delta", "1e15:1e15:1e-9"}, {1e15}, ""},
        {{"--mass", "-1e17:-1e17:-3"}, {-1e17}, ""},
        // Doubles near 1e17 are 16 apart: a step of 16, or a hair either side, is distinct.
        {{"--maxspeed", "1e17:100000000000000048:16"}, {1e17, 1e17 + 16, 1e17 + 32, 1e17 + 48}, ""},
        {{"--maxspeed", "1e17:100000000000000048:16.000000000000004"}, {1e17, 1e17 + 16, 1e17 + 32, 1e17 + 48}, ""},
        {{"--maxspeed", "1e17:100000000000000048:15.999999999999998"}, {1e17, 1e17 + 16, 1e17 + 32, 1e17 + 48}, ""},
        {{"--maxspeed", "100000000000000048:1e17:-16"}, {1e17 + 48, 1e17 + 32, 1e17 + 16, 1e17}, ""},
        // Below the spacing of the values some would repeat.
        {{"--maxspeed", "1e17:100000000000000048:8"}, {}, "--maxspeed: '1e17:100000000000000048:8' " + tooFine},
        {{"--maxspeed", "1e17:100000000000000048:1"}, {}, "--maxspeed: '1e17:100000000000000048:1' " + tooFine},
        {{"--agility", "1e20:100000000000000100000:1"}, {}, "--agility: '1e20:100000000000000100000:1' " + tooFine},
        {{"--baseorbit", "-1e17:-99999999999999900:0.5"}, {}, "--baseorbit: '-1e17:-99999999999999900:0.5' " + tooFine},
        {{"--delta", "1e15:1000000000000000.1:1e-9"}, {}, "--delta: '1e15:1000000000000000.1:1e-9' has more than"},
        {{"--maxspeed", "1e300:2e300:1"}, {}, "--maxspeed: '1e300:2e300:1' has more than 100000000 values"},
        {{"--maxspeed", "-1e308:1e308:1e300"}, {}, "has more than 100000000 values"},
        {{"--mass", "0:1e8:1"}, {}, "--mass: '0:1e8:1' has more than 100000000 values"},
        {{"--mass", "1e-300:2e-300:1e-310"}, {}, "--mass: '1e-300:2e-300:1e-310' has more than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.args[0]) + " " + std::string(c.args[1]));
        // --summary is appended to every case's arguments.
        std::vector<std::string_view> args = c.args;
        args.push_back("--summary");
        const auto p = parse(args);
        if (c.values.empty()) {
            EXPECT_NE(p.error.find(c.mentions), std::string::npos) << p.error;
            EXPECT_EQ(p.error.find('\n'), std::string::npos);
            continue;
        }
        ASSERT_TRUE(p.error.empty()) << p.error;
        const std::string_view figures[] = {"--maxspeed", "--baseorbit", "--mass", "--agility", "--delta"};
        // Figures sit in the sweep in this order, so the position of the option named first picks
        // its values.
        const auto k = static_cast<std::size_t>(std::find(std::begin(figures), std::end(figures), c.args[0]) - figures);
        EXPECT_EQ(values(p.options.sweep.values[k]), c.values);
        // Only one figure is swept, so the combinations equal that figure's count.
        EXPECT_EQ(p.options.sweep.combinations(), c.values.size());
    }
}

TEST(TraceOptions, ASweepIsCountedBeforeAnythingIsExpanded)
{
    // Five ranges of 99,999,999 values: refused from the counts alone.
    const auto over = parse({"--summary", "--maxspeed", "1:99999999:1", "--baseorbit", "1:99999999:1", "--mass",
                             "1:99999999:1", "--agility", "1:99999999:1", "--delta", "1:99999999:1"});
    EXPECT_NE(over.error.find("more than 100000000 combinations"), std::string::npos) << over.error;

    // At the limit a sweep is held as its ranges; row i is worked out from i.
    const auto p = parse({"--summary", "--mass", "1:10000:1", "--agility", "0.5:5000:0.5"});
    ASSERT_TRUE(p.error.empty()) << p.error;
    const trace::Sweep& s = p.options.sweep;
    EXPECT_EQ(s.combinations(), trace::MaxCombinations);
    for (const trace::FigureValues& v : s.values)
        EXPECT_TRUE(v.list.empty());
    const motion::ShipFigures last = s.at(trace::MaxCombinations - 1);
    EXPECT_EQ(last.mass, 10000);
    EXPECT_EQ(last.agility, 5000);
    // Agility varies fastest: index 1234 × 10000 + 567 gives mass index 1234, which is 1235, and
    // agility index 567, which is 0.5 + 567 × 0.5 = 284.
    const motion::ShipFigures some = s.at(1234 * 10000 + 567);
    EXPECT_EQ(some.mass, 1235);
    EXPECT_EQ(some.agility, 284);
    EXPECT_EQ(some.maxSpeed, 9870);
}
