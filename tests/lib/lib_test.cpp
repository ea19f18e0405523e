// SPDX-License-Identifier: MIT
// The C library against the core it is built from: the same frames, the same golden
// hashes, the same summaries, and every refusal a code. Built twice, against the shared
// and the static library.
#include "trevalo/trevalo.h"

#include "analysis/orbit.h"
#include "motion/integrator.h"
#include "ship/shipfile.h"
#include "tests/support/hostfloatmode.h"
#include "trace/golden.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

bool same(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

trevalo_ship_def defOf(const motion::ShipFigures& f)
{
    trevalo_ship_def def = trevalo_default_ship_def();
    def.max_speed = f.maxSpeed;
    def.base_orbit = f.baseOrbit;
    def.mass = f.mass;
    def.agility = f.agility;
    def.delta = f.delta;
    return def;
}

/// A ship made from `def`, freed at the end of the scope.
struct Ship {
    explicit Ship(const trevalo_ship_def& def) { EXPECT_EQ(trevalo_ship_create(&def, &ship), TREVALO_OK); }
    ~Ship() { trevalo_ship_destroy(ship); }
    Ship(const Ship&) = delete;
    Ship& operator=(const Ship&) = delete;
    trevalo_ship* ship = nullptr;
};

/// The current frame's position, velocity and course point.
motion::Frame frameOf(const trevalo_ship* ship)
{
    trevalo_vec2 p{}, v{}, c{};
    EXPECT_EQ(trevalo_ship_position(ship, &p), TREVALO_OK);
    EXPECT_EQ(trevalo_ship_velocity(ship, &v), TREVALO_OK);
    EXPECT_EQ(trevalo_ship_course_point(ship, &c), TREVALO_OK);
    return {{p.x, p.y}, {v.x, v.y}, {c.x, c.y}};
}

bool same(const motion::Frame& a, const motion::Frame& b)
{
    return same(a.position.x, b.position.x) && same(a.position.y, b.position.y) &&
           same(a.velocity.x, b.velocity.x) && same(a.velocity.y, b.velocity.y) && same(a.course.x, b.course.x) &&
           same(a.course.y, b.course.y);
}

/// trace::frameHash's FNV-1a of `frames` frames, through the library.
std::uint64_t libraryHash(const trevalo_ship_def& def, std::uint64_t frames)
{
    Ship s(def);
    std::uint64_t hash = 0xcbf29ce484222325;
    for (std::uint64_t i = 0; i < frames; ++i) {
        if (i > 0) {
            EXPECT_EQ(trevalo_ship_step(s.ship, 1), TREVALO_OK);
        }
        const motion::Frame f = frameOf(s.ship);
        for (const double v : {f.position.x, f.position.y, f.velocity.x, f.velocity.y}) {
            const auto bits = std::bit_cast<std::uint64_t>(v);
            for (int byte = 0; byte < 8; ++byte)
                hash = (hash ^ ((bits >> (8 * byte)) & 0xff)) * 0x100000001b3;
        }
    }
    return hash;
}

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

TEST(LibraryErrors, RefusedWithACodeAndNothingWritten)
{
    const trevalo_ship_def good = trevalo_default_ship_def();
    Ship s(good);
    trevalo_vec2 v{7, 7};
    std::uint64_t n = 7;
    trevalo_ship* made = nullptr;
    trevalo_summary_result summary{};
    EXPECT_EQ(trevalo_ship_create(nullptr, &made), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_ship_create(&good, nullptr), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_ship_step(nullptr, 1), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_ship_position(nullptr, &v), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_ship_velocity(s.ship, nullptr), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_ship_course_point(nullptr, nullptr), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_ship_frame(nullptr, &n), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_ship_tick(s.ship, nullptr), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_ship_set_state(nullptr, {0, 0}, {0, 0}), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_frames_for_time(1, 1, nullptr, nullptr), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_summary(nullptr, 0, &summary), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_summary(&good, 0, nullptr), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_ship_def_from_string(nullptr, 0, nullptr, nullptr, 0), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_ship_def_from_file(nullptr, nullptr, nullptr, 0), TREVALO_ERROR_NULL_POINTER);
    trevalo_ship_destroy(nullptr);
    EXPECT_EQ(v.x, 7);
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(made, nullptr);

    // Every figure and start coordinate, NaN and either infinity.
    double trevalo_ship_def::*const figures[] = {&trevalo_ship_def::max_speed, &trevalo_ship_def::base_orbit,
                                                 &trevalo_ship_def::mass, &trevalo_ship_def::agility,
                                                 &trevalo_ship_def::delta};
    for (const double bad : {NaN, Inf, -Inf}) {
        std::vector<trevalo_ship_def> defs;
        for (double trevalo_ship_def::*figure : figures) {
            defs.push_back(good);
            defs.back().*figure = bad;
        }
        for (double trevalo_vec2::*coordinate : {&trevalo_vec2::x, &trevalo_vec2::y}) {
            defs.push_back(good);
            defs.back().position.*coordinate = bad;
            defs.push_back(good);
            defs.back().velocity.*coordinate = bad;
        }
        for (std::size_t k = 0; k < defs.size(); ++k) {
            SCOPED_TRACE(std::to_string(bad) + " in entry " + std::to_string(k));
            EXPECT_EQ(trevalo_ship_create(&defs[k], &made), TREVALO_ERROR_NOT_FINITE);
            EXPECT_EQ(made, nullptr);
            EXPECT_EQ(trevalo_summary(&defs[k], 10, &summary), TREVALO_ERROR_NOT_FINITE);
        }
        const motion::Frame before = frameOf(s.ship);
        EXPECT_EQ(trevalo_ship_set_state(s.ship, {bad, 0}, {0, 0}), TREVALO_ERROR_NOT_FINITE);
        EXPECT_EQ(trevalo_ship_set_state(s.ship, {0, 0}, {0, bad}), TREVALO_ERROR_NOT_FINITE);
        EXPECT_TRUE(same(frameOf(s.ship), before));
        EXPECT_EQ(trevalo_frames_for_time(bad, 1, &n, nullptr), TREVALO_ERROR_NOT_FINITE);
        EXPECT_EQ(trevalo_frames_for_time(1, bad, &n, nullptr), TREVALO_ERROR_NOT_FINITE);
    }
    EXPECT_EQ(n, 7u);

    // A tick boundary only, and no count past 2^64 - 1.
    ASSERT_EQ(trevalo_ship_step(s.ship, 3), TREVALO_OK);
    EXPECT_EQ(trevalo_ship_set_state(s.ship, {0, 0}, {0, 0}), TREVALO_ERROR_NOT_AT_TICK);
    EXPECT_EQ(trevalo_ship_step(s.ship, std::numeric_limits<std::uint64_t>::max()), TREVALO_ERROR_OVERFLOW);
    ASSERT_EQ(trevalo_ship_frame(s.ship, &n), TREVALO_OK);
    EXPECT_EQ(n, 3u);

    // A start other than the tool's has no summary of the tool's.
    trevalo_ship_def moved = good;
    moved.position.x = -24999;
    EXPECT_EQ(trevalo_summary(&moved, 10, &summary), TREVALO_ERROR_START_STATE);

    for (trevalo_status status = TREVALO_OK; status <= TREVALO_ERROR_INTERNAL; ++status)
        EXPECT_STRNE(trevalo_status_text(status), trevalo_status_text(-1)) << status;
}

TEST(LibraryShipFiles, ReadAsTheToolReadsThemWithItsMessages)
{
    struct Case {
        const char* name;
        std::string text;
        trevalo_status status;
        const char* messageHas; ///< a piece of the message, or the expected maxspeed's text
    };
    const Case cases[] = {
        {"a ship", R"({"format":"trevalo-ship","version":1,"figures":{"maxspeed":1234.5}})", TREVALO_OK, ""},
        {"not JSON", "{maxspeed", TREVALO_ERROR_BAD_FILE, "is not JSON"},
        {"empty", "", TREVALO_ERROR_BAD_FILE, ""},
        {"an array", "[1,2]", TREVALO_ERROR_BAD_FILE, ""},
        {"an infinite figure", R"({"format":"trevalo-ship","version":1,"figures":{"mass":1e999}})",
         TREVALO_ERROR_BAD_FILE, "out of range"},
        {"past the size limit", std::string(ship::MaxFileBytes + 1, ' '), TREVALO_ERROR_BAD_FILE, "10 MB"},
        {"a wrong figure", R"({"format":"trevalo-ship","version":1,"figures":{"maxspeed":"fast"}})",
         TREVALO_ERROR_BAD_FILE, "maxspeed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trevalo_ship_def def{};
        def.mass = 42;
        char message[256] = "untouched";
        const trevalo_status status =
            trevalo_ship_def_from_string(c.text.data(), c.text.size(), &def, message, sizeof message);
        EXPECT_EQ(status, c.status) << message;
        std::string error;
        const auto contents = ship::parse(c.text, error);
        if (status == TREVALO_OK) {
            ASSERT_TRUE(contents);
            EXPECT_EQ(def.max_speed, contents->ship.figures.maxSpeed);
            EXPECT_EQ(def.mass, contents->ship.figures.mass);
            EXPECT_EQ(def.position.x, motion::StartPosition.x);
        } else {
            EXPECT_EQ(def.mass, 42); // nothing half-written
            if (contents || c.text.size() > ship::MaxFileBytes)
                EXPECT_NE(std::string(message), error); // what the tool's reading says before parsing or after
            else
                EXPECT_EQ(std::string(message), error);
            EXPECT_NE(std::string(message).find(c.messageHas), std::string::npos);
        }
    }
    // A message cut to a small buffer stays terminated.
    char tiny[4] = "xyz";
    trevalo_ship_def def{};
    EXPECT_EQ(trevalo_ship_def_from_string("{", 1, &def, tiny, sizeof tiny), TREVALO_ERROR_BAD_FILE);
    EXPECT_EQ(std::string(tiny).size(), 3u);

    // A file that is not there names itself, as the tool's message does.
    const std::string missing = (std::filesystem::temp_directory_path() / "trevalo-lib-no-such.json").string();
    char message[512] = "";
    EXPECT_EQ(trevalo_ship_def_from_file(missing.c_str(), &def, message, sizeof message), TREVALO_ERROR_BAD_FILE);
    std::string error;
    EXPECT_FALSE(ship::readFile(missing, error));
    EXPECT_EQ(std::string(message), error);
    EXPECT_EQ(std::string(message).rfind(missing, 0), 0u);
}

TEST(LibraryFrameTime, WholeFramesAreExact)
{
    struct Case {
        const char* name;
        double delta, seconds;
        std::uint64_t frames;
        double remainder;
    };
    const Case cases[] = {
        {"nothing elapsed", 1, 0, 0, 0},
        {"a whole frame", 5, 0.5, 1, 0},
        // 0.3 is a little below three tenths: two frames, not the three 10 * 0.3 / 1 rounds to.
        {"just short of three", 1, 0.3, 2, 0.3 - 0.2},
        // 0.1 is a little above a tenth: a hundred of its frames pass one second.
        {"delta above a tenth", 0.1, 1, 99, static_cast<double>((10.0L - 99.0L * 0.1) / 10)},
        {"a quarter second", 1, 0.25, 2, 0.05},
        {"less than a frame", 1, 5e-324, 0, 5e-324},
        {"the most frames below 2^64", 10, 0x1.fffffffffffffp63, 0xfffffffffffff800u, 0},
        {"a huge delta", 1e300, 1e300, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint64_t frames = 0;
        double remainder = -1;
        ASSERT_EQ(trevalo_frames_for_time(c.delta, c.seconds, &frames, &remainder), TREVALO_OK);
        EXPECT_EQ(frames, c.frames);
        EXPECT_DOUBLE_EQ(remainder, c.remainder);
        EXPECT_GE(remainder, 0);
    }
    std::uint64_t frames = 0;
    EXPECT_EQ(trevalo_frames_for_time(10, 0x1p64, &frames, nullptr), TREVALO_ERROR_OVERFLOW);
    EXPECT_EQ(trevalo_frames_for_time(1e-300, 1e300, &frames, nullptr), TREVALO_ERROR_OVERFLOW);
    EXPECT_EQ(trevalo_frames_for_time(0, 1, &frames, nullptr), TREVALO_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(trevalo_frames_for_time(-1, 1, &frames, nullptr), TREVALO_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(trevalo_frames_for_time(1, -0.5, &frames, nullptr), TREVALO_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(frames, 0u);
}

TEST(LibraryFrameTime, ExactRemaindersAgainstTheNeighbours)
{
    // n is the greatest with n * delta <= 10 * seconds, so in long double (64 bits of
    // mantissa, exact for these small products) n frames fit and n + 1 do not, and the
    // remainder is the nearest double to the exact time left.
    const double deltas[] = {1, 0.1, 0.05, 1.0 / 3, 0.7, 2.5};
    const double times[] = {0.016, 0.0166667, 0.033, 1.0, 7.77, 0.1, 0.2, 0.3};
    for (const double delta : deltas)
        for (const double seconds : times) {
            SCOPED_TRACE(std::to_string(delta) + " " + std::to_string(seconds));
            std::uint64_t n = 0;
            double left = 0;
            ASSERT_EQ(trevalo_frames_for_time(delta, seconds, &n, &left), TREVALO_OK);
            const long double tenS = 10.0L * seconds;
            EXPECT_LE(static_cast<long double>(n) * delta, tenS);
            EXPECT_GT(static_cast<long double>(n + 1) * delta, tenS);
            const long double exact = (tenS - static_cast<long double>(n) * delta) / 10;
            EXPECT_LE(std::fabs(static_cast<long double>(left) - exact),
                      std::fabs(static_cast<long double>(std::nextafter(left, Inf)) - exact));
            EXPECT_LE(std::fabs(static_cast<long double>(left) - exact),
                      std::fabs(static_cast<long double>(std::nextafter(left, -Inf)) - exact));
        }
}

TEST(LibrarySummary, TheTraceToolsRowFigures)
{
    struct Case {
        const char* name;
        motion::ShipFigures figures;
        std::uint64_t frames; ///< 0: until settled
    };
    const Case cases[] = {
        {"defaults until settled", {}, 0},
        {"defaults, 2000 frames", {}, 2000},
        {"unsettled", {9870, 0, 1.201179, 0, 1}, 4000},
        {"agile until settled", {40000, 5000, 0.2, 0.1, 0.05}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const trevalo_ship_def def = defOf(c.figures);
        trevalo_summary_result r{};
        ASSERT_EQ(trevalo_summary(&def, c.frames, &r), TREVALO_OK);
        analysis::Horizon horizon;
        if (c.frames)
            horizon.frames = c.frames;
        const analysis::Summary s = analysis::analyse(c.figures, horizon);
        EXPECT_EQ(r.frames, s.frames);
        EXPECT_EQ(r.laps, s.laps);
        EXPECT_EQ(r.settled, s.settled ? 1u : 0u);
        EXPECT_EQ(r.inside, s.inside ? 1u : 0u);
        const auto check = [&](std::uint32_t bit, double value, const std::optional<double>& expected) {
            const bool defined = expected && std::isfinite(*expected);
            EXPECT_EQ((r.defined & bit) != 0, defined) << bit;
            if (defined)
                EXPECT_TRUE(same(value, *expected)) << bit;
            else
                EXPECT_TRUE(std::isnan(value)) << bit;
        };
        const auto lap = [&](double analysis::Lap::*figure) {
            return s.settledLap ? std::optional<double>((*s.settledLap).*figure) : std::nullopt;
        };
        check(TREVALO_SUMMARY_CAPTURE_TIME, r.capture_time, s.captureTime);
        check(TREVALO_SUMMARY_PERIOD, r.period, lap(&analysis::Lap::period));
        check(TREVALO_SUMMARY_R_MIN, r.r_min, lap(&analysis::Lap::rMin));
        check(TREVALO_SUMMARY_R_MEAN, r.r_mean, lap(&analysis::Lap::rMean));
        check(TREVALO_SUMMARY_R_MAX, r.r_max, lap(&analysis::Lap::rMax));
        check(TREVALO_SUMMARY_OFFSET, r.offset, s.offset);
        check(TREVALO_SUMMARY_CLOSEST_APPROACH, r.closest_approach, s.closestApproach);
        check(TREVALO_SUMMARY_SPEED_MIN, r.speed_min, lap(&analysis::Lap::speedMin));
        check(TREVALO_SUMMARY_SPEED_MEAN, r.speed_mean, lap(&analysis::Lap::speedMean));
        check(TREVALO_SUMMARY_SPEED_MAX, r.speed_max, lap(&analysis::Lap::speedMax));
    }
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
