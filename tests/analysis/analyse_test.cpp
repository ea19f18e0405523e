#include "analysis/orbit.h"
#include "analysis/csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// analyse: whole runs of the model, from the start point, summarised.

using analysis::OrbitTally;
using analysis::Summary;
using motion::Frame;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST(Analyse, TheDefaultShipSettlesOnALoopWellOutsideItsCircle)
{
    // The worker's own frames: the default ship settles between about 12,083 and 12,105 in
    // 124 frames a lap; with Delta 0.1 at about 9,274.
    const Summary s = analysis::analyse({});
    ASSERT_TRUE(s.settled);
    EXPECT_NEAR(s.settledLap->rMin, 12083, 1);
    EXPECT_NEAR(s.settledLap->rMax, 12105, 1);
    EXPECT_EQ(s.settledLap->frames, 124u);
    EXPECT_NEAR(s.settledLap->speedMin, 6072, 1);
    EXPECT_NEAR(s.settledLap->speedMax, 6271, 1);
    EXPECT_FALSE(s.inside);
    // "Until settled" ends with the frame that completed the settling lap.
    EXPECT_EQ(s.frames, s.settledLap->firstFrame + s.settledLap->frames + 1);

    const Summary fine = analysis::analyse(motion::ShipFigures{.delta = 0.1});
    ASSERT_TRUE(fine.settled);
    EXPECT_NEAR(fine.settledLap->rMean, 9274, 1);
}

TEST(Analyse, HorizonsAndTheTraceAreTheWorkersFrames)
{
    analysis::Trace trace;
    const Summary fixed = analysis::analyse({}, analysis::Horizon{.frames = 300, .cap = 1'000'000, .lapsAfterSettled = 0, .cancel = nullptr}, &trace);
    EXPECT_EQ(fixed.frames, 300u);
    ASSERT_EQ(trace.frames.size(), 300u);
    ASSERT_EQ(trace.distance.size(), 300u);
    motion::MotionState s;
    motion::setUpShip(s);
    int frameInTick = 0;
    for (int n = 0; n < 300; ++n) {
        const Frame f = motion::computeFrame(s, frameInTick);
        ASSERT_EQ(trace.frames[n].position.x, f.position.x) << n;
        ASSERT_EQ(trace.distance[n], std::sqrt(f.position.x * f.position.x + f.position.y * f.position.y));
    }
    // Two laps more than "until settled".
    const Summary settled = analysis::analyse({});
    const Summary more = analysis::analyse({}, analysis::Horizon{.frames = std::nullopt, .cap = 1'000'000, .lapsAfterSettled = 2, .cancel = nullptr});
    EXPECT_EQ(more.laps, settled.laps + 2);
    EXPECT_EQ(more.frames, more.settledLap->firstFrame + more.settledLap->frames + 1);
}

TEST(Analyse, EndsOnTheSameFrameAsOneFrameAtATime)
{
    // analyse computes frames in blocks; a run must still end at its own frame, whether that
    // falls at, before or after a block's end, and give what the tally fed one frame at a
    // time gives.
    const auto oneAtATime = [](const motion::ShipFigures& f, std::uint64_t frames) {
        motion::MotionState s;
        motion::setUpShip(s, f);
        int frameInTick = 0;
        OrbitTally tally(f);
        for (std::uint64_t n = 0; n < frames; ++n)
            tally.add(motion::computeFrame(s, frameInTick));
        return tally;
    };
    const motion::ShipFigures ships[] = {{}, {.delta = 0.25}, {.maxSpeed = 20000, .baseOrbit = 30000}};
    for (const motion::ShipFigures& f : ships) {
        SCOPED_TRACE(f.delta);
        for (std::uint64_t frames : {1, 63, 64, 65, 127, 300, 4095, 4096, 4097}) {
            SCOPED_TRACE(frames);
            analysis::Trace trace;
            const Summary s = analysis::analyse(f, {.frames = frames, .cap = 1'000'000, .lapsAfterSettled = 0, .cancel = nullptr}, &trace);
            EXPECT_EQ(s.frames, frames);
            EXPECT_EQ(trace.frames.size(), frames);
            EXPECT_EQ(analysis::summaryRow(s), analysis::summaryRow(oneAtATime(f, frames).summary()));
        }
        // "Until settled" ends with the frame that completes the first settled lap: one frame
        // less is a lap less and not settled. Each lap after it ends the same way.
        const Summary first = analysis::analyse(f);
        ASSERT_TRUE(first.settled);
        const OrbitTally before = oneAtATime(f, first.frames - 1);
        EXPECT_FALSE(before.settled());
        EXPECT_EQ(before.summary().laps + 1, first.laps);
        for (unsigned extra : {0u, 1u, 2u, 3u}) {
            SCOPED_TRACE(extra);
            const Summary s = analysis::analyse(f, {.frames = std::nullopt, .cap = 1'000'000, .lapsAfterSettled = extra, .cancel = nullptr});
            ASSERT_TRUE(s.settled);
            EXPECT_EQ(s.laps, first.laps + extra);
            EXPECT_EQ(s.frames, s.settledLap->firstFrame + s.settledLap->frames + 1);
            EXPECT_EQ(analysis::summaryRow(s), analysis::summaryRow(oneAtATime(f, s.frames).summary()));
        }
    }
    // Cancelled before it starts: no frame at all.
    const std::atomic<bool> cancelled{true};
    EXPECT_EQ(analysis::analyse({}, {.frames = std::nullopt, .cap = 1'000'000, .lapsAfterSettled = 0, .cancel = &cancelled}).frames, 0u);
}

