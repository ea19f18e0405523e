// SPDX-License-Identifier: MIT
// Many ships stepped together: the C interface over motion::Fleet, whose arrays (one element
// per ship) a game reads in place and whose arithmetic is computeFrame's, so every ship's
// frames are the bits a trevalo_ship computes (the batch tests check it against one). Here:
// the arrays' memory, the calls' checks and the task runner.
#include "lib/entry.h"

#include "motion/fleet.h"
#include "motion/floatmode.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>

namespace {

constexpr int Frames = motion::FramesPerTick;

/// The smallest range worth a task of its own.
constexpr std::size_t MinTaskShips = 1024;

/// The arrays a step changes: the current frame's and the tick's state. The rest are the
/// runs' constants.
constexpr std::size_t Saved[] = {
    motion::Fleet::PositionX,     motion::Fleet::PositionY,     motion::Fleet::VelocityX, motion::Fleet::VelocityY,
    motion::Fleet::CourseX,       motion::Fleet::CourseY,       motion::Fleet::TickVelocityX,
    motion::Fleet::TickVelocityY, motion::Fleet::DlX,           motion::Fleet::DlY,       motion::Fleet::CX,
    motion::Fleet::CY};
constexpr std::size_t SavedCount = sizeof Saved / sizeof Saved[0];

/// Ships saved, then stepped, at a time: the fleet's own block, which stays in the cache
/// across a call's frames.
constexpr std::size_t SaveBlockShips = 256;

} // namespace

struct trevalo_batch {
    std::size_t count = 0;                 ///< ships
    std::uint64_t frame = 0;               ///< the current frame's number, every ship's
    int frameInTick = 1;                   ///< computeFrame's frameInTick after the current frame
    std::unique_ptr<double[]> memory;      ///< the fleet's Fleet::ArrayCount arrays of `count` doubles
    /// One bit per ship, set by the task that steps it in the current call: a runner that
    /// hands a ship out twice is caught before two threads step it at once.
    std::unique_ptr<std::atomic<std::uint64_t>[]> claimed;
    /// One bit per ship, set once its task has saved it and is stepping it: the ships put
    /// back when the runner fails.
    std::unique_ptr<std::atomic<std::uint64_t>[]> stepped;
    /// The changing arrays (Saved) as they were before the current call, each ship saved by
    /// its task; made at the first step through a runner.
    std::unique_ptr<double[]> saved;

    motion::Fleet fleet() const { return motion::Fleet{memory.get(), count}; }
    const double* at(std::size_t array) const { return fleet().at(array); }
};

