/*
 * Checks goal seeking over one ship figure, from parsing the seek, target and sample options
 * through the analysis search to the printed table, the exit status and the one-line error text.
 * Each answer from analysis::seek is re-checked by running a fresh summary at the answer and at
 * the neighbouring double it reports. runSeek and the exit-status test capture both output streams
 * in open_memstream buffers, so text and status can be compared after the streams are closed.
 * seekOf turns option strings into SeekOptions and records a test failure if parsing is refused.
 */
#include "trace/seek.h"
#include "trace/trace.h"

#include "analysis/seek.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Holds what one writeSeek call returned and printed, so a test can check the status, standard
// output and standard error together.
struct Written {
    trace::SeekStatus status;
    std::string out, err;
};

/// What writeSeek writes for these figures and goal seek.
Written runSeek(const trace::SeekOptions& seek, unsigned jobs = 2)
{
    trace::TraceOptions o;
    o.summary = true;
    o.seek = seek;
    char *outData = nullptr, *errData = nullptr;
    std::size_t outSize = 0, errSize = 0;
    // open_memstream gives a FILE* whose bytes land in a malloc'd buffer; outData and outSize
    // become readable once the stream is flushed or closed.
    std::FILE* out = open_memstream(&outData, &outSize);
    std::FILE* err = open_memstream(&errData, &errSize);
    const trace::SeekStatus status = trace::writeSeek(o, out, err, jobs);
    // Both streams are closed before the buffers are copied, because only then are the data
    // pointers and sizes final.
    std::fclose(out);
    std::fclose(err);
    Written w{status, std::string(outData, outSize), std::string(errData, errSize)};
    // The buffers come from open_memstream's own allocation, so they are released with std::free
    // once copied into strings.
    std::free(outData);
    std::free(errData);
    return w;
}

// On a refused seek the failure is recorded with the parser's message, and a default SeekOptions
// is returned so the calling test can go on.
trace::SeekOptions seekOf(std::string_view seek, std::string_view target, std::string_view samples = {})
{
    std::string error;
    const auto s = trace::parseSeek(seek, target, samples, error);
    EXPECT_TRUE(s) << error;
    return s.value_or(trace::SeekOptions{});
}

std::optional<double> outcomeAt(const trace::SeekOptions& s, double value)
{
    // Sets only the seek's figure on default figures, analyses that ship and reads the chosen
    // outcome; the result may be empty, which callers assert against.
    return analysis::outcomeOf(analysis::analyse(analysis::withFigure({}, s.figure, value)), s.outcome);
}

} // namespace

// The goal seeks of the README, checked against summaries run here: at each answer and at
// its neighbouring double the outcome lies on both sides of the target, or equals it.
TEST(GoalSeek, AnswersStraddleTheTargetAtNeighbouringDoubles)
{
    struct Case {
        const char* seek;
        const char* target;
        bool step; ///< a step is among the answers
    };
    const Case cases[] = {
        {"maxspeed=1000:20000", "offset=0.5", false},
        {"agility=0.05:5", "capture_time=20", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.seek) + " " + c.target);
        const trace::SeekOptions s = seekOf(c.seek, c.target);
        analysis::SeekRequest r;
        r.figure = s.figure;
        r.start = s.start;
        r.stop = s.stop;
        r.outcome = s.outcome;
        r.target = s.target;
        r.jobs = 2;
        const analysis::SeekResult result = analysis::seek(r);
        ASSERT_FALSE(result.answers.empty());
        bool step = false;
        // Starting at -1 works for both cases because each range begins above zero, at 1000 and
        // 0.05.
        double last = -1;
        for (const analysis::SeekAnswer& a : result.answers) {
            const analysis::Crossing& x = a.crossing;
            SCOPED_TRACE(x.value);
            EXPECT_GT(x.value, last); // in order of the figure, each once
            last = x.value;
            const std::optional<double> here = outcomeAt(s, x.value);
            ASSERT_TRUE(here);
            EXPECT_EQ(*here, x.outcome);
            EXPECT_EQ(analysis::outcomeOf(a.summary, s.outcome), here);
            // An answer that hits the target exactly needs no other side to straddle it.
            if (*here == s.target)
                continue;
            // Stepping one double from the answer toward the crossing's other end must land on
            // that end, so the search has narrowed the crossing to adjacent doubles.
            const double other = std::nextafter(x.value, x.other);
            EXPECT_EQ(other, x.other);
            const std::optional<double> there = outcomeAt(s, other);
            ASSERT_TRUE(there);
            // A product of at most zero means the two outcomes lie on opposite sides of the target
            // or one equals it.
            EXPECT_TRUE((*here - s.target) * (*there - s.target) <= 0) << *here << " " << *there;
            // Of the two neighbours, the reported answer is the one whose outcome is nearer the
            // target.
            EXPECT_LE(std::abs(*here - s.target), std::abs(*there - s.target));
            if (x.kind == analysis::AnswerKind::Step) {
                step = true;
                // A jump of one frame's model time at least.
                EXPECT_GE(std::abs(*here - *there), 0.1);
            }
        }
        // Whether a step answer turned up must match what the case expects.
        EXPECT_EQ(step, c.step);
    }
}

