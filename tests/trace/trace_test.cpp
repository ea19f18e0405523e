#include "trace/trace.h"

#include "motion/integrator.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

trace::ParsedOptions parse(std::vector<std::string_view> args)
{
    return trace::parseOptions(args);
}

std::string capture(const trace::TraceOptions& options, unsigned jobs = 1)
{
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* f = open_memstream(&data, &size);
    EXPECT_TRUE(trace::writeTrace(options, f, jobs));
    std::fclose(f);
    std::string out(data, size);
    std::free(data);
    return out;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

} // namespace

TEST(TraceOptions, DefaultsAreTheDialogs)
{
    const auto p = parse({});
    ASSERT_TRUE(p.error.empty());
    EXPECT_EQ(p.options.figures.maxSpeed, 9870);
    EXPECT_EQ(p.options.figures.baseOrbit, 5000);
    EXPECT_EQ(p.options.figures.mass, 1.201179);
    EXPECT_EQ(p.options.figures.agility, 2.029725);
    EXPECT_EQ(p.options.figures.delta, 1);
    EXPECT_EQ(p.options.frames, 1000u);
    EXPECT_EQ(p.options.every, 1u);
}

TEST(TraceOptions, ReadsBothFormsAndTheFieldGrammar)
{
    const auto p = parse({"--maxspeed", "1d3", "--baseorbit=2.5e3", "--mass", ".5", "--agility=-2",
                          "--delta", "0.1", "--frames", "20", "--every=5"});
    ASSERT_TRUE(p.error.empty()) << p.error;
    EXPECT_EQ(p.options.figures.maxSpeed, 1000);
    EXPECT_EQ(p.options.figures.baseOrbit, 2500);
    EXPECT_EQ(p.options.figures.mass, 0.5);
    EXPECT_EQ(p.options.figures.agility, -2);
    EXPECT_EQ(p.options.figures.delta, 0.1);
    EXPECT_EQ(p.options.frames, 20u);
    EXPECT_EQ(p.options.every, 5u);
    EXPECT_TRUE(parse({"--help"}).options.help);
}

TEST(TraceOptions, RejectsBadArgumentsNamingOptionAndText)
{
    struct Bad {
        std::vector<std::string_view> args;
        std::string mentions;
    };
    const Bad cases[] = {
        {{"--mass", "12abc"}, "--mass: '12abc'"},
        {{"--mass", ""}, "--mass: ''"},
        {{"--mass", "1,5"}, "'1,5'"},
        {{"--delta=abc"}, "--delta: 'abc'"},
        {{"--maxspeed", "inf"}, "'inf'"},
        {{"--baseorbit"}, "--baseorbit needs a value"},
        {{"--frames", "-1"}, "--frames: '-1'"},
        {{"--frames", "1.5"}, "--frames: '1.5'"},
        {{"--frames", "99999999999999999999999"}, "--frames"},
        {{"--every", "0"}, "--every: '0'"},
        {{"--speed", "3"}, "unknown option '--speed'"},
        {{"frames"}, "unknown option 'frames'"},
        {{"--mass", "1\n2"}, "--mass: '1\\x0a2'"}, // found by fuzzing: the message kept the line break
        {{"--x\r"}, "unknown option '--x\\x0d'"},
    };
    for (const Bad& c : cases) {
        const auto p = parse(c.args);
        EXPECT_NE(p.error.find(c.mentions), std::string::npos) << "got: " << p.error;
        EXPECT_EQ(p.error.find('\n'), std::string::npos);
    }
}

TEST(TraceOutput, PrintsThePublishedFramesOfTheModel)
{
    trace::TraceOptions o;
    o.frames = 12;
    const auto rows = lines(capture(o));
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[0], "frame,x,y,vx,vy");
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(rows[i], std::to_string(i - 1) + ",-25000,0,0,0");

    motion::MotionState s;
    motion::setUpShip(s);
    int frameInTick = 0;
    motion::Frame f;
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
    EXPECT_GT(values[1], -25000);
    EXPECT_LT(values[2], 0);
}

TEST(TraceOutput, EveryKPrintsMultiplesOfK)
{
    trace::TraceOptions o;
    o.frames = 25;
    o.every = 10;
    const auto rows = lines(capture(o));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].substr(0, 2), "0,");
    EXPECT_EQ(rows[2].substr(0, 3), "10,");
    EXPECT_EQ(rows[3].substr(0, 3), "20,");
    o.frames = 0;
    EXPECT_EQ(capture(o), "frame,x,y,vx,vy\n");
}

TEST(TraceOutput, NonFiniteValuesArePlainWords)
{
    char buf[32];
    const auto text = [&buf](double v) { return std::string(buf, trace::formatDouble(buf, buf + sizeof buf, v)); };
    EXPECT_EQ(text(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(text(-std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(text(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(text(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(text(0.1), "0.1");
    EXPECT_EQ(text(-1.7976931348623157e308), "-1.7976931348623157e+308");

    trace::TraceOptions o; // MaxSpeed overflowing to infinity makes the ship's numbers non-finite
    o.figures.maxSpeed = std::numeric_limits<double>::infinity();
    o.frames = 12;
    const auto rows = lines(capture(o));
    EXPECT_NE(rows[12].find("nan"), std::string::npos) << rows[12];
}

TEST(TraceOutput, TheSameWhateverTheNumberOfJobs)
{
    trace::TraceOptions o;
    o.frames = 200000; // several blocks per job
    const std::string one = capture(o);
    EXPECT_EQ(lines(one).size(), 200001u);
    EXPECT_EQ(capture(o, 3), one);
    o.every = 7;
    EXPECT_EQ(capture(o, 2), capture(o, 1));
}
