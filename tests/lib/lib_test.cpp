// SPDX-License-Identifier: MIT
// The C library against the core it is built from: the same frames, the same golden
// hashes, set_state as a run started there. Built twice, against the shared and the static
// library.
#include "tests/lib/libtest.h"

#include "analysis/orbit.h"
#include "tests/support/hostfloatmode.h"
#include "trace/golden.h"

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace libtest;

TEST(LibraryFrames, EqualAnalysesFramesBitForBit)
{
    std::vector<motion::ShipFigures> ships = {{}, {40000, 5000, 0.2, 0.1, 0.05}, {9870, 0, 1.201179, 0, 1},
                                              {9870, -5000, 3, 1e-3, 0.25}};
    for (const motion::ShipFigures& figures : ships) {
        SCOPED_TRACE(figures.maxSpeed + figures.baseOrbit + figures.delta);
        constexpr std::uint64_t Frames = 3000;
        analysis::Horizon horizon;
        horizon.frames = Frames;
        analysis::Trace trace;
        analysis::analyse(figures, horizon, &trace);
        ASSERT_EQ(trace.frames.size(), Frames);
        Ship s(defOf(figures));
        for (std::uint64_t n = 0; n < Frames; ++n) {
            if (n > 0) {
                ASSERT_EQ(trevalo_ship_step(s.ship, 1), TREVALO_OK);
            }
            std::uint64_t frame = 0, tick = 0;
            ASSERT_EQ(trevalo_ship_frame(s.ship, &frame), TREVALO_OK);
            ASSERT_EQ(trevalo_ship_tick(s.ship, &tick), TREVALO_OK);
            ASSERT_EQ(frame, n);
            ASSERT_EQ(tick, n / motion::FramesPerTick);
            ASSERT_TRUE(same(frameOf(s.ship), trace.frames[n])) << "frame " << n;
        }
        // Many frames in one call are the same as one at a time.
        Ship bulk(defOf(figures));
        ASSERT_EQ(trevalo_ship_step(bulk.ship, Frames - 1), TREVALO_OK);
        EXPECT_TRUE(same(frameOf(bulk.ship), trace.frames.back()));
        // A trace writes frames 1 .. n and leaves the ship where stepping does, in two calls
        // as in one (the second one starts mid-tick).
        Ship traced(defOf(figures));
        std::vector<double> rows(4 * (Frames - 1), -1.0);
        ASSERT_EQ(trevalo_ship_trace(traced.ship, 1234, rows.data()), TREVALO_OK);
        ASSERT_EQ(trevalo_ship_trace(traced.ship, Frames - 1 - 1234, rows.data() + 4 * 1234), TREVALO_OK);
        for (std::uint64_t n = 1; n < Frames; ++n) {
            const motion::Frame& f = trace.frames[n];
            const double* row = &rows[4 * (n - 1)];
            const motion::Frame got{{row[0], row[1]}, {row[2], row[3]}, f.course};
            ASSERT_TRUE(same(got, f)) << "frame " << n;
        }
        EXPECT_TRUE(same(frameOf(traced.ship), trace.frames.back()));
        std::uint64_t frame = 0;
        ASSERT_EQ(trevalo_ship_frame(traced.ship, &frame), TREVALO_OK);
        EXPECT_EQ(frame, Frames - 1);
    }
}

TEST(LibraryFrames, GoldenTableHashesAsTheTraceTool)
{
    // trace::frameHash is what `trevalo-trace --hash` prints; its values are pinned in
    // tests/trace/golden_test.cpp.
    for (const trace::GoldenShip& ship : trace::goldenShips()) {
        SCOPED_TRACE(std::string(ship.name));
        EXPECT_EQ(libraryHash(defOf(ship.figures), ship.frames), trace::frameHash(ship.figures, ship.frames));
    }
}

