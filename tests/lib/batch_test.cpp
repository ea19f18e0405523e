// SPDX-License-Identifier: MIT
// The batch against ships stepped alone: the same bits for every ship whatever the step
// sizes and whichever task runner spreads the ships (inline, on std::threads, one ship per
// task in reverse order) and whatever float mode the game left on; refusals as codes that
// leave the batch as it was.
#include "tests/lib/libtest.h"

#include "tests/support/hostfloatmode.h"
#include "trace/golden.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace libtest;

/// How a test runner spreads a step's ships.
struct RunnerPlan {
    unsigned threads = 1;    ///< std::threads the ranges are spread over; 1: the caller's
    bool oneShipEach = false; ///< ranges of one ship, last first, ignoring min_range
};

/// A task runner as a game writes one: ranges handed to std::threads that are joined before
/// it returns.
void testRunner(trevalo_task task, void* taskContext, size_t count, size_t minRange, void* runnerContext)
{
    const RunnerPlan& plan = *static_cast<const RunnerPlan*>(runnerContext);
    if (plan.oneShipEach) {
        for (size_t i = count; i-- > 0;)
            task(i, i + 1, taskContext);
        return;
    }
    // Below min_range per thread the ships are still split, so small batches exercise the
    // threads too.
    (void)minRange;
    const size_t pieces = std::min<size_t>(plan.threads, count);
    std::vector<std::thread> threads;
    for (size_t p = 0; p < pieces; ++p) {
        const size_t begin = count * p / pieces, end = count * (p + 1) / pieces;
        threads.emplace_back([=] { task(begin, end, taskContext); });
    }
    for (std::thread& t : threads)
        t.join();
}

struct RunnerCase {
    const char* name;
    trevalo_task_runner runner;
    RunnerPlan plan;
};

const RunnerCase Runners[] = {
    {"inline", nullptr, {}},
    {"two threads", testRunner, {2, false}},
    {"three threads", testRunner, {3, false}},
    {"one ship per task, last first", testRunner, {1, true}},
};

