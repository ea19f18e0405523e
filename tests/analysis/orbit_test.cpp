#include "analysis/orbit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

using analysis::OrbitTally;
using analysis::Summary;
using motion::Frame;

namespace {

constexpr double Pi = std::numbers::pi;
const double NaN = std::numeric_limits<double>::quiet_NaN();

/// Frames n = 0 .. count-1 at angle n x turn and distance radius(n), moving at speed(n).
std::vector<Frame> path(int count, double turn, const std::function<double(int)>& radius,
                        const std::function<double(int)>& speed = [](int) { return 5.0; })
{
    std::vector<Frame> frames;
    for (int n = 0; n < count; ++n) {
        const double a = n * turn, r = radius(n);
        frames.push_back(Frame{{r * std::cos(a), r * std::sin(a)}, {speed(n), 0}, {}});
    }
    return frames;
}

Summary summarise(const std::vector<Frame>& frames, motion::ShipFigures figures = {})
{
    OrbitTally tally(figures);
    for (const Frame& f : frames)
        tally.add(f);
    return tally.summary();
}

} // namespace

TEST(OrbitTally, LapsStartWhereTheAngleReachesEachMultipleOfTwoPi)
{
    // 7.3 frames a lap: lap k ends before frame ceil(7.3 k), so laps of 8, 7, 7, 8, 7 frames
    // (boundaries 8, 15, 22, 30, 37), each boundary a tenth of a frame or more from a tie.
    const std::vector<int> boundaries = {8, 15, 22, 30, 37};
    for (double sense : {1.0, -1.0}) { // the other way round counts alike
        SCOPED_TRACE(sense);
        OrbitTally tally(motion::ShipFigures{.baseOrbit = 90, .delta = 0.5});
        std::vector<int> seen;
        const auto frames = path(40, sense * 2 * Pi / 7.3, [](int) { return 100.0; });
        for (int n = 0; n < 40; ++n)
            if (tally.add(frames[n]))
                seen.push_back(n);
        EXPECT_EQ(seen, boundaries);

        const Summary s = tally.summary();
        EXPECT_EQ(s.frames, 40u);
        EXPECT_EQ(s.laps, 5u);
        ASSERT_TRUE(s.settledLap);
        EXPECT_EQ(s.settledLap->firstFrame, 30u); // the last complete lap: frames 30 to 36
        EXPECT_EQ(s.settledLap->frames, 7u);
        EXPECT_DOUBLE_EQ(s.settledLap->period, 7 * 0.5 / 10);
        EXPECT_NEAR(s.settledLap->rMin, 100, 1e-9);
        EXPECT_NEAR(s.settledLap->rMax, 100, 1e-9);
        EXPECT_NEAR(s.settledLap->rMean, 100, 1e-9);
        EXPECT_EQ(s.settledLap->speedMean, 5);
        EXPECT_TRUE(s.settled);
        EXPECT_EQ(s.captureFrame, 0u); // never outside the band
        EXPECT_EQ(s.captureTime, 0.0);
        EXPECT_NEAR(*s.offset, 10.0 / 90, 1e-12);
        EXPECT_NEAR(*s.closestApproach, 10, 1e-9);
        EXPECT_FALSE(s.inside);
    }
}

