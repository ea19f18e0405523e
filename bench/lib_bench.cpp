// SPDX-License-Identifier: MIT
// The C library's single-ship step against the inline C++ frame it wraps: one frame per
// call (the call, the float-mode guard and the copy are the difference) and many; and the
// batch's cost per ship-frame, inline and through a two-thread task runner.
#include "trevalo/trevalo.h"

#include "motion/floatmode.h"
#include "motion/integrator.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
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

/// trevalo_ship_step(ship, frames) per iteration, then the position read.
void BM_LibraryStep(benchmark::State& state)
{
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

/// A game's two-thread task runner: the caller takes the first half of the ships, one
/// waiting worker the second; fewer than two least ranges stay on the caller.
class TwoThreadRunner {
public:
    TwoThreadRunner()
        : worker_([this] { work(); })
    {
    }
    ~TwoThreadRunner()
    {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_one();
        worker_.join();
    }

    static void run(trevalo_task task, void* context, size_t count, size_t minRange, void* self)
    {
        static_cast<TwoThreadRunner*>(self)->split(task, context, count, minRange);
    }

private:
    void split(trevalo_task task, void* context, size_t count, size_t minRange)
    {
        if (count < 2 * minRange) {
            task(0, count, context);
            return;
        }
        const size_t half = count / 2;
        {
            std::lock_guard lock(mutex_);
            job_ = Job{task, context, half, count};
            pending_ = true;
        }
        wake_.notify_one();
        task(0, half, context);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return !pending_; });
    }

    void work()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return quit_ || (pending_ && !running_); });
            if (quit_)
                return;
            const Job job = job_;
            running_ = true;
            lock.unlock();
            job.task(job.begin, job.end, job.context);
            lock.lock();
            running_ = false;
            pending_ = false;
            done_.notify_one();
        }
    }

    struct Job {
        trevalo_task task = nullptr;
        void* context = nullptr;
        size_t begin = 0, end = 0;
    };
    // mutex_ guards job_, pending_, running_ and quit_; never held while a task runs.
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    Job job_;
    bool pending_ = false, running_ = false, quit_ = false;
    std::thread worker_;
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

/// trevalo_batch_step of a tick (10 frames) for range(0) ships per iteration; range(1) 1
/// runs them on a two-thread runner. Items are ship-frames.
void BM_BatchStep(benchmark::State& state)
{
    const std::vector<trevalo_ship_def> defs = fleet(static_cast<size_t>(state.range(0)));
    trevalo_batch* batch = nullptr;
    if (trevalo_batch_create(defs.data(), defs.size(), &batch) != TREVALO_OK) {
        state.SkipWithError("trevalo_batch_create failed");
        return;
    }
    TwoThreadRunner pool;
    const trevalo_task_runner runner = state.range(1) != 0 ? TwoThreadRunner::run : nullptr;
    constexpr std::uint64_t Frames = 10;
    trevalo_batch_arrays arrays{};
    trevalo_batch_state(batch, &arrays);
    for (auto _ : state) {
        trevalo_batch_step(batch, Frames, runner, &pool);
        benchmark::DoNotOptimize(arrays.position_x[0]);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * static_cast<std::int64_t>(Frames));
    state.counters["ns_per_ship_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(state.range(0) * Frames),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    trevalo_batch_destroy(batch);
}
BENCHMARK(BM_BatchStep)->ArgNames({"ships", "threads2"})->ArgsProduct({{1, 100, 10000}, {0, 1}})->UseRealTime();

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