/// A batch made and freed in a scope.
struct Batch {
    explicit Batch(const std::vector<trevalo_ship_def>& defs)
    {
        EXPECT_EQ(trevalo_batch_create(defs.data(), defs.size(), &batch), TREVALO_OK);
    }
    ~Batch() { trevalo_batch_destroy(batch); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    /// Ship i's current frame, read from the arrays in place.
    motion::Frame frame(size_t i) const
    {
        trevalo_batch_arrays a{};
        EXPECT_EQ(trevalo_batch_state(batch, &a), TREVALO_OK);
        return {{a.position_x[i], a.position_y[i]}, {a.velocity_x[i], a.velocity_y[i]}, {a.course_x[i], a.course_y[i]}};
    }
    trevalo_batch* batch = nullptr;
};

/// Ships of every kind: the golden ones, then starts away from the tool's (through the
/// centre, moving, far out) and figures of either sign.
std::vector<trevalo_ship_def> shipTable()
{
    std::vector<trevalo_ship_def> defs;
    for (const trace::GoldenShip& ship : trace::goldenShips())
        defs.push_back(defOf(ship.figures));
    const auto started = [](motion::ShipFigures f, trevalo_vec2 p, trevalo_vec2 v) {
        trevalo_ship_def def = defOf(f);
        def.position = p;
        def.velocity = v;
        return def;
    };
    defs.push_back(started({}, {0, 0}, {0, 0}));
    defs.push_back(started({}, {-0.0, -0.0}, {-0.0, 0}));
    defs.push_back(started({9870, 5000, 1.201179, 2.029725, 0.25}, {3000, -7000}, {120, 45}));
    defs.push_back(started({9870, -5000, 3, 1e-3, 0.25}, {1e7, 1e7}, {1e5, -1e5}));
    defs.push_back(started({-500, 800, -2, 0.5, 0.1}, {-900, 10}, {0, -300}));
    defs.push_back(started({9870, 5000, 0, 0, 0.5}, {5000, 0}, {0, 9870}));
    defs.push_back(started({1e6, 1, 1e-300, 1e-10, 1e-3}, {2, 2}, {0, 0}));
    // Steering's edge cases: squares that overflow, subnormal offsets, a zero orbit.
    defs.push_back(started({}, {1e200, -1e200}, {0, 0}));
    defs.push_back(started({9870, 5000, 1, 1, 1}, {1e-310, -0.0}, {0, 1e-310}));
    defs.push_back(started({9870, 0, 1, 1, 0.5}, {-1e-300, 1e-300}, {0, 0}));
    return defs;
}

/// Whether two batches' current frames are the same bits.
bool sameArrays(const Batch& a, const Batch& b, size_t count)
{
    trevalo_batch_arrays x{}, y{};
    EXPECT_EQ(trevalo_batch_state(a.batch, &x), TREVALO_OK);
    EXPECT_EQ(trevalo_batch_state(b.batch, &y), TREVALO_OK);
    bool same = true;
    for (const auto member : {&trevalo_batch_arrays::position_x, &trevalo_batch_arrays::position_y,
                              &trevalo_batch_arrays::velocity_x, &trevalo_batch_arrays::velocity_y,
                              &trevalo_batch_arrays::course_x, &trevalo_batch_arrays::course_y})
        same = same && std::memcmp(x.*member, y.*member, count * sizeof(double)) == 0;
    return same;
}

TEST(LibraryBatch, EveryShipIsTheShipSteppedAloneWhateverTheRunner)
{
    const std::vector<trevalo_ship_def> defs = shipTable();
    // Steps of every phase against the tick: single frames, part ticks, ticks and many.
    const std::uint64_t steps[] = {0, 1, 9, 10, 1, 33, 7, 200, 1, 1000, 0, 2};
    for (const RunnerCase& r : Runners) {
        SCOPED_TRACE(r.name);
        Batch batch(defs);
        std::vector<std::unique_ptr<Ship>> alone;
        for (const trevalo_ship_def& def : defs)
            alone.push_back(std::make_unique<Ship>(def));
        std::uint64_t frame = 0;
        for (const std::uint64_t n : steps) {
            RunnerPlan plan = r.plan;
            ASSERT_EQ(trevalo_batch_step(batch.batch, n, r.runner, &plan), TREVALO_OK);
            frame += n;
            std::uint64_t batchFrame = 0;
            ASSERT_EQ(trevalo_batch_frame(batch.batch, &batchFrame), TREVALO_OK);
            ASSERT_EQ(batchFrame, frame);
            for (size_t i = 0; i < defs.size(); ++i) {
                ASSERT_EQ(trevalo_ship_step(alone[i]->ship, n), TREVALO_OK);
                ASSERT_TRUE(same(batch.frame(i), frameOf(alone[i]->ship))) << "ship " << i << ", frame " << frame;
            }
        }
    }
}

TEST(LibraryBatch, GoldenHashesFrameByFrame)
{
    std::vector<trevalo_ship_def> defs;
    for (const trace::GoldenShip& ship : trace::goldenShips())
        defs.push_back(defOf(ship.figures));
    const std::uint64_t frames = trace::goldenShips().front().frames;
    for (const RunnerCase& r : Runners) {
        SCOPED_TRACE(r.name);
        Batch batch(defs);
        std::vector<std::uint64_t> hashes(defs.size(), 0xcbf29ce484222325);
        for (std::uint64_t n = 0; n < frames; ++n) {
            RunnerPlan plan = r.plan;
            if (n > 0) {
                ASSERT_EQ(trevalo_batch_step(batch.batch, 1, r.runner, &plan), TREVALO_OK);
            }
            for (size_t i = 0; i < defs.size(); ++i) {
                const motion::Frame f = batch.frame(i);
                for (const double v : {f.position.x, f.position.y, f.velocity.x, f.velocity.y}) {
                    const auto bits = std::bit_cast<std::uint64_t>(v);
                    for (int byte = 0; byte < 8; ++byte)
                        hashes[i] = (hashes[i] ^ ((bits >> (8 * byte)) & 0xff)) * 0x100000001b3;
                }
            }
        }
        for (size_t i = 0; i < defs.size(); ++i) {
            const trace::GoldenShip& ship = trace::goldenShips()[i];
            ASSERT_EQ(ship.frames, frames);
            EXPECT_EQ(hashes[i], trace::frameHash(ship.figures, frames)) << ship.name;
        }
    }
}

TEST(LibraryBatch, ManyShipsOnThreadsEqualTheInlineBatch)
{
    // More ships than a task's least range, so the runner's own split is used as a game's
    // would be.
    const std::vector<trevalo_ship_def> table = shipTable();
    std::vector<trevalo_ship_def> defs;
    for (size_t i = 0; i < 5000; ++i) {
        trevalo_ship_def def = table[i % table.size()];
        def.max_speed += static_cast<double>(i);
        defs.push_back(def);
    }
    Batch inlined(defs), threaded(defs);
    ASSERT_EQ(trevalo_batch_step(inlined.batch, 137, nullptr, nullptr), TREVALO_OK);
    RunnerPlan plan{2, false};
    ASSERT_EQ(trevalo_batch_step(threaded.batch, 100, testRunner, &plan), TREVALO_OK);
    ASSERT_EQ(trevalo_batch_step(threaded.batch, 37, testRunner, &plan), TREVALO_OK);
    EXPECT_TRUE(sameArrays(inlined, threaded, defs.size()));
}

/// A runner whose threads run in the game's float mode (`runnerContext`: a HostMode).
void runnerInHostMode(trevalo_task task, void* taskContext, size_t count, size_t, void* runnerContext)
{
    const auto mode = *static_cast<const testsupport::HostMode*>(runnerContext);
    const size_t half = count / 2 + 1;
    std::thread worker([=] {
        const testsupport::ScopedHostMode host(mode);
        task(0, std::min(half, count), taskContext);
    });
    {
        const testsupport::ScopedHostMode host(mode);
        if (half < count)
            task(half, count, taskContext);
    }
    worker.join();
}

TEST(LibraryBatch, SameBitsWhateverFloatModeTheGameLeftOn)
{
    const std::vector<trevalo_ship_def> defs = shipTable();
    Batch expected(defs);
    ASSERT_EQ(trevalo_batch_step(expected.batch, 2345, nullptr, nullptr), TREVALO_OK);
    for (testsupport::HostMode mode : testsupport::HostModes) {
        SCOPED_TRACE(testsupport::nameOf(mode));
        const testsupport::ScopedHostMode host(mode);
        if (!host.supported)
            continue;
        const int rounding = std::fegetround();
        Batch inlined(defs), threaded(defs);
        ASSERT_EQ(trevalo_batch_step(inlined.batch, 2345, nullptr, nullptr), TREVALO_OK);
        ASSERT_EQ(trevalo_batch_step(threaded.batch, 2000, runnerInHostMode, &mode), TREVALO_OK);
        ASSERT_EQ(trevalo_batch_step(threaded.batch, 345, runnerInHostMode, &mode), TREVALO_OK);
        EXPECT_TRUE(sameArrays(inlined, expected, defs.size()));
        EXPECT_TRUE(sameArrays(threaded, expected, defs.size()));
        EXPECT_EQ(std::fegetround(), rounding); // the caller's mode is given back
    }
}

TEST(LibraryBatch, SetStateIsTheShipsSetState)
{
    const std::vector<trevalo_ship_def> defs = shipTable();
    Batch batch(defs);
    std::vector<std::unique_ptr<Ship>> alone;
    for (const trevalo_ship_def& def : defs)
        alone.push_back(std::make_unique<Ship>(def));
    const auto stepBoth = [&](std::uint64_t n) {
        ASSERT_EQ(trevalo_batch_step(batch.batch, n, nullptr, nullptr), TREVALO_OK);
        for (auto& s : alone)
            ASSERT_EQ(trevalo_ship_step(s->ship, n), TREVALO_OK);
    };
    stepBoth(30);
    // Ship 2 teleports, ship 4 stops dead; the rest fly on untouched.
    const trevalo_vec2 to{-0.0, 1234.5}, moving{-300, 0};
    ASSERT_EQ(trevalo_batch_set_state(batch.batch, 2, to, moving), TREVALO_OK);
    ASSERT_EQ(trevalo_ship_set_state(alone[2]->ship, to, moving), TREVALO_OK);
    ASSERT_EQ(trevalo_batch_set_state(batch.batch, 4, {0, 0}, {0, 0}), TREVALO_OK);
    ASSERT_EQ(trevalo_ship_set_state(alone[4]->ship, {0, 0}, {0, 0}), TREVALO_OK);
    for (const std::uint64_t n : {0, 1, 9, 300}) {
        stepBoth(n);
        for (size_t i = 0; i < defs.size(); ++i)
            ASSERT_TRUE(same(batch.frame(i), frameOf(alone[i]->ship))) << "ship " << i << " after " << n;
    }
}

TEST(LibraryBatch, SteersAsTheShipFromEveryKindOfPlace)
{
    // At rest, a ship's next tick starts exactly where its state was set, so steering is
    // asked about these very points: the centre, on the circle, inside and outside it,
    // signed zeros, subnormals, squares that overflow.
    const trevalo_vec2 places[] = {{0, 0},       {-0.0, -0.0},   {5000, 0},        {-5000, -0.0},
                                   {0, -5000},   {2500, 0},      {3000, 4000},     {3000.0000001, 4000},
                                   {5000, 1e-300}, {1e-310, 0}, {1e200, 1e200},   {-1e300, 1},
                                   {25000, -25000}, {1e-5, -7e4}};
    for (const double orbit : {5000.0, 0.0, -5000.0, 1e-300}) {
        SCOPED_TRACE(orbit);
        trevalo_ship_def def = trevalo_default_ship_def();
        def.base_orbit = orbit;
        const std::vector<trevalo_ship_def> defs(std::size(places), def);
        Batch batch(defs);
        std::vector<std::unique_ptr<Ship>> alone;
        for (size_t i = 0; i < defs.size(); ++i) {
            alone.push_back(std::make_unique<Ship>(def));
            ASSERT_EQ(trevalo_batch_set_state(batch.batch, i, places[i], {0, 0}), TREVALO_OK);
            ASSERT_EQ(trevalo_ship_set_state(alone[i]->ship, places[i], {0, 0}), TREVALO_OK);
        }
        for (int n = 0; n < 25; ++n) {
            ASSERT_EQ(trevalo_batch_step(batch.batch, 1, nullptr, nullptr), TREVALO_OK);
            for (size_t i = 0; i < defs.size(); ++i) {
                ASSERT_EQ(trevalo_ship_step(alone[i]->ship, 1), TREVALO_OK);
                ASSERT_TRUE(same(batch.frame(i), frameOf(alone[i]->ship))) << "place " << i << ", frame " << n + 1;
            }
        }
    }
}

TEST(LibraryBatch, RefusedWithACodeAndNothingChanged)
{
    std::vector<trevalo_ship_def> defs = shipTable();
    Batch batch(defs);
    ASSERT_EQ(trevalo_batch_step(batch.batch, 5, nullptr, nullptr), TREVALO_OK);
    const motion::Frame before = batch.frame(1);
    size_t count = 7;
    std::uint64_t frame = 7;
    trevalo_batch_arrays arrays{};
    trevalo_batch* made = nullptr;

    EXPECT_EQ(trevalo_batch_create(nullptr, 3, &made), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_batch_create(defs.data(), defs.size(), nullptr), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_batch_count(nullptr, &count), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_batch_count(batch.batch, nullptr), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_batch_frame(nullptr, &frame), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_batch_state(nullptr, &arrays), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_batch_state(batch.batch, nullptr), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_batch_step(nullptr, 1, nullptr, nullptr), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_batch_set_state(nullptr, 0, {0, 0}, {0, 0}), TREVALO_ERROR_NULL_POINTER);
    trevalo_batch_destroy(nullptr);
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(frame, 7u);
    EXPECT_EQ(arrays.position_x, nullptr);

    // Any figure or start not finite, in any ship.
    double trevalo_ship_def::*const figures[] = {&trevalo_ship_def::max_speed, &trevalo_ship_def::base_orbit,
                                                 &trevalo_ship_def::mass, &trevalo_ship_def::agility,
                                                 &trevalo_ship_def::delta};
    for (const double bad : {NaN, Inf, -Inf}) {
        for (double trevalo_ship_def::*const figure : figures) {
            std::vector<trevalo_ship_def> spoilt = defs;
            spoilt.back().*figure = bad;
            EXPECT_EQ(trevalo_batch_create(spoilt.data(), spoilt.size(), &made), TREVALO_ERROR_NOT_FINITE);
        }
        std::vector<trevalo_ship_def> spoilt = defs;
        spoilt[3].velocity.y = bad;
        EXPECT_EQ(trevalo_batch_create(spoilt.data(), spoilt.size(), &made), TREVALO_ERROR_NOT_FINITE);
        EXPECT_EQ(trevalo_batch_set_state(batch.batch, 1, {bad, 0}, {0, 0}), TREVALO_ERROR_NOT_FINITE);
        EXPECT_EQ(trevalo_batch_set_state(batch.batch, 1, {0, 0}, {0, bad}), TREVALO_ERROR_NOT_FINITE);
    }
    EXPECT_EQ(made, nullptr);

    // Counts whose memory cannot be addressed, frames past 2^64 - 1.
    EXPECT_EQ(trevalo_batch_create(defs.data(), SIZE_MAX, &made), TREVALO_ERROR_OVERFLOW);
    EXPECT_EQ(trevalo_batch_create(defs.data(), SIZE_MAX / sizeof(double) + 1, &made), TREVALO_ERROR_OVERFLOW);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(trevalo_batch_step(batch.batch, UINT64_MAX - 4, nullptr, nullptr), TREVALO_ERROR_OVERFLOW);

    // A ship that is not there, a state set between ticks.
    EXPECT_EQ(trevalo_batch_set_state(batch.batch, defs.size(), {0, 0}, {0, 0}), TREVALO_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(trevalo_batch_set_state(batch.batch, SIZE_MAX, {0, 0}, {0, 0}), TREVALO_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(trevalo_batch_set_state(batch.batch, 1, {0, 0}, {0, 0}), TREVALO_ERROR_NOT_AT_TICK);

    ASSERT_EQ(trevalo_batch_frame(batch.batch, &frame), TREVALO_OK);
    EXPECT_EQ(frame, 5u);
    EXPECT_TRUE(same(batch.frame(1), before));

    // An empty batch is a batch.
    ASSERT_EQ(trevalo_batch_create(nullptr, 0, &made), TREVALO_OK);
    EXPECT_EQ(trevalo_batch_step(made, 12, nullptr, nullptr), TREVALO_OK);
    EXPECT_EQ(trevalo_batch_count(made, &count), TREVALO_OK);
    EXPECT_EQ(count, 0u);
    trevalo_batch_destroy(made);
}

/// Runners that break their promise, each in its own way.
void skipsTheLastShip(trevalo_task task, void* context, size_t count, size_t, void*)
{
    if (count > 1)
        task(0, count - 1, context);
}
void runsTheFirstShipTwice(trevalo_task task, void* context, size_t count, size_t, void*)
{
    task(0, 1, context);
    task(0, count, context);
}
void runsTheFirstHalfTwice(trevalo_task task, void* context, size_t count, size_t, void*)
{
    // As many ships as the batch holds, so only which ones ran tells the fault.
    task(0, count / 2, context);
    task(0, count - count / 2, context);
}
void overlapsByOneShip(trevalo_task task, void* context, size_t count, size_t, void*)
{
    task(0, count / 2 + 1, context);
    task(count / 2, count, context);
}
void reachesPastTheEnd(trevalo_task task, void* context, size_t count, size_t, void*)
{
    task(0, count + 1, context);
}
/// Throws after the first half ran, as a C++ runner whose worker thread would not start.
void throwsAfterTheFirstHalf(trevalo_task task, void* context, size_t count, size_t, void*)
{
    task(0, count / 2, context);
    throw std::runtime_error("could not start a worker");
}

TEST(LibraryBatch, ARunnerThatBreaksItsPromiseIsReported)
{
    const trevalo_task_runner broken[] = {skipsTheLastShip,     runsTheFirstShipTwice, runsTheFirstHalfTwice,
                                          overlapsByOneShip,    reachesPastTheEnd,     throwsAfterTheFirstHalf};
    for (const trevalo_task_runner runner : broken) {
        // Mid-tick and across a tick's end, so the tick's state as well as the frame's must
        // be put back; the twin is never given the broken runner.
        Batch batch(shipTable()), twin(shipTable());
        ASSERT_EQ(trevalo_batch_step(batch.batch, 7, nullptr, nullptr), TREVALO_OK);
        ASSERT_EQ(trevalo_batch_step(twin.batch, 7, nullptr, nullptr), TREVALO_OK);
        EXPECT_EQ(trevalo_batch_step(batch.batch, 5, runner, nullptr), TREVALO_ERROR_TASK_RUNNER);
        std::uint64_t frame = 99;
        ASSERT_EQ(trevalo_batch_frame(batch.batch, &frame), TREVALO_OK);
        EXPECT_EQ(frame, 7u); // the frame number does not claim a step that was not made
        EXPECT_TRUE(sameArrays(batch, twin, shipTable().size())); // every ship put back
        // ... and it flies on as if the failed call had not been made.
        RunnerPlan plan{2, false};
        ASSERT_EQ(trevalo_batch_step(batch.batch, 25, testRunner, &plan), TREVALO_OK);
        ASSERT_EQ(trevalo_batch_step(twin.batch, 25, nullptr, nullptr), TREVALO_OK);
        EXPECT_TRUE(sameArrays(batch, twin, shipTable().size()));
    }
}

/// Splits the ships as count * p / parts does, with more parts than ships: empty ranges among
/// them, at the start, between and at the end.
void splitsWithEmptyRanges(trevalo_task task, void* context, size_t count, size_t, void*)
{
    task(0, 0, context);
    const size_t parts = 2 * count + 3;
    for (size_t p = 0; p < parts; ++p)
        task(count * p / parts, count * (p + 1) / parts, context);
    task(count, count, context);
}

TEST(LibraryBatch, EmptyRangesRunNothing)
{
    Batch batch(shipTable()), twin(shipTable());
    ASSERT_EQ(trevalo_batch_step(batch.batch, 7, splitsWithEmptyRanges, nullptr), TREVALO_OK);
    ASSERT_EQ(trevalo_batch_step(twin.batch, 7, nullptr, nullptr), TREVALO_OK);
    EXPECT_TRUE(sameArrays(batch, twin, shipTable().size()));
}

/// Hands out every ship once, then one range again: the fault comes last, after every ship
/// has been stepped.
void faultsAtTheEnd(trevalo_task task, void* context, size_t count, size_t, void*)
{
    for (size_t i = 0; i < count; ++i)
        task(i, i + 1, context);
    task(0, 1, context);
}
/// The fault first, then every ship once: tasks after the fault step nothing.
void faultsFirst(trevalo_task task, void* context, size_t count, size_t, void*)
{
    task(0, count + 1, context);
    for (size_t i = 0; i < count; ++i)
        task(i, i + 1, context);
}

TEST(LibraryBatch, AFailedRunnerLeavesTheBatchAsItWasWhereverTheFaultComes)
{
    for (const trevalo_task_runner runner : {faultsAtTheEnd, faultsFirst}) {
        Batch batch(shipTable()), twin(shipTable());
        for (int i = 0; i < 3; ++i) { // fails the same way each time, never drifting
            EXPECT_EQ(trevalo_batch_step(batch.batch, 13, runner, nullptr), TREVALO_ERROR_TASK_RUNNER);
            EXPECT_TRUE(sameArrays(batch, twin, shipTable().size()));
        }
        ASSERT_EQ(trevalo_batch_step(batch.batch, 13, nullptr, nullptr), TREVALO_OK);
        ASSERT_EQ(trevalo_batch_step(twin.batch, 13, nullptr, nullptr), TREVALO_OK);
        EXPECT_TRUE(sameArrays(batch, twin, shipTable().size()));
    }
}

} // namespace
