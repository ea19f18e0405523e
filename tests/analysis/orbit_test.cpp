#include "analysis/orbit.h"
#include "analysis/csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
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
    // Printed, a figure that is not a number is undefined: an empty field.
    const std::string row = analysis::summaryRow(s);
    EXPECT_EQ(row.find("nan"), std::string::npos) << row;
    EXPECT_NE(row.find(",,,,"), std::string::npos) << row;
}

/// The frames at which `frames` complete laps.
std::vector<int> boundaries(const std::vector<Frame>& frames)
{
    OrbitTally tally({});
    std::vector<int> seen;
    for (int n = 0; n < static_cast<int>(frames.size()); ++n)
        if (tally.add(frames[n]))
            seen.push_back(n);
    return seen;
}

std::vector<Frame> at(std::initializer_list<motion::Vec2> points)
{
    std::vector<Frame> frames;
    for (motion::Vec2 p : points)
        frames.push_back(Frame{p, {1, 0}, {}});
    return frames;
}

TEST(OrbitTally, LapsAreCountedExactlyWhateverTheCoordinates)
{
    const double up = std::nextafter(0.6, 1.0), down = std::nextafter(0.6, 0.0);
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double inf = std::numeric_limits<double>::infinity();
    // Quarter turns about the centre from the start ray through (0.1, 0.3); (0.2, 0.6) lies
    // exactly on that ray, a unit in the last place lower just short of it, higher past it.
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        std::vector<int> laps; // the frames that complete a lap
    };
    const Case cases[] = {
        {"a frame exactly on the start ray completes the lap",
         at({{0.1, 0.3}, {-0.3, 0.1}, {-0.1, -0.3}, {0.3, -0.1}, {0.2, 0.6}}), {4}},
        {"one unit in the last place short of the ray does not",
         at({{0.1, 0.3}, {-0.3, 0.1}, {-0.1, -0.3}, {0.3, -0.1}, {0.2, down}, {0.1, 0.4}}), {5}},
        {"one unit in the last place past it does",
         at({{0.1, 0.3}, {-0.3, 0.1}, {-0.1, -0.3}, {0.3, -0.1}, {0.2, up}}), {4}},
        {"on the start ray through (1, 3), where 1 x 9 and 3 x 3 differ in binary exponent",
         at({{1, 3}, {-3, 1}, {-1, -3}, {3, -1}, {3, 9}}), {4}},
        {"one unit in the last place short of it, then past it",
         at({{1, 3}, {-3, 1}, {-1, -3}, {3, -1}, {3, std::nextafter(9.0, 0.0)}, {3, std::nextafter(9.0, 10.0)}}), {5}},
        {"turning back off the ray after reaching it keeps the lap; the next one needs 2 pi more",
         at({{0.1, 0.3}, {-0.3, 0.1}, {-0.1, -0.3}, {0.3, -0.1}, {0.2, 0.6}, {0.3, -0.1}, {0.2, 0.6},
             {-0.3, 0.1}, {-0.1, -0.3}, {0.3, -0.1}, {0.2, 0.6}}),
         {4, 10}},
        {"back and forth across the start ray is no lap",
         at({{3, 0}, {3, -1}, {3, 1}, {3, -1}, {3, 0}, {3, 1}}), {}},
        {"straight through the centre turns 0 and the laps count from the far side",
         at({{5, 0}, {2, 0}, {-3, 0}, {0, -3}, {3, 0}, {0, 3}, {-3, 0}, {0, -3}}), {6}},
        {"through the centre twice",
         at({{5, 0}, {-3, 0}, {0, -3}, {3, 0}, {0, 3}, {-3, 0}, {4, 0}, {0, 4}, {-4, 0}, {0, -4}, {4, 0}}), {5, 10}},
        {"the centre and frames that are not finite are skipped; the turn spans them",
         at({{NaN, 1}, {0, 0}, {3, 0}, {0, 0}, {0, 3}, {NaN, NaN}, {-3, 0}, {-0.0, 0}, {0, -3}, {inf, 1}, {1, -inf},
             {3, 0}}),
         {11}},
        {"coordinates whose products overflow",
         at({{1e300, 0}, {0, 1e300}, {-1e300, tiny}, {0, -1e300}, {1e300, -tiny}, {1e300, tiny}}), {5}},
        {"coordinates whose products underflow",
         at({{1e-200, 0}, {0, 1e-200}, {-1e-200, tiny}, {0, -1e-200}, {1e-200, -tiny}, {1e-200, tiny}}), {5}},
    };
    // Mirror images and quarter turns of every case count the same laps.
    using Map = motion::Vec2 (*)(motion::Vec2);
    const std::pair<const char*, Map> views[] = {
        {"as given", [](motion::Vec2 p) { return p; }},
        {"mirrored in the x axis", [](motion::Vec2 p) { return motion::Vec2{p.x, -p.y}; }},
        {"mirrored in the y axis", [](motion::Vec2 p) { return motion::Vec2{-p.x, p.y}; }},
        {"turned a quarter", [](motion::Vec2 p) { return motion::Vec2{-p.y, p.x}; }},
    };
    for (const Case& c : cases) {
        for (const auto& [view, map] : views) {
            SCOPED_TRACE(std::string(c.name) + ", " + view);
            std::vector<Frame> frames = c.frames;
            for (Frame& f : frames)
                f.position = map(f.position);
            EXPECT_EQ(boundaries(frames), c.laps);
        }
    }
}

