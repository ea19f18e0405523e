// SPDX-License-Identifier: MIT
// Many ships stepped together, their state as arrays of doubles (one element per ship), so
// a game reads positions in place and the frame loop runs element-wise over contiguous
// memory. Each element's arithmetic is motion::computeFrame's, term for term and in its
// order (no operation fused, reordered or summed across ships): every ship's frames are
// the bits a trevalo_ship computes, which the batch tests check against it.
#include "lib/entry.h"

#include "motion/floatmode.h"
#include "motion/integrator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace {

constexpr int Frames = motion::FramesPerTick;

/// The arrays of a batch, each `count` doubles, in one allocation. Named by what
/// computeFrame calls them: tau, the tick's d and e, dl = target - v, c = p - tau dl.
enum Array : std::size_t {
    PositionX, PositionY, VelocityX, VelocityY, CourseX, CourseY, // the current frame
    Tau, Delta, TickFactor, BaseOrbit, MaxSpeed,                  // the run's constants
    TickVelocityX, TickVelocityY, DlX, DlY, CX, CY,               // the tick's state
    Gain0,                          // tau * f_k + time_k for frame k of a tick: Frames arrays
    Time0 = Gain0 + Frames,         // k * delta / 10, Frames arrays
    Keep0 = Time0 + Frames,         // 1 - f_k, Frames arrays
    ArrayCount = Keep0 + Frames
};

/// Ships per block a task steps through all its frames before the next block: the block's
/// arrays stay in the core's cache across the frames.
constexpr std::size_t BlockShips = 256;

/// The smallest range worth a task of its own.
constexpr std::size_t MinTaskShips = 1024;

} // namespace

struct trevalo_batch {
    std::size_t count = 0;                 ///< ships
    std::uint64_t frame = 0;               ///< the current frame's number, every ship's
    int frameInTick = 1;                   ///< computeFrame's frameInTick after the current frame
    std::unique_ptr<double[]> memory;      ///< ArrayCount arrays of `count` doubles

    double* at(std::size_t array) { return memory.get() + array * count; }
    const double* at(std::size_t array) const { return memory.get() + array * count; }
};