namespace {

/// One call's work, handed to every task.
struct Step {
    trevalo_batch* batch;
    std::uint64_t frames;
    std::atomic<std::size_t> shipsRun{0}; ///< ships the tasks stepped, to check the runner
    std::atomic<bool> badRange{false};    ///< a task was given a range outside the batch or twice
    bool save = false;                    ///< tasks save their ships first (a runner's step)
};

constexpr std::size_t ClaimBits = 64;

std::size_t claimWords(std::size_t count)
{
    return count / ClaimBits + 1;
}

/// Sets the bits of ships [begin, end) in `bits`; false when any was set already (the range
/// overlaps one handed out before in this call). A count of ships alone misses a runner
/// that runs one range twice and leaves another out.
bool claim(std::atomic<std::uint64_t>* words, std::size_t begin, std::size_t end)
{
    bool fresh = true;
    for (std::size_t i = begin; i < end;) {
        const std::size_t word = i / ClaimBits;
        const std::size_t first = i % ClaimBits;
        const std::size_t last = std::min<std::size_t>(ClaimBits, first + (end - i));
        const std::uint64_t bits =
            (last - first == ClaimBits ? ~std::uint64_t{0} : ((std::uint64_t{1} << (last - first)) - 1)) << first;
        if ((words[word].fetch_or(bits, std::memory_order_relaxed) & bits) != 0)
            fresh = false;
        i += last - first;
    }
    return fresh;
}

/// Steps ships [begin, end) through the call's frames, a block at a time.
void runTask(std::size_t begin, std::size_t end, void* context)
{
    Step& step = *static_cast<Step*>(context);
    trevalo_batch& b = *step.batch;
    // Once the runner has failed no task steps: the call is undone, so less to put back.
    // An empty range runs nothing: splits such as count * p / parts make them.
    if (step.badRange.load(std::memory_order_relaxed) || begin > end || end > b.count ||
        !claim(b.claimed.get(), begin, end)) {
        step.badRange.store(true, std::memory_order_relaxed);
        return;
    }
    const motion::DefaultFloatMode mode; // this thread's own, whoever runs the task
    if (!step.save) {
        motion::stepFleet(b.fleet(), begin, end, b.frameInTick, step.frames);
    } else {
        // A block saved just before it is stepped is still in the cache when stepped, where
        // a separate pass over a large range would bring it in from memory twice.
        for (std::size_t first = begin; first < end; first += SaveBlockShips) {
            const std::size_t last = std::min(end, first + SaveBlockShips);
            for (std::size_t j = 0; j < SavedCount; ++j)
                std::copy(b.at(Saved[j]) + first, b.at(Saved[j]) + last, b.saved.get() + j * b.count + first);
            claim(b.stepped.get(), first, last);
            motion::stepFleet(b.fleet(), first, last, b.frameInTick, step.frames);
        }
    }
    step.shipsRun.fetch_add(end - begin, std::memory_order_relaxed);
}

/// Puts back every ship a task of the failed call saved, stepped or half-stepped: the batch
/// is as it was before the call.
void restore(trevalo_batch& b)
{
    const motion::Fleet fleet = b.fleet();
    for (std::size_t w = 0; w < claimWords(b.count); ++w) {
        std::uint64_t bits = b.stepped[w].load(std::memory_order_relaxed);
        for (; bits != 0; bits &= bits - 1) {
            const std::size_t i = w * ClaimBits + static_cast<std::size_t>(std::countr_zero(bits));
            for (std::size_t j = 0; j < SavedCount; ++j)
                fleet.at(Saved[j])[i] = b.saved[j * b.count + i];
        }
    }
}

/// Clears one bit per ship.
void clearBits(std::atomic<std::uint64_t>* words, std::size_t count)
{
    for (std::size_t w = 0; w < claimWords(count); ++w)
        words[w].store(0, std::memory_order_relaxed);
}

} // namespace

