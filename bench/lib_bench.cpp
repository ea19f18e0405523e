// SPDX-License-Identifier: MIT
// The C library's single-ship step against the inline C++ frame it wraps: one frame per
// call (the call, the float-mode guard and the copy are the difference) and many; the
// batch's cost per ship-frame, inline and through a two-thread task runner; and a batch too
// big for the caches against a plain copy of its bytes, the memory's own limit.
#include "trevalo/trevalo.h"

#include "examples/game/taskpool.h"

#include "motion/fleet.h"
#include "motion/floatmode.h"
#include "motion/integrator.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cfenv>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

void BM_InlineFrame(benchmark::State& state)
{
    motion::MotionState s;
    motion::setUpShip(s);
    int frameInTick = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(motion::computeFrame(s, frameInTick));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InlineFrame);

/// The host float-mode guard each computing call takes, alone: most of a one-frame step's
/// cost beyond the frame.
void BM_FloatModeGuard(benchmark::State& state)
{
    for (auto _ : state) {
        const motion::DefaultFloatMode mode;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloatModeGuard);

/// trevalo_ship_step(ship, frames) per iteration, then the position read. The caller's
/// inexact flag is up, as any game's own double arithmetic leaves it.
void BM_LibraryStep(benchmark::State& state)
{
    std::feraiseexcept(FE_INEXACT);
    const trevalo_ship_def def = trevalo_default_ship_def();
    trevalo_ship* ship = nullptr;
    if (trevalo_ship_create(&def, &ship) != TREVALO_OK) {
        state.SkipWithError("trevalo_ship_create failed");
        return;
    }
    const auto frames = static_cast<std::uint64_t>(state.range(0));
    trevalo_vec2 p{};
    for (auto _ : state) {
        trevalo_ship_step(ship, frames);
        trevalo_ship_position(ship, &p);
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    trevalo_ship_destroy(ship);
}
BENCHMARK(BM_LibraryStep)->Arg(1)->Arg(1000);

/// Each task's thread CPU time, added up and the longest of each step: on a machine too busy
/// for wall times to show how two threads scale, their ratio (summed / longest) is the
/// speed-up the runner's split would give two free cores, before its own waits.
class TaskClock {
public:
    /// The trevalo_task_runner: runs `task` on the TaskPool `pool`, timing each call.
    static void run(trevalo_task task, void* context, size_t count, size_t minRange, void* self)
    {
        TaskClock& clock = *static_cast<TaskClock*>(self);
        clock.task_ = task;
        clock.context_ = context;
        clock.longestOfStep_ = 0;
        TaskPool::run(timed, &clock, count, minRange, clock.pool_);
        clock.longestNs_ += clock.longestOfStep_.load();
    }

    explicit TaskClock(TaskPool& pool)
        : pool_(&pool)
    {
    }

    double summedNs() const { return static_cast<double>(summedNs_.load()); }
    double longestNs() const { return static_cast<double>(longestNs_); }

private:
    static std::int64_t threadCpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    static void timed(size_t begin, size_t end, void* self)
    {
        TaskClock& clock = *static_cast<TaskClock*>(self);
        const std::int64_t start = threadCpuNs();
        clock.task_(begin, end, clock.context_);
        const std::int64_t took = threadCpuNs() - start;
        clock.summedNs_ += took;
        std::int64_t longest = clock.longestOfStep_.load();
        while (took > longest && !clock.longestOfStep_.compare_exchange_weak(longest, took)) {
        }
    }

    TaskPool* pool_;
    trevalo_task task_ = nullptr;
    void* context_ = nullptr;
    std::atomic<std::int64_t> summedNs_{0};
    std::atomic<std::int64_t> longestOfStep_{0};
    std::int64_t longestNs_ = 0; ///< the steps' longest tasks added up; the caller's thread only
};

/// Ships of distinct figures, as a game's fleet.
std::vector<trevalo_ship_def> fleet(size_t count)
{
    std::vector<trevalo_ship_def> defs(count, trevalo_default_ship_def());
    for (size_t i = 0; i < count; ++i) {
        defs[i].max_speed += static_cast<double>(i % 997);
        defs[i].agility *= 1 + static_cast<double>(i % 13) / 16;
        defs[i].position.y = static_cast<double>(i % 101) * 10;
    }
    return defs;
}

/// A batch of fleet(range(0)), or null with the benchmark skipped.
trevalo_batch* fleetBatch(benchmark::State& state)
{
    const std::vector<trevalo_ship_def> defs = fleet(static_cast<size_t>(state.range(0)));
    trevalo_batch* batch = nullptr;
    if (trevalo_batch_create(defs.data(), defs.size(), &batch) != TREVALO_OK) {
        state.SkipWithError("trevalo_batch_create failed");
        return nullptr;
    }
    return batch;
}

/// trevalo_batch_step of a tick (10 frames) for range(0) ships per iteration; range(1) 1
/// runs them on the game loop example's pool of two threads (the caller and one worker,
/// each taking half the ships). Items are ship-frames.
void BM_BatchStep(benchmark::State& state)
{
    trevalo_batch* batch = fleetBatch(state);
    if (!batch)
        return;
    TaskPool pool(2);
    TaskClock clock(pool);
    const trevalo_task_runner runner = state.range(1) != 0 ? TaskClock::run : nullptr;
    constexpr std::uint64_t Frames = 10;
    trevalo_batch_arrays arrays{};
    trevalo_batch_state(batch, &arrays);
    for (auto _ : state) {
        trevalo_batch_step(batch, Frames, runner, &clock);
        benchmark::DoNotOptimize(arrays.position_x[0]);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * static_cast<std::int64_t>(Frames));
    state.counters["ns_per_ship_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(state.range(0) * Frames),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (runner && clock.longestNs() > 0)
        state.counters["cpu_summed_over_longest"] = clock.summedNs() / clock.longestNs();
    trevalo_batch_destroy(batch);
}
BENCHMARK(BM_BatchStep)->ArgNames({"ships", "threads2"})->ArgsProduct({{1, 100, 10000}, {0, 1}})->UseRealTime();
// A million ships, 376 MB of state, far beyond the caches: the memory sets the pace.
BENCHMARK(BM_BatchStep)->ArgNames({"ships", "threads2"})->ArgsProduct({{1000000}, {0, 1}})->UseRealTime()
    ->Unit(benchmark::kMillisecond);

/// Wall-clock scaling of the two-thread runner: each iteration steps a tick of range(0)
/// ships inline, then another through the game loop example's TaskPool of two, timing each
/// on the steady clock. Interleaved, so a passing load slows both alike; the counter
/// wall_speedup is the inline time over the two-thread time (2 on two free cores).
void BM_BatchWallScaling(benchmark::State& state)
{
    trevalo_batch* batch = fleetBatch(state);
    if (!batch)
        return;
    TaskPool pool(2);
    using Clock = std::chrono::steady_clock;
    Clock::duration inline_{}, threaded{};
    for (auto _ : state) {
        const Clock::time_point a = Clock::now();
        trevalo_batch_step(batch, 10, nullptr, nullptr);
        const Clock::time_point b = Clock::now();
        trevalo_batch_step(batch, 10, TaskPool::run, &pool);
        const Clock::time_point c = Clock::now();
        inline_ += b - a;
        threaded += c - b;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 20);
    if (threaded.count() > 0)
        state.counters["wall_speedup"] = std::chrono::duration<double>(inline_) / std::chrono::duration<double>(threaded);
    trevalo_batch_destroy(batch);
}
BENCHMARK(BM_BatchWallScaling)->Arg(10000)->Arg(100000)->UseRealTime();

/// A plain streaming copy of the bytes a batch of range(0) ships holds, once per iteration:
/// the memory's limit for a tick of the batch, which reads all of its arrays and writes a
/// third of them. Items are the ship-frames of that tick (ten per ship), to compare with
/// BM_BatchStep.
void BM_CopyBatchBytes(benchmark::State& state)
{
    const auto ships = static_cast<std::size_t>(state.range(0));
    const std::size_t bytes = ships * motion::Fleet::ArrayCount * sizeof(double);
    const std::unique_ptr<char[]> from(new char[bytes]);
    const std::unique_ptr<char[]> to(new char[bytes]);
    std::memset(from.get(), 1, bytes); // touched, so every page is there before timing
    std::memset(to.get(), 2, bytes);
    for (auto _ : state) {
        std::memcpy(to.get(), from.get(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 10);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_CopyBatchBytes)->Arg(1000000)->UseRealTime()->Unit(benchmark::kMillisecond);

/// The same ship-frames from ships stepped one by one (trevalo_ship_step of a tick each):
/// what the batch is measured against.
void BM_ShipsOneByOne(benchmark::State& state)
{
    const std::vector<trevalo_ship_def> defs = fleet(static_cast<size_t>(state.range(0)));
    std::vector<trevalo_ship*> ships(defs.size(), nullptr);
    for (size_t i = 0; i < defs.size(); ++i)
        trevalo_ship_create(&defs[i], &ships[i]);
    for (auto _ : state) {
        for (trevalo_ship* ship : ships)
            trevalo_ship_step(ship, 10);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 10);
    for (trevalo_ship* ship : ships)
        trevalo_ship_destroy(ship);
}
BENCHMARK(BM_ShipsOneByOne)->Arg(10000);

} // namespace

BENCHMARK_MAIN();