TEST(OrbitTally, LapFiguresAreTheLapsOwnAndCaptureIsWhereTheBandHoldsFromOn)
{
    // 9.9 frames a lap: boundaries at 10, 20, 30, 40, 50 and 60 (59.4), the next at 70. The
    // ship spirals in from 400 over the first 20 frames, then alternates 100 and 104.
    const double turn = 2 * Pi / 9.9;
    const auto radius = [](int n) { return n < 20 ? 400.0 - 15 * n : (n % 2 ? 104.0 : 100.0); };
    const auto speed = [](int n) { return n % 2 ? 7.0 : 3.0; };
    const Summary s = summarise(path(70, turn, radius, speed), motion::ShipFigures{.baseOrbit = -50, .delta = 1});
    ASSERT_TRUE(s.settledLap);
    EXPECT_EQ(s.laps, 6u);
    EXPECT_EQ(s.settledLap->firstFrame, 50u);
    EXPECT_EQ(s.settledLap->frames, 10u); // frames 50 to 59
    EXPECT_NEAR(s.settledLap->rMin, 100, 1e-9);
    EXPECT_NEAR(s.settledLap->rMax, 104, 1e-9);
    EXPECT_NEAR(s.settledLap->rMean, 102, 1e-9);
    EXPECT_EQ(s.settledLap->speedMin, 3);
    EXPECT_EQ(s.settledLap->speedMax, 7);
    EXPECT_EQ(s.settledLap->speedMean, 5);
    EXPECT_TRUE(s.settled);
    // The band is [98, 106.08]: frame 19 is at 115, frames 20 on are inside it.
    EXPECT_EQ(s.captureFrame, 20u);
    EXPECT_DOUBLE_EQ(*s.captureTime, 2.0);
    EXPECT_NEAR(*s.offset, (102.0 - 50) / 50, 1e-12); // against |BaseOrbit|
}

TEST(OrbitTally, ARunThatNeverCompletesALapHasNoLapFigures)
{
    // A fly-by along y = 50 from x = -1000 to 1000 turns about pi, never 2 pi.
    std::vector<Frame> frames;
    for (int x = -1000; x <= 1000; x += 100)
        frames.push_back(Frame{{static_cast<double>(x), 50}, {1, 0}, {}});
    const Summary s = summarise(frames, motion::ShipFigures{.baseOrbit = 40});
    EXPECT_EQ(s.laps, 0u);
    EXPECT_FALSE(s.settledLap);
    EXPECT_FALSE(s.settled);
    EXPECT_FALSE(s.captureTime);
    EXPECT_FALSE(s.offset);
    EXPECT_EQ(*s.closestApproach, 10); // at x = 0
    EXPECT_FALSE(s.inside);
    EXPECT_EQ(analysis::summaryRow(s), "9870,40,1.201179,2.029725,1,21,0,0,,,,,,,10,0,,,");

    const Summary wider = summarise(frames, motion::ShipFigures{.baseOrbit = 50.5});
    EXPECT_EQ(*wider.closestApproach, 0.5);
    EXPECT_TRUE(wider.inside);
}

TEST(OrbitTally, TwoLapsAreNotSettledNorAreLapsThatDiffer)
{
    const double turn = 2 * Pi / 9.9;
    EXPECT_FALSE(summarise(path(25, turn, [](int) { return 100.0; })).settled); // 2 laps
    // Three laps, the middle one 0.2 % wider.
    const Summary s = summarise(path(35, turn, [](int n) { return n >= 10 && n < 20 ? 100.2 : 100.0; }));
    EXPECT_EQ(s.laps, 3u);
    EXPECT_FALSE(s.settled);
    EXPECT_FALSE(s.captureTime);
    EXPECT_TRUE(s.offset); // the last lap's figures are still reported
}

TEST(OrbitTally, NotANumberTaintsItsLapAndIsLeftOutOfTheApproach)
{
    const double turn = 2 * Pi / 9.9;
    auto frames = path(45, turn, [](int) { return 100.0; });
    frames[33].position = {NaN, NaN};   // in the last complete lap (30 to 39); its turns count 0
    frames[35].velocity = {NaN, 0};
    const Summary s = summarise(frames, motion::ShipFigures{.baseOrbit = 100});
    ASSERT_TRUE(s.settledLap);
    EXPECT_TRUE(std::isnan(s.settledLap->rMin));
    EXPECT_TRUE(std::isnan(s.settledLap->rMean));
    EXPECT_TRUE(std::isnan(s.settledLap->speedMax));
    EXPECT_FALSE(s.settled);
    EXPECT_TRUE(s.offset && std::isnan(*s.offset));
    EXPECT_NEAR(*s.closestApproach, 0, 1e-9);
    const std::string row = analysis::summaryRow(s);
    EXPECT_NE(row.find(",nan,"), std::string::npos) << row;
}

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