namespace {

/// Ship i's constants from its figures, as setUpShip and computeFrame work them out.
void setUp(trevalo_batch& b, std::size_t i, const trevalo_ship_def& def)
{
    motion::MotionState s;
    motion::setUpShip(s, libtrevalo::figuresOf(def));
    const double tau = s.agility * s.mass;
    b.at(Tau)[i] = tau;
    b.at(Delta)[i] = s.delta;
    b.at(TickFactor)[i] = s.tickFactor;
    b.at(BaseOrbit)[i] = s.baseOrbit;
    b.at(MaxSpeed)[i] = s.maxSpeed;
    for (int k = 0; k < Frames; ++k) {
        const double time = (static_cast<double>(k) * s.delta) / s.framesPerTick;
        const double f = s.frameFactors[k];
        b.at(Gain0 + k)[i] = tau * f + time;
        b.at(Time0 + k)[i] = time;
        b.at(Keep0 + k)[i] = 1 - f;
    }
}

/// The position, velocity and course of frame k of the tick, for ships [begin, end).
void frameOf(trevalo_batch& b, int k, std::size_t begin, std::size_t end)
{
    double* __restrict px = b.at(PositionX);
    double* __restrict py = b.at(PositionY);
    double* __restrict vx = b.at(VelocityX);
    double* __restrict vy = b.at(VelocityY);
    const double* __restrict gain = b.at(Gain0 + k);
    const double* __restrict time = b.at(Time0 + k);
    const double* __restrict keep = b.at(Keep0 + k);
    const double* __restrict tvx = b.at(TickVelocityX);
    const double* __restrict tvy = b.at(TickVelocityY);
    const double* __restrict dlx = b.at(DlX);
    const double* __restrict dly = b.at(DlY);
    const double* __restrict cx = b.at(CX);
    const double* __restrict cy = b.at(CY);
    for (std::size_t i = begin; i < end; ++i) {
        px[i] = cx[i] + dlx[i] * gain[i] + tvx[i] * time[i];
        py[i] = cy[i] + dly[i] * gain[i] + tvy[i] * time[i];
        vx[i] = tvx[i] + dlx[i] * keep[i];
        vy[i] = tvy[i] + dly[i] * keep[i];
    }
}

/// Ship i's tick state for a target velocity (tx, ty): dl and c as computeFrame derives them.
void aim(trevalo_batch& b, std::size_t i, double tx, double ty, double px, double py)
{
    const double tau = b.at(Tau)[i];
    const double dlx = tx - b.at(TickVelocityX)[i];
    const double dly = ty - b.at(TickVelocityY)[i];
    b.at(DlX)[i] = dlx;
    b.at(DlY)[i] = dly;
    b.at(CX)[i] = px - tau * dlx;
    b.at(CY)[i] = py - tau * dly;
}

/// The tick for ships [begin, end): the state at its start, then steering (motion::steer's
/// arithmetic, element-wise: both of its outcomes are computed and one is kept, so the loop
/// has no branch and the compiler may run it over several ships per instruction).
void tickOf(trevalo_batch& b, std::size_t begin, std::size_t end)
{
    const double* __restrict tau = b.at(Tau);
    const double* __restrict delta = b.at(Delta);
    const double* __restrict tick = b.at(TickFactor);
    const double* __restrict orbit = b.at(BaseOrbit);
    const double* __restrict speed = b.at(MaxSpeed);
    double* __restrict vx = b.at(TickVelocityX);
    double* __restrict vy = b.at(TickVelocityY);
    double* __restrict dlx = b.at(DlX);
    double* __restrict dly = b.at(DlY);
    double* __restrict cx = b.at(CX);
    double* __restrict cy = b.at(CY);
    double* __restrict coursex = b.at(CourseX);
    double* __restrict coursey = b.at(CourseY);
    for (std::size_t i = begin; i < end; ++i) {
        const double t = tau[i], d = delta[i], e = tick[i], R = orbit[i], m = speed[i];
        const double px = cx[i] + dlx[i] * (t * e + d) + vx[i] * d;
        const double py = cy[i] + dly[i] * (t * e + d) + vy[i] * d;
        const double ux = vx[i] + dlx[i] * (1 - e);
        const double uy = vy[i] + dly[i] * (1 - e);
        // motion::steer(p, R, m)
        const double r = std::sqrt(px * px + py * py);
        const double l = std::sqrt(r * r - R * R);
        const double k = l / R;
        const double qx = (px - py * k) / (k * k + 1);
        const double qy = (k * px + py) / (k * k + 1);
        const double ax = qx - px, ay = qy - py;
        const double n = std::sqrt(ax * ax + ay * ay);
        const double towardsX = ax / n * m, towardsY = ay / n * m;
        const bool tangent = 0 < n;
        const double targetX = tangent ? towardsX : m;
        const double targetY = tangent ? towardsY : 0.0;
        coursex[i] = tangent ? qx : px + m;
        coursey[i] = tangent ? qy : py;
        // computeFrame's dl and c for the new target
        vx[i] = ux;
        vy[i] = uy;
        dlx[i] = targetX - ux;
        dly[i] = targetY - uy;
        cx[i] = px - t * (targetX - ux);
        cy[i] = py - t * (targetY - uy);
    }
}

/// Ship i as a run started at `position` with `velocity`, at frame 0 of a tick: the
/// velocity is its own target for the first tick, as trevalo_ship's start.
void start(trevalo_batch& b, std::size_t i, trevalo_vec2 position, trevalo_vec2 velocity)
{
    b.at(TickVelocityX)[i] = velocity.x;
    b.at(TickVelocityY)[i] = velocity.y;
    b.at(CourseX)[i] = position.x;
    b.at(CourseY)[i] = position.y;
    aim(b, i, velocity.x, velocity.y, position.x, position.y);
    frameOf(b, 0, i, i + 1);
}

/// One call's work, handed to every task.
struct Step {
    trevalo_batch* batch;
    std::uint64_t frames;
    std::atomic<std::size_t> shipsRun{0}; ///< ships the tasks stepped, to check the runner
    std::atomic<bool> badRange{false};    ///< a task was given a range outside the batch
};

/// Steps ships [begin, end) through the call's frames, a block at a time.
void runTask(std::size_t begin, std::size_t end, void* context)
{
    Step& step = *static_cast<Step*>(context);
    trevalo_batch& b = *step.batch;
    if (begin >= end || end > b.count) {
        step.badRange.store(true, std::memory_order_relaxed);
        return;
    }
    const motion::DefaultFloatMode mode; // this thread's own, whoever runs the task
    for (std::size_t first = begin; first < end; first += BlockShips) {
        const std::size_t last = std::min(end, first + BlockShips);
        int k = b.frameInTick;
        for (std::uint64_t n = 0; n < step.frames; ++n) {
            if (k == Frames) {
                tickOf(b, first, last);
                k = 0;
            }
            frameOf(b, k, first, last);
            ++k;
        }
    }
    step.shipsRun.fetch_add(end - begin, std::memory_order_relaxed);
}

} // namespace

extern "C" {

trevalo_status trevalo_batch_create(const trevalo_ship_def* defs, size_t count, trevalo_batch** out)
{
    return libtrevalo::guarded([&]() -> trevalo_status {
        if ((!defs && count != 0) || !out)
            return TREVALO_ERROR_NULL_POINTER;
        constexpr std::size_t MaxCount =
            static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(double) / ArrayCount;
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
        b->memory.reset(new (std::nothrow) double[std::max<std::size_t>(1, count * ArrayCount)]);
        if (!b->memory)
            return TREVALO_ERROR_OUT_OF_MEMORY;
        const motion::DefaultFloatMode mode;
        for (std::size_t i = 0; i < count; ++i) {
            setUp(*b, i, defs[i]);
            start(*b, i, defs[i].position, defs[i].velocity);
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
        return trevalo_batch_arrays{b.at(PositionX), b.at(PositionY), b.at(VelocityX),
                                    b.at(VelocityY), b.at(CourseX),   b.at(CourseY)};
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
            Step step{batch, frames};
            if (runner)
                runner(runTask, &step, batch->count, MinTaskShips, runner_context);
            else
                runTask(0, batch->count, &step);
            if (step.badRange.load() || step.shipsRun.load() != batch->count)
                return TREVALO_ERROR_TASK_RUNNER;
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
        const motion::DefaultFloatMode mode;
        start(*batch, index, position, velocity);
        return TREVALO_OK;
    });
}

} // extern "C"