TEST(OrbitTally, TheCaptureFrameIsExactWithFewMarksKept)
{
    // With 8 marks a stack, long falls and rises of the distance drop marks; the capture
    // frame then comes from a second pass and must be the one found with every mark kept.
    const double turn = 2 * Pi / 9.9;
    struct Case {
        const char* name;
        std::function<double(int)> radius;
        bool secondPass;
    };
    const auto settledAfter = [](int n, const std::function<double(int)>& approach) {
        return n < 200 ? approach(n) : (n % 2 ? 104.0 : 100.0);
    };
    const Case cases[] = {
        {"spiralling in from far, the last frame outside kept",
         [&](int n) { return settledAfter(n, [](int n) { return 1000.0 - 4 * n; }); }, false},
        {"spiralling in, then slowly through the band's top",
         [&](int n) { return settledAfter(n, [](int n) { return n < 100 ? 1000.0 - 4 * n : 106.0 - 0.06 * (n - 100); }); },
         true},
        {"spiralling out from near", [&](int n) { return settledAfter(n, [](int n) { return 2.0 + 0.49 * n; }); }, true},
        {"out and in again",
         [&](int n) { return settledAfter(n, [](int n) { return n < 100 ? 100.0 + n : 300.0 - n; }); }, true},
        {"in the band early, outside once late",
         [](int n) { return n == 240 ? 200.0 : n == 20 ? 50.0 : (n % 2 ? 104.0 : 100.0); }, false},
        {"in the band all along", [](int n) { return n % 2 ? 104.0 : 100.0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Frame> frames = path(300, turn, c.radius);
        OrbitTally all({}, 1'000'000), few({}, 8);
        for (const Frame& f : frames) {
            all.add(f);
            few.add(f);
            ASSERT_LE(few.marksKept(), 16u);
        }
        const Summary want = all.summary();
        ASSERT_TRUE(want.settled);
        ASSERT_TRUE(want.captureFrame);
        EXPECT_EQ(all.framesToReplay(), 0u);
        const std::uint64_t again = few.framesToReplay();
        EXPECT_EQ(again > 0, c.secondPass);
        if (again > 0) {
            EXPECT_FALSE(few.summary().captureFrame); // not decided until the second pass
            for (std::uint64_t n = 0; n < again; ++n)
                few.replay(frames[n]);
            EXPECT_EQ(few.framesToReplay(), 0u);
        }
        EXPECT_EQ(analysis::summaryRow(few.summary()), analysis::summaryRow(want));
    }
}

TEST(OrbitTally, ANeverSettlingRunKeepsBoundedBookkeeping)
{
    // With BaseOrbit 0 the ship flies ever farther from the centre: every frame's distance
    // is below all later ones, so keeping each would grow with the frames.
    const motion::ShipFigures figures{.baseOrbit = 0};
    motion::MotionState s;
    motion::setUpShip(s, figures);
    int frameInTick = 0;
    OrbitTally tally(figures);
    std::size_t most = 0;
    for (int n = 0; n < 200'000; ++n) {
        tally.add(motion::computeFrame(s, frameInTick));
        most = std::max(most, tally.marksKept());
    }
    EXPECT_GE(most, OrbitTally::DefaultMarks); // the bound was reached ...
    EXPECT_LE(most, 2 * OrbitTally::DefaultMarks); // ... and held
    const Summary sm = tally.summary();
    EXPECT_EQ(sm.frames, 200'000u);
    EXPECT_FALSE(sm.settled);
    EXPECT_FALSE(sm.captureTime);
    EXPECT_EQ(tally.framesToReplay(), 0u);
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
