#include "motion/fleet.h"

#include "motion/framearithmetic.h"
#include "motion/integrator.h"

#include <algorithm>

namespace motion {

namespace {

/// Ships per block that a call steps through all its frames before the next block: the
/// block's arrays stay in the core's cache across the frames.
constexpr std::size_t BlockShips = 256;

/// The position and velocity at frame k of the tick, for ships [begin, end).
void frameOf(const Fleet& fleet, int k, std::size_t begin, std::size_t end)
{
    double* __restrict px = fleet.at(Fleet::PositionX);
    double* __restrict py = fleet.at(Fleet::PositionY);
    double* __restrict vx = fleet.at(Fleet::VelocityX);
    double* __restrict vy = fleet.at(Fleet::VelocityY);
    const double* __restrict gain = fleet.at(Fleet::Gain0 + k);
    const double* __restrict time = fleet.at(Fleet::Time0 + k);
    const double* __restrict keep = fleet.at(Fleet::Keep0 + k);
    const double* __restrict tvx = fleet.at(Fleet::TickVelocityX);
    const double* __restrict tvy = fleet.at(Fleet::TickVelocityY);
    const double* __restrict dlx = fleet.at(Fleet::DlX);
    const double* __restrict dly = fleet.at(Fleet::DlY);
    const double* __restrict cx = fleet.at(Fleet::CX);
    const double* __restrict cy = fleet.at(Fleet::CY);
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

/// The tick for ships [begin, end): nextTick element-wise (steering has no branch, so the
/// compiler may run the loop over several ships per instruction).
void tickOf(const Fleet& fleet, std::size_t begin, std::size_t end)
{
    const double* __restrict tau = fleet.at(Fleet::Tau);
    const double* __restrict delta = fleet.at(Fleet::Delta);
    const double* __restrict tick = fleet.at(Fleet::TickFactor);
    const double* __restrict orbit = fleet.at(Fleet::BaseOrbit);
    const double* __restrict speed = fleet.at(Fleet::MaxSpeed);
    double* __restrict vx = fleet.at(Fleet::TickVelocityX);
    double* __restrict vy = fleet.at(Fleet::TickVelocityY);
    double* __restrict dlx = fleet.at(Fleet::DlX);
    double* __restrict dly = fleet.at(Fleet::DlY);
    double* __restrict cx = fleet.at(Fleet::CX);
    double* __restrict cy = fleet.at(Fleet::CY);
    double* __restrict coursex = fleet.at(Fleet::CourseX);
    double* __restrict coursey = fleet.at(Fleet::CourseY);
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