extern "C" {

trevalo_status trevalo_batch_create(const trevalo_ship_def* defs, size_t count, trevalo_batch** out)
{
    return libtrevalo::guarded([&]() -> trevalo_status {
        if ((!defs && count != 0) || !out)
            return TREVALO_ERROR_NULL_POINTER;
        constexpr std::size_t MaxCount =
            static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(double) / motion::Fleet::ArrayCount;
        if (count > MaxCount)
            return TREVALO_ERROR_OVERFLOW;
        for (std::size_t i = 0; i < count; ++i) {
            if (!libtrevalo::finite(defs[i]))
                return TREVALO_ERROR_NOT_FINITE;
        }
        std::unique_ptr<trevalo_batch> b(new (std::nothrow) trevalo_batch);
        if (!b)
            return TREVALO_ERROR_OUT_OF_MEMORY;
        b->count = count;
        b->memory.reset(new (std::nothrow) double[std::max<std::size_t>(1, count * motion::Fleet::ArrayCount)]);
        if (!b->memory)
            return TREVALO_ERROR_OUT_OF_MEMORY;
        b->claimed.reset(new (std::nothrow) std::atomic<std::uint64_t>[claimWords(count)]);
        b->stepped.reset(new (std::nothrow) std::atomic<std::uint64_t>[claimWords(count)]);
        if (!b->claimed || !b->stepped)
            return TREVALO_ERROR_OUT_OF_MEMORY;
        const motion::Fleet fleet = b->fleet();
        for (std::size_t i = 0; i < count; ++i) {
            motion::setUpFleetShip(fleet, i, libtrevalo::figuresOf(defs[i]));
            motion::startFleetShip(fleet, i, libtrevalo::vecOf(defs[i].position), libtrevalo::vecOf(defs[i].velocity));
        }
        *out = b.release();
        return TREVALO_OK;
    });
}

void trevalo_batch_destroy(trevalo_batch* batch)
{
    delete batch;
}

trevalo_status trevalo_batch_count(const trevalo_batch* batch, size_t* out)
{
    return libtrevalo::readInto(batch, out, [](const trevalo_batch& b) { return b.count; });
}

trevalo_status trevalo_batch_frame(const trevalo_batch* batch, uint64_t* out)
{
    return libtrevalo::readInto(batch, out, [](const trevalo_batch& b) { return b.frame; });
}

trevalo_status trevalo_batch_state(const trevalo_batch* batch, trevalo_batch_arrays* out)
{
    return libtrevalo::readInto(batch, out, [](const trevalo_batch& b) {
        using F = motion::Fleet;
        return trevalo_batch_arrays{b.at(F::PositionX), b.at(F::PositionY), b.at(F::VelocityX),
                                    b.at(F::VelocityY), b.at(F::CourseX),   b.at(F::CourseY)};
    });
}

trevalo_status trevalo_batch_step(trevalo_batch* batch, uint64_t frames, trevalo_task_runner runner,
                                  void* runner_context)
{
    return libtrevalo::guarded([&]() -> trevalo_status {
        if (!batch)
            return TREVALO_ERROR_NULL_POINTER;
        if (frames > std::numeric_limits<std::uint64_t>::max() - batch->frame)
            return TREVALO_ERROR_OVERFLOW;
        if (frames != 0 && batch->count != 0) {
            if (runner && !batch->saved) {
                batch->saved.reset(new (std::nothrow) double[SavedCount * batch->count]);
                if (!batch->saved)
                    return TREVALO_ERROR_OUT_OF_MEMORY;
            }
            Step step{batch, frames};
            step.save = runner != nullptr;
            clearBits(batch->claimed.get(), batch->count);
            clearBits(batch->stepped.get(), batch->count);
            if (runner) {
                // A C++ runner may throw after some tasks ran (a thread that would not start):
                // the call failed, and its ships go back as for any other failed runner.
                try {
                    runner(runTask, &step, batch->count, MinTaskShips, runner_context);
                } catch (...) {
                    restore(*batch);
                    return TREVALO_ERROR_TASK_RUNNER;
                }
            } else
                runTask(0, batch->count, &step);
            if (step.badRange.load() || step.shipsRun.load() != batch->count) {
                restore(*batch);
                return TREVALO_ERROR_TASK_RUNNER;
            }
        }
        batch->frame += frames;
        batch->frameInTick = static_cast<int>((batch->frame % Frames) + 1);
        return TREVALO_OK;
    });
}

trevalo_status trevalo_batch_set_state(trevalo_batch* batch, size_t index, trevalo_vec2 position,
                                       trevalo_vec2 velocity)
{
    return libtrevalo::guarded([&]() -> trevalo_status {
        if (!batch)
            return TREVALO_ERROR_NULL_POINTER;
        if (index >= batch->count)
            return TREVALO_ERROR_BAD_ARGUMENT;
        if (!libtrevalo::finite(position) || !libtrevalo::finite(velocity))
            return TREVALO_ERROR_NOT_FINITE;
        if (batch->frame % Frames != 0)
            return TREVALO_ERROR_NOT_AT_TICK;
        motion::startFleetShip(batch->fleet(), index, libtrevalo::vecOf(position), libtrevalo::vecOf(velocity));
        return TREVALO_OK;
    });
}

} // extern "C"