TEST(LibraryFrames, SameBitsWhateverFloatModeTheCallerLeftOn)
{
    for (const testsupport::HostMode mode : testsupport::HostModes) {
        SCOPED_TRACE(testsupport::nameOf(mode));
        for (const trace::GoldenShip& ship : trace::goldenShips()) {
            const std::uint64_t expected = trace::frameHash(ship.figures, ship.frames);
            testsupport::ScopedHostMode host(mode);
            if (!host.supported)
                continue;
            const int rounding = std::fegetround();
            EXPECT_EQ(libraryHash(defOf(ship.figures), ship.frames), expected) << ship.name;
            EXPECT_EQ(std::fegetround(), rounding); // the caller's mode is given back
        }
    }
}

TEST(LibraryFrames, DistinctShipsOnDistinctThreadsShareNothing)
{
    const trevalo_ship_def def = trevalo_default_ship_def();
    const std::uint64_t expected = libraryHash(def, 20000);
    std::uint64_t hashes[2] = {};
    std::thread a([&] { hashes[0] = libraryHash(def, 20000); });
    std::thread b([&] { hashes[1] = libraryHash(def, 20000); });
    a.join();
    b.join();
    EXPECT_EQ(hashes[0], expected);
    EXPECT_EQ(hashes[1], expected);
}

TEST(LibrarySetState, ThenSteppingEqualsARunStartedThere)
{
    struct Case {
        const char* name;
        std::uint64_t before; ///< frames stepped before the state is set, a multiple of 10
        trevalo_vec2 position, velocity;
    };
    const Case cases[] = {
        {"at frame 0", 0, {3000, -7000}, {120, 45}},
        {"after three ticks", 30, {-25000, 0}, {0, 0}},
        {"mid-run, moving", 4070, {0, 0}, {-9870, 1}},
        {"far out, fast", 120, {1e7, 1e7}, {1e5, -1e5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ship flown(trevalo_default_ship_def());
        ASSERT_EQ(trevalo_ship_step(flown.ship, c.before), TREVALO_OK);
        ASSERT_EQ(trevalo_ship_set_state(flown.ship, c.position, c.velocity), TREVALO_OK);
        trevalo_ship_def there = trevalo_default_ship_def();
        there.position = c.position;
        there.velocity = c.velocity;
        Ship fresh(there);
        for (int n = 0; n < 500; ++n) {
            ASSERT_TRUE(same(frameOf(flown.ship), frameOf(fresh.ship))) << "frame " << n;
            ASSERT_EQ(trevalo_ship_step(flown.ship, 1), TREVALO_OK);
            ASSERT_EQ(trevalo_ship_step(fresh.ship, 1), TREVALO_OK);
        }
        std::uint64_t frame = 0;
        ASSERT_EQ(trevalo_ship_frame(flown.ship, &frame), TREVALO_OK);
        EXPECT_EQ(frame, c.before + 500); // the frame numbers go on
    }
}

TEST(LibrarySetState, DefaultStartIsTheToolsAndItsVelocityIsHeldForATick)
{
    const trevalo_ship_def def = trevalo_default_ship_def();
    EXPECT_TRUE(same(def.position.x, motion::StartPosition.x) && same(def.position.y, motion::StartPosition.y));
    EXPECT_TRUE(same(def.velocity.x, 0.0) && same(def.velocity.y, 0.0));
    trevalo_ship_def moving = def;
    moving.velocity = {100, -50};
    Ship s(moving);
    ASSERT_EQ(trevalo_ship_step(s.ship, 5), TREVALO_OK);
    const motion::Frame f = frameOf(s.ship);
    EXPECT_EQ(f.velocity.x, 100);
    EXPECT_EQ(f.velocity.y, -50);
}
TEST(LibraryVersion, SemanticVersionAndModelVersion)
{
    const std::string version = trevalo_version();
    unsigned major = 0, minor = 0, patch = 0;
    char rest = 0;
    EXPECT_EQ(std::sscanf(version.c_str(), "%u.%u.%u%c", &major, &minor, &patch, &rest), 3) << version;
    EXPECT_GE(trevalo_model_version(), 1);
}
} // namespace