TEST(GoalSeek, PrintsAKindColumnAndTheSummaryRows)
{
    // The third argument asks for 40 samples; the expected table below passes the same count so
    // both searches find the same answers.
    const trace::SeekOptions s = seekOf("agility=0.05:5", "capture_time=20", "40");
    const Written w = runSeek(s);
    EXPECT_EQ(w.status, trace::SeekStatus::Answered);
    EXPECT_TRUE(w.err.empty());
    analysis::SeekRequest r;
    r.figure = s.figure;
    r.start = s.start;
    r.stop = s.stop;
    r.samples = s.samples;
    r.outcome = s.outcome;
    r.target = s.target;
    // Each expected row is the kind word, "step" or "root", followed by a fresh summary of the
    // ship at that answer.
    std::string expected = "kind," + analysis::summaryHeader() + "\n";
    for (const analysis::SeekAnswer& a : analysis::seek(r).answers)
        expected += std::string(a.crossing.kind == analysis::AnswerKind::Step ? "step," : "root,") +
                    analysis::summaryRow(analysis::analyse(analysis::withFigure({}, s.figure, a.crossing.value))) +
                    "\n";
    EXPECT_EQ(w.out, expected);
    EXPECT_EQ(runSeek(s, 1).out, w.out); // the same on one thread
}

TEST(GoalSeek, NoAnswerNamesTheNearestOutcome)
{
    // No agility in the range reaches this offset, so the answer is NoAnswer with nothing on
    // standard output.
    const Written w = runSeek(seekOf("agility=0.1:6", "offset=0.05"));
    EXPECT_EQ(w.status, trace::SeekStatus::NoAnswer);
    EXPECT_TRUE(w.out.empty());
    const std::string start = "trevalo-trace: no agility in [0.1, 6] gives offset = 0.05; nearest offset ";
    ASSERT_EQ(w.err.substr(0, start.size()), start) << w.err;
    EXPECT_NE(w.err.find(" at agility "), std::string::npos);
    // The only newline is the last character, so the message is exactly one line.
    EXPECT_EQ(w.err.find('\n'), w.err.size() - 1);
}