TEST(Analyse, AWatchSeesEveryFrameAndTheSummaryWhereTheRunSettled)
{
    // The analysis window plots laps past the settled one but shows the summary where the run
    // settled: the row a run without more laps gives.
    const motion::ShipFigures ships[] = {{}, {.maxSpeed = 20000, .baseOrbit = 30000},
                                         {.maxSpeed = 20000, .baseOrbit = 100000, .mass = 3, .agility = 3.6, .delta = 0.05}};
    for (const motion::ShipFigures& f : ships) {
        SCOPED_TRACE(f.baseOrbit);
        const Summary settled = analysis::analyse(f);
        for (unsigned extra : {0u, 2u}) {
            SCOPED_TRACE(extra);
            analysis::Trace trace;
            analysis::Watch watch;
            std::uint64_t seen = 0, mismatched = 0;
            watch.frame = [&](const Frame& frame, double r, double speed) {
                const Frame& want = trace.frames.at(seen);
                const bool same = motion::sameBits(frame.position.x, want.position.x) &&
                                  motion::sameBits(frame.position.y, want.position.y) &&
                                  motion::sameBits(frame.velocity.x, want.velocity.x) &&
                                  motion::sameBits(frame.velocity.y, want.velocity.y) &&
                                  motion::sameBits(r, trace.distance.at(seen)) &&
                                  motion::sameBits(speed, trace.speed.at(seen));
                mismatched += same ? 0 : 1;
                ++seen;
            };
            const analysis::Horizon horizon{.frames = std::nullopt, .cap = 1'000'000, .lapsAfterSettled = extra, .cancel = nullptr};
            const Summary end = analysis::analyse(f, horizon, &trace, &watch);
            EXPECT_EQ(seen, end.frames);
            EXPECT_EQ(mismatched, 0u);
            ASSERT_TRUE(watch.settled);
            EXPECT_EQ(analysis::summaryRow(*watch.settled), analysis::summaryRow(settled));
            // Without a trace to read again, the second pass runs the ship once more.
            analysis::Watch alone;
            analysis::analyse(f, horizon, nullptr, &alone);
            ASSERT_TRUE(alone.settled);
            EXPECT_EQ(analysis::summaryRow(*alone.settled), analysis::summaryRow(settled));
        }
    }
    // A run that never settles leaves it empty; so does a horizon of frames.
    analysis::Watch none;
    none.settled = Summary{};
    analysis::analyse({.baseOrbit = 0}, {.frames = std::nullopt, .cap = 20000, .lapsAfterSettled = 2, .cancel = nullptr}, nullptr, &none);
    EXPECT_FALSE(none.settled);
    analysis::analyse({}, {.frames = 100000, .cap = 1'000'000, .lapsAfterSettled = 2, .cancel = nullptr}, nullptr, &none);
    EXPECT_FALSE(none.settled);
}

