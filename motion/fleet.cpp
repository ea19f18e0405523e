// SPDX-License-Identifier: MIT
#include "motion/fleet.h"

#include "motion/framearithmetic.h"
#include "motion/integrator.h"

#include <algorithm>

namespace motion {

namespace {

/// Ships per block that a call steps through all its frames before the next block: the
/// block's arrays stay in the core's cache across the frames.
constexpr std::size_t BlockShips = 256;

// The loops take their arrays as __restrict parameters: GCC heeds __restrict there but not
// on local pointers, and without it the frame loop needed 42 run-time overlap checks, more
// than it makes, so it stayed scalar. Each lane of a vector instruction is the same IEEE
// operation on one ship.

/// frameOf's loop: ships [begin, end) at the instants `gain`, `time`, `keep` of their tick.
void frameLoop(std::size_t begin, std::size_t end, const double* __restrict gain, const double* __restrict time,
               const double* __restrict keep, const double* __restrict tvx, const double* __restrict tvy,
               const double* __restrict dlx, const double* __restrict dly, const double* __restrict cx,
               const double* __restrict cy, double* __restrict px, double* __restrict py, double* __restrict vx,
               double* __restrict vy)
{
    for (std::size_t i = begin; i < end; ++i) {
        const Instant at{time[i], gain[i], keep[i]};
        const TickAxis x{tvx[i], dlx[i], cx[i]};
        const TickAxis y{tvy[i], dly[i], cy[i]};
        px[i] = positionAt(x, at);
        py[i] = positionAt(y, at);
        vx[i] = velocityAt(x, at);
        vy[i] = velocityAt(y, at);
    }
}

/// The position and velocity at frame k of the tick, for ships [begin, end).
void frameOf(const Fleet& f, int k, std::size_t begin, std::size_t end)
{
    frameLoop(begin, end, f.at(Fleet::Gain0 + k), f.at(Fleet::Time0 + k), f.at(Fleet::Keep0 + k),
              f.at(Fleet::TickVelocityX), f.at(Fleet::TickVelocityY), f.at(Fleet::DlX), f.at(Fleet::DlY),
              f.at(Fleet::CX), f.at(Fleet::CY), f.at(Fleet::PositionX), f.at(Fleet::PositionY),
              f.at(Fleet::VelocityX), f.at(Fleet::VelocityY));
}

/// tickOf's loop: nextTick element-wise (steering has no branch, so the loop may run over
/// several ships per instruction).
void tickLoop(std::size_t begin, std::size_t end, const double* __restrict tau, const double* __restrict delta,
              const double* __restrict tick, const double* __restrict orbit, const double* __restrict speed,
              double* __restrict vx, double* __restrict vy, double* __restrict dlx, double* __restrict dly,
              double* __restrict cx, double* __restrict cy, double* __restrict coursex, double* __restrict coursey)
{
    for (std::size_t i = begin; i < end; ++i) {
        const Tick next = nextTick(TickAxis{vx[i], dlx[i], cx[i]}, TickAxis{vy[i], dly[i], cy[i]},
                                   instantOf(delta[i], tau[i], tick[i]), tau[i], orbit[i], speed[i]);
        coursex[i] = next.steering.point.x;
        coursey[i] = next.steering.point.y;
        vx[i] = next.x.velocity;
        vy[i] = next.y.velocity;
        dlx[i] = next.x.dl;
        dly[i] = next.y.dl;
        cx[i] = next.x.c;
        cy[i] = next.y.c;
    }
}

/// The tick for ships [begin, end).
void tickOf(const Fleet& f, std::size_t begin, std::size_t end)
{
    tickLoop(begin, end, f.at(Fleet::Tau), f.at(Fleet::Delta), f.at(Fleet::TickFactor), f.at(Fleet::BaseOrbit),
             f.at(Fleet::MaxSpeed), f.at(Fleet::TickVelocityX), f.at(Fleet::TickVelocityY), f.at(Fleet::DlX),
             f.at(Fleet::DlY), f.at(Fleet::CX), f.at(Fleet::CY), f.at(Fleet::CourseX), f.at(Fleet::CourseY));
}

} // namespace

void setUpFleetShip(const Fleet& fleet, std::size_t i, const ShipFigures& figures)
{
    MotionState s;
    setUpShip(s, figures);
    const double tau = s.agility * s.mass;
    fleet.at(Fleet::Tau)[i] = tau;
    fleet.at(Fleet::Delta)[i] = s.delta;
    fleet.at(Fleet::TickFactor)[i] = s.tickFactor;
    fleet.at(Fleet::BaseOrbit)[i] = s.baseOrbit;
    fleet.at(Fleet::MaxSpeed)[i] = s.maxSpeed;
    for (int k = 0; k < FramesPerTick; ++k) {
        const Instant at = instantOf(frameTime(k, s.delta, s.framesPerTick), tau, s.frameFactors[k]);
        fleet.at(Fleet::Gain0 + k)[i] = at.gain;
        fleet.at(Fleet::Time0 + k)[i] = at.time;
        fleet.at(Fleet::Keep0 + k)[i] = at.keep;
    }
}

void startFleetShip(const Fleet& fleet, std::size_t i, Vec2 position, Vec2 velocity)
{
    const double tau = fleet.at(Fleet::Tau)[i];
    const TickAxis x = tickAxis(position.x, velocity.x, velocity.x, tau);
    const TickAxis y = tickAxis(position.y, velocity.y, velocity.y, tau);
    fleet.at(Fleet::TickVelocityX)[i] = x.velocity;
    fleet.at(Fleet::TickVelocityY)[i] = y.velocity;
    fleet.at(Fleet::DlX)[i] = x.dl;
    fleet.at(Fleet::DlY)[i] = y.dl;
    fleet.at(Fleet::CX)[i] = x.c;
    fleet.at(Fleet::CY)[i] = y.c;
    fleet.at(Fleet::CourseX)[i] = position.x;
    fleet.at(Fleet::CourseY)[i] = position.y;
    frameOf(fleet, 0, i, i + 1);
}

void stepFleet(const Fleet& fleet, std::size_t begin, std::size_t end, int framesDone, std::uint64_t frames)
{
    for (std::size_t first = begin; first < end; first += BlockShips) {
        const std::size_t last = std::min(end, first + BlockShips);
        int k = framesDone;
        for (std::uint64_t n = 0; n < frames; ++n) {
            if (k == FramesPerTick) {
                tickOf(fleet, first, last);
                k = 0;
            }
            frameOf(fleet, k, first, last);
            ++k;
        }
    }
}

} // namespace motion
