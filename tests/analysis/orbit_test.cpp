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