TEST(GoalSeek, RejectsBadNamesAndRanges)
{
    struct Case {
        const char *seek, *target, *samples;
    };
    const Case cases[] = {
        {"speed=1:2", "offset=0.5", ""},
        {"Agility=1:2", "offset=0.5", ""},
        {"agility", "offset=0.5", ""},
        {"agility=1", "offset=0.5", ""},
        {"agility=1:2:0.1", "offset=0.5", ""},
        {"agility=1:x", "offset=0.5", ""},
        {"agility=2:2", "offset=0.5", ""},
        {"agility=6:0.1", "offset=0.5", ""},
        {"agility=-1e308:1e308", "offset=0.5", ""},
        {"agility=0:inf", "offset=0.5", ""},
        {"agility=1:2", "laps=3", ""},
        {"agility=1:2", "settled=1", ""},
        {"agility=1:2", "offset", ""},
        {"agility=1:2", "offset=", ""},
        {"agility=1:2", "offset=nan", ""},
        {"agility=1:2", "offset=0.5", "1"},
        {"agility=1:2", "offset=0.5", "1000001"},
        {"agility=1:2", "offset=0.5", "-5"},
        {"agility=1:2", "offset=0.5", "64x"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(trace::parseSeek(c.seek, c.target, c.samples, error))
            << c.seek << " " << c.target << " " << c.samples;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    std::string error;
    // The parser takes a leading dot, "e" and "d" exponents: ".5" is 0.5, "2e0" is 2 and "1d4" is
    // 10000.
    const auto s = trace::parseSeek("delta=.5:2e0", "speed_max=1d4", "2", error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->figure, analysis::Figure::Delta);
    EXPECT_EQ(s->start, 0.5);
    EXPECT_EQ(s->stop, 2);
    EXPECT_EQ(s->outcome, analysis::Outcome::SpeedMax);
    EXPECT_EQ(s->target, 10000);
    EXPECT_EQ(s->samples, 2u);
}

// A seek mixes with single values of the other figures and with --frames, but refuses a seek or
// target alone, sweeps of other figures, --shard and --every.
TEST(GoalSeek, OptionsTakeTheOtherFiguresAsUsual)
{
    const std::vector<std::string_view> good = {"--mass", "1.5", "--seek", "agility=0.5:3", "--target=offset=0.1",
                                                "--samples", "16", "--frames", "5000", "--jobs", "1"};
    const trace::ParsedOptions p = trace::parseOptions(good);
    ASSERT_TRUE(p.error.empty()) << p.error;
    ASSERT_TRUE(p.options.seek);
    EXPECT_EQ(p.options.figures.mass, 1.5);
    EXPECT_EQ(p.options.seek->figure, analysis::Figure::Agility);
    EXPECT_EQ(p.options.seek->stop, 3);
    EXPECT_EQ(p.options.seek->outcome, analysis::Outcome::Offset);
    EXPECT_EQ(p.options.seek->samples, 16u);
    // The --frames option still bounds each summary the seek runs.
    EXPECT_EQ(trace::summaryHorizon(p.options).frames, 5000u);

    const std::vector<std::vector<std::string_view>> bad = {
        {"--seek", "agility=0.5:3"},
        {"--target", "offset=0.1"},
        {"--samples", "8"},
        {"--seek", "agility=0.5:3", "--target", "offset=0.1", "--mass", "1,2"},
        {"--seek", "agility=0.5:3", "--target", "offset=0.1", "--mass", "1:2:0.5"},
        {"--seek", "agility=0.5:3", "--target", "offset=0.1", "--shard", "1/2"},
        {"--seek", "agility=0.5:3", "--target", "offset=0.1", "--every", "2"},
        {"--seek", "agility=3:0.5", "--target", "offset=0.1"},
        {"--seek", "", "--target", "offset=0.1"},
        {"--seek", "agility=0.5:3", "--target", "frames=10"},
        {"--seek", "agility=0.5:3", "--target", "offset=0.1", "--samples"},
    };
    for (const auto& args : bad) {
        const trace::ParsedOptions q = trace::parseOptions(args);
        EXPECT_FALSE(q.error.empty()) << args.size();
        EXPECT_EQ(q.error.find('\n'), std::string::npos);
    }
}

// Exit status 0 means an answer was printed, 1 means none was found, and 2 means the options were
// refused.
TEST(GoalSeek, ExitStatusSaysWhetherThereWasAnAnswer)
{
    struct Case {
        std::vector<std::string_view> args;
        int status;
    };
    const std::vector<Case> cases = {
        {{"--seek", "agility=0.05:5", "--target", "capture_time=20", "--samples", "16"}, 0},
        {{"--seek", "agility=0.1:6", "--target", "offset=0.05", "--samples", "16"}, 1},
        {{"--seek", "agility=6:0.1", "--target", "offset=0.05"}, 2},
        {{"--seek", "grip=0.1:6", "--target", "offset=0.05"}, 2},
        {{"--seek", "agility=0.1:6", "--target", "wobble=0.05"}, 2},
        {{"--seek", "agility=0.1:0.1", "--target", "offset=0.05"}, 2},
        {{"--seek", "agility=0.1:6", "--target", "offset=0.05", "--samples", "1"}, 2},
        {{"--seek", "agility=0.1:6", "--target", "offset=0.05", "--every", "2"}, 2},
    };
    for (const Case& c : cases) {
        char *outData = nullptr, *errData = nullptr;
        std::size_t outSize = 0, errSize = 0;
        std::FILE* out = open_memstream(&outData, &outSize);
        std::FILE* err = open_memstream(&errData, &errSize);
        EXPECT_EQ(trace::runCommand(c.args, out, err), c.status) << c.args[1] << " " << c.args[3];
        std::fclose(out);
        std::fclose(err);
        const std::string printed(errData, errSize);
        // Standard output is empty exactly when the command did not answer.
        EXPECT_EQ(outSize == 0, c.status != 0);
        // A failure prints one line on standard error and a success prints nothing there.
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), c.status != 0 ? 1 : 0) << printed;
        std::free(outData);
        std::free(errData);
    }
}