TEST(Analyse, MirrorImagesCountTheSameLaps)
{
    // These ships start inside their circle and fly straight through the centre; mirrored
    // (BaseOrbit negated) they must give the same row but for BaseOrbit.
    const auto rowWithout = [](const Summary& s) {
        std::string row = analysis::summaryRow(s);
        const auto first = row.find(','), second = row.find(',', first + 1);
        return row.erase(first, second - first);
    };
    for (const motion::ShipFigures f : {motion::ShipFigures{.maxSpeed = 20000, .baseOrbit = 30000},
                                        motion::ShipFigures{.maxSpeed = 20000, .baseOrbit = 40000, .delta = 0.25},
                                        motion::ShipFigures{.maxSpeed = 9870, .baseOrbit = 26000, .mass = 2}}) {
        SCOPED_TRACE(f.baseOrbit);
        motion::ShipFigures mirrored = f;
        mirrored.baseOrbit = -f.baseOrbit;
        const Summary s = analysis::analyse(f), m = analysis::analyse(mirrored);
        ASSERT_TRUE(s.settled);
        EXPECT_EQ(rowWithout(s), rowWithout(m));
    }
    const Summary s = analysis::analyse({.maxSpeed = 20000, .baseOrbit = 30000});
    EXPECT_EQ(s.laps, 5u);
    EXPECT_EQ(s.frames, 1015u);
}

TEST(Analyse, ASecondPassFindsTheCaptureFrameOfALongApproach)
{
    // This ship spirals out for tens of thousands of frames before it settles, more than the
    // tally keeps; analyse runs it again and must find what keeping every frame finds.
    const motion::ShipFigures f{.maxSpeed = 20000, .baseOrbit = 100000, .mass = 3, .agility = 3.6, .delta = 0.05};
    motion::MotionState s;
    motion::setUpShip(s, f);
    int frameInTick = 0;
    OrbitTally bounded(f), all(f, 1'000'000);
    const Summary got = analysis::analyse(f);
    ASSERT_TRUE(got.settled);
    for (std::uint64_t n = 0; n < got.frames; ++n) {
        const Frame frame = motion::computeFrame(s, frameInTick);
        bounded.add(frame);
        all.add(frame);
    }
    EXPECT_GT(bounded.framesToReplay(), 0u);
    EXPECT_EQ(analysis::summaryRow(got), analysis::summaryRow(all.summary()));
    analysis::Trace trace; // the second pass reads the trace instead
    EXPECT_EQ(analysis::summaryRow(analysis::analyse(f, {}, &trace)), analysis::summaryRow(got));
}

TEST(Analyse, OddFiguresGiveUndefinedFiguresAndAlwaysEnd)
{
    const double inf = std::numeric_limits<double>::infinity();
    const analysis::Horizon capped{.frames = std::nullopt, .cap = 20000, .lapsAfterSettled = 0, .cancel = nullptr};
    struct Case {
        const char* name;
        motion::ShipFigures figures;
        bool orbitFigures; // offset and closest approach defined
    };
    const Case cases[] = {
        {"BaseOrbit 0", {.baseOrbit = 0}, false},
        {"MaxSpeed 0", {.maxSpeed = 0}, true},
        {"Agility 0", {.agility = 0}, true},
        {"Delta 0", {.delta = 0}, true},
        {"Agility 0 and Delta 0", {.agility = 0, .delta = 0}, true},
        {"negative time constant", {.mass = -1}, true},
        {"NaN everywhere", {NaN, NaN, NaN, NaN, NaN}, false},
        {"infinite speed", {.maxSpeed = inf}, true},
        {"infinite orbit", {.baseOrbit = -inf}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Summary s = analysis::analyse(c.figures, capped);
        EXPECT_LE(s.frames, 20000u);
        if (!c.orbitFigures) {
            EXPECT_FALSE(s.offset);
            EXPECT_FALSE(s.closestApproach);
        }
        if (!s.settled) {
            EXPECT_FALSE(s.captureTime);
        }
        analysis::summaryRow(s); // formats whatever came out
    }
    const Summary still = analysis::analyse({.maxSpeed = 0}, capped);
    EXPECT_EQ(still.laps, 0u);
    EXPECT_EQ(*still.closestApproach, 20000); // never leaves (-25000, 0)
    EXPECT_FALSE(still.inside);
}
