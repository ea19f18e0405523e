// SPDX-License-Identifier: MIT
#include "analysis/orbit.h"

#include "motion/floatmode.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <limits>

namespace analysis {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

/// Whether `v` lies within 0.1 % of `ref`; false when either is not a number.
bool within(double v, double ref)
{
    return std::abs(v - ref) <= 0.001 * std::abs(ref);
}

double modelTime(std::uint64_t frames, double delta)
{
    return static_cast<double>(frames) * delta / motion::FramesPerTick;
}

int signOf(double v)
{
    return (v > 0) - (v < 0);
}

/// s + e = a + b exactly (Knuth's two-sum; exact whenever a + b does not overflow).
void twoSum(double a, double b, double& s, double& e)
{
    s = a + b;
    const double bv = s - a, av = s - bv;
    e = (a - av) + (b - bv);
}

/// hi + lo = a x b exactly, for a and b in [0.5, 1) (Dekker's two-product with Veltkamp's
/// split: nothing overflows or underflows in that range, and the build contracts no a*b+c).
void twoProduct(double a, double b, double& hi, double& lo)
{
    constexpr double Split = 134217729.0; // 2^27 + 1
    const double ca = Split * a, ah = ca - (ca - a), al = a - ah;
    const double cb = Split * b, bh = cb - (cb - b), bl = b - bh;
    hi = a * b;
    lo = ((ah * bh - hi) + ah * bl + al * bh) + al * bl;
}

/// The sign of a + b + c + d, exactly: the terms are grown into a nonoverlapping expansion
/// (Shewchuk), whose largest nonzero component has the sign of the sum.
int signOfSum(double a, double b, double c, double d)
{
    double h[4];
    int m = 0;
    for (double x : {a, b, c, d}) {
        double q = x;
        for (int i = 0; i < m; ++i) {
            double s, e;
            twoSum(q, h[i], s, e);
            h[i] = e;
            q = s;
        }
        h[m++] = q;
    }
    for (int i = m - 1; i >= 0; --i)
        if (h[i] != 0)
            return signOf(h[i]);
    return 0;
}

/// The sign of a b - c d, exactly, for finite doubles of any size: each factor is scaled
/// into [0.5, 1) (exact), so the products and their comparison neither overflow nor
/// underflow.
[[gnu::noinline]] int exactSignOfDifference(double a, double b, double c, double d)
{
    const int sp = signOf(a) * signOf(b), sq = signOf(c) * signOf(d);
    if (sp == 0 || sq == 0 || sp != sq)
        return sp != 0 ? sp : -sq;
    int ea, eb, ec, ed;
    const double ma = std::frexp(std::abs(a), &ea), mb = std::frexp(std::abs(b), &eb);
    const double mc = std::frexp(std::abs(c), &ec), md = std::frexp(std::abs(d), &ed);
    // |a b| = (ph + pl) 2^(ea + eb) and |c d| = (qh + ql) 2^(ec + ed), each mantissa product
    // in [0.25, 1).
    double ph, pl, qh, ql;
    twoProduct(ma, mb, ph, pl);
    twoProduct(mc, md, qh, ql);
    const int shift = (ec + ed) - (ea + eb);
    if (shift > 2)
        return -sp; // |c d| >= 2^(ec + ed - 2) > |a b|
    if (shift < -2)
        return sp;
    // Scaling by 2^shift, |shift| <= 2, is exact: the low parts are at least 2^-108.
    constexpr double Scale[] = {0.25, 0.5, 1, 2, 4};
    qh *= Scale[shift + 2];
    ql *= Scale[shift + 2];
    return sp * signOfSum(ph, pl, -qh, -ql);
}

/// The sign of a b - c d for finite doubles, exactly. The difference computed in double is
/// off by less than `bound` (a few units in the last place of |a b| + |c d|, plus a margin
/// for products that underflow), so outside it the computed sign is the exact one; near
/// zero, overflow or NaN go the exact way.
inline int signOfDifference(double a, double b, double c, double d)
{
    const double p = a * b, q = c * d, diff = p - q;
    const double bound = 0x1p-50 * (std::abs(p) + std::abs(q)) + 0x1p-1060;
    if (std::abs(diff) > bound) [[likely]]
        return signOf(diff);
    return exactSignOfDifference(a, b, c, d);
}

/// The sign of the cross product u x v: positive when v lies counter-clockwise of u.
int crossSign(motion::Vec2 u, motion::Vec2 v)
{
    return signOfDifference(u.x, v.y, u.y, v.x);
}

/// The sign of the dot product u . v.
int dotSign(motion::Vec2 u, motion::Vec2 v)
{
    return signOfDifference(u.x, v.x, -u.y, v.y);
}

} // namespace

void OrbitTally::Tally::add(double v, bool first)
{
    if (first) {
        *this = Tally{v, v, v, std::isnan(v)};
        return;
    }
    anyNaN = anyNaN || std::isnan(v);
    min = v < min ? v : min;
    max = v > max ? v : max;
    sum += v;
}

OrbitTally::OrbitTally(const motion::ShipFigures& figures, std::size_t marks)
    : figures_(figures)
    , orbit_(std::abs(figures.baseOrbit))
    , marks_(std::max<std::size_t>(marks, 2))
{
}

Lap OrbitTally::lapOf(std::uint64_t count) const
{
    const double n = static_cast<double>(count);
    Lap lap{lapStart_, count, modelTime(count, figures_.delta), 0, 0, 0, 0, 0, 0};
    const auto fill = [n](const Tally& t, double& min, double& mean, double& max) {
        min = t.anyNaN ? NaN : t.min;
        mean = t.anyNaN ? NaN : t.sum / n;
        max = t.anyNaN ? NaN : t.max;
    };
    fill(lapR_, lap.rMin, lap.rMean, lap.rMax);
    fill(lapSpeed_, lap.speedMin, lap.speedMean, lap.speedMax);
    return lap;
}

[[gnu::always_inline]] inline std::uint64_t OrbitTally::wind(motion::Vec2 p)
{
    if (!anyUsable_) {
        anyUsable_ = true;
        first_ = last_ = p;
        return 0;
    }
    const int ray = flipped_ ? -1 : 1;
    int side = ray * crossSign(first_, p);
    const int turn = crossSign(last_, p);
    // Phi crosses a multiple of 2 pi where the ship crosses the reference ray: turning
    // counter-clockwise from its right side onto or past it, or clockwise from it or its
    // left side to its right. A turn is less than pi, so it cannot cross the opposite ray
    // instead.
    if (turn > 0) {
        if (side_ < 0 && side >= 0)
            ++winding_;
    } else if (turn < 0) {
        if (side_ >= 0 && side < 0)
            --winding_;
    } else if (dotSign(last_, p) < 0) {
        // Straight through the centre: the ship turned by pi, Phi by nothing.
        flipped_ = !flipped_;
        side = -side;
    }
    onRay_ = side == 0 && (flipped_ ? -1 : 1) * dotSign(first_, p) > 0;
    side_ = side;
    last_ = p;
    // |Phi| / 2 pi, rounded down: Phi = 2 pi winding_ + theta with theta in [0, 2 pi).
    const std::int64_t laps = winding_ >= 0 ? winding_ : (onRay_ ? -winding_ : -winding_ - 1);
    return static_cast<std::uint64_t>(laps);
}

[[gnu::always_inline]] inline void OrbitTally::mark(std::uint64_t n, double r)
{
    const auto keep = [this, n, r](std::vector<Mark>& stack, std::optional<Mark>& dropped, auto beyond) {
        while (!stack.empty() && !beyond(stack.back().r, r))
            stack.pop_back();
        if (stack.size() == marks_) {
            const auto half = stack.begin() + static_cast<std::ptrdiff_t>(marks_ / 2);
            // The bottom is the most extreme distance of those dropped, the last the latest frame.
            const double extreme = dropped && beyond(dropped->r, stack.front().r) ? dropped->r : stack.front().r;
            dropped = Mark{std::prev(half)->frame, extreme};
            stack.erase(stack.begin(), half);
        }
        stack.push_back(Mark{n, r});
    };
    keep(suffixMin_, droppedMin_, [](double a, double b) { return a < b; });
    keep(suffixMax_, droppedMax_, [](double a, double b) { return a > b; });
}

bool OrbitTally::add(const motion::Frame& frame)
{
    const motion::Vec2 p = frame.position, v = frame.velocity;
    return add(frame, std::sqrt(p.x * p.x + p.y * p.y), std::sqrt(v.x * v.x + v.y * v.y));
}

bool OrbitTally::add(const motion::Frame& frame, double r, double speed)
{
    const motion::Vec2 p = frame.position;
    const std::uint64_t n = frames_++;

    bool completed = false;
    const bool usable = std::isfinite(p.x) && std::isfinite(p.y) && (p.x != 0 || p.y != 0);
    // At most one boundary per frame: a turn is less than pi, boundaries are 2 pi apart.
    if (usable && wind(p) > lapCount_) {
        laps_[lapCount_ % 3] = lapOf(n - lapStart_);
        ++lapCount_;
        lapStart_ = n;
        completed = true;
    }
    lapR_.add(r, n == lapStart_);
    lapSpeed_.add(speed, n == lapStart_);
    if (std::isnan(r)) {
        lastNaN_ = n;
    } else {
        mark(n, r);
        const double gap = std::abs(r - orbit_);
        closest_ = anyClosest_ && closest_ <= gap ? closest_ : gap;
        anyClosest_ = true;
        inside_ = inside_ || r < orbit_;
    }
    return completed;
}

bool OrbitTally::settled() const
{
    if (lapCount_ < 3)
        return false;
    const Lap& last = laps_[(lapCount_ - 1) % 3];
    for (const Lap& lap : laps_)
        if (!within(lap.rMin, last.rMin) || !within(lap.rMax, last.rMax))
            return false;
    return true;
}

void OrbitTally::band(double& low, double& high) const
{
    const Lap& last = laps_[(lapCount_ - 1) % 3];
    low = 0.98 * last.rMin;
    high = 1.02 * last.rMax;
}

OrbitTally::Outside OrbitTally::lastOutside(double low, double high) const
{
    Outside out{lastNaN_, 0};
    const auto later = [&out](std::uint64_t frame) {
        if (!out.last || frame > *out.last)
            out.last = frame;
    };
    // The marks beyond a bound are a run at the bottom of their stack; its top is the
    // latest. When none is kept, one may have been dropped: the dropped frames' extreme says
    // whether, and a second pass over them which.
    const auto search = [&](const std::vector<Mark>& stack, const std::optional<Mark>& dropped, auto beyond) {
        const auto end = std::partition_point(stack.begin(), stack.end(), [&](const Mark& m) { return beyond(m.r); });
        if (end != stack.begin())
            later(std::prev(end)->frame);
        else if (dropped && beyond(dropped->r))
            out.unknownBefore = std::max(out.unknownBefore, dropped->frame + 1);
    };
    search(suffixMin_, droppedMin_, [low](double r) { return r < low; });
    search(suffixMax_, droppedMax_, [high](double r) { return r > high; });
    // A frame known to lie outside later than all the dropped ones decides it.
    if (out.last && *out.last + 1 >= out.unknownBefore)
        out.unknownBefore = 0;
    return out;
}

std::uint64_t OrbitTally::framesToReplay() const
{
    if (!settled())
        return 0;
    double low, high;
    band(low, high);
    const std::uint64_t needed = lastOutside(low, high).unknownBefore;
    return replayed_ >= needed ? 0 : needed;
}

void OrbitTally::replay(const motion::Frame& frame)
{
    const std::uint64_t n = replayed_++;
    if (!settled())
        return;
    double low, high;
    band(low, high);
    const motion::Vec2 p = frame.position;
    const double r = std::sqrt(p.x * p.x + p.y * p.y);
    if (!(r >= low && r <= high))
        replayOutside_ = n;
}

std::size_t OrbitTally::marksKept() const
{
    return suffixMin_.size() + suffixMax_.size();
}

Summary OrbitTally::summary() const
{
    Summary out;
    out.figures = figures_;
    out.frames = frames_;
    out.laps = lapCount_;
    out.inside = inside_;
    // Offset and closest approach are measured against the circle; without one (BaseOrbit
    // 0, or not a finite number) they are undefined.
    const bool hasOrbit = orbit_ != 0 && std::isfinite(orbit_);
    if (lapCount_ > 0) {
        out.settledLap = laps_[(lapCount_ - 1) % 3];
        if (hasOrbit)
            out.offset = (out.settledLap->rMean - orbit_) / orbit_;
    }
    out.settled = settled();
    if (out.settled) {
        double low, high;
        band(low, high);
        Outside outside = lastOutside(low, high);
        if (replayed_ >= outside.unknownBefore) {
            if (replayOutside_ && (!outside.last || *replayOutside_ > *outside.last))
                outside.last = replayOutside_;
            const std::uint64_t c = outside.last ? *outside.last + 1 : 0;
            out.captureFrame = c;
            out.captureTime = modelTime(c, figures_.delta);
        }
    }
    if (hasOrbit && anyClosest_)
        out.closestApproach = closest_;
    return out;
}

Summary analyse(const motion::ShipFigures& figures, const Horizon& horizon, Trace* trace, Watch* watch)
{
    const motion::DefaultFloatMode mode; // the same bits whatever mode the caller left on
    motion::MotionState s;
    motion::setUpShip(s, figures);
    int frameInTick = 0;
    OrbitTally tally(figures);
    if (trace)
        *trace = Trace{};
    const bool watched = watch && watch->frame;
    if (watch)
        watch->settled.reset();
    // The tally as it stood where the run settled, while the run goes on for more laps.
    std::optional<OrbitTally> atSettled;

    const std::uint64_t limit = horizon.frames.value_or(horizon.cap);
    std::uint64_t lapsToGo = 0;
    bool settled = false; // with "until settled": the run has settled, extra laps are flown
    // Frames are computed a block at a time and the block's distances and speeds worked out
    // in one loop the compiler vectorises (the same correctly rounded operations, two at a
    // time), so the tally does not wait on each square root. Frames computed past the end of
    // the run are dropped. The block divides 4096, so cancel is looked at before the same
    // frames as one frame at a time.
    constexpr std::size_t Block = 64;
    motion::Frame block[Block];
    double x[Block]{}, y[Block]{}, vx[Block]{}, vy[Block]{}, r[Block], speed[Block];
    bool ended = false;
    for (std::uint64_t first = 0; first < limit && !ended; first += Block) {
        if (horizon.cancel && first % 4096 == 0 && horizon.cancel->load(std::memory_order_relaxed))
            break;
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(Block, limit - first));
        for (std::size_t i = 0; i < count; ++i) {
            block[i] = motion::computeFrame(s, frameInTick);
            x[i] = block[i].position.x;
            y[i] = block[i].position.y;
            vx[i] = block[i].velocity.x;
            vy[i] = block[i].velocity.y;
        }
        // The whole block, past `count` too: a loop of fixed length over plain arrays is one
        // the compiler vectorises.
        for (std::size_t i = 0; i < Block; ++i) {
            r[i] = std::sqrt(x[i] * x[i] + y[i] * y[i]);
            speed[i] = std::sqrt(vx[i] * vx[i] + vy[i] * vy[i]);
        }
        std::size_t taken = count; // frames of the block that are part of the run
        for (std::size_t i = 0; i < count; ++i) {
            const motion::Frame& f = block[i];
            const bool lapDone = tally.add(f, r[i], speed[i]);
            if (trace) {
                trace->frames.push_back(f);
                trace->distance.push_back(r[i]);
                trace->speed.push_back(speed[i]);
            }
            if (horizon.frames || !lapDone)
                continue;
            // The frame that completes the lap is part of the run.
            if (settled) {
                if (--lapsToGo == 0) {
                    ended = true;
                    taken = i + 1;
                    break;
                }
            } else if (tally.settled()) {
                settled = true;
                lapsToGo = horizon.lapsAfterSettled;
                if (lapsToGo == 0) {
                    ended = true;
                    taken = i + 1;
                    break;
                }
                if (watch)
                    atSettled = tally;
            }
        }
        // Told after the block's tally, so that the tally's loop calls nothing it cannot see.
        if (watched)
            for (std::size_t i = 0; i < taken; ++i)
                watch->frame(block[i], r[i], speed[i]);
    }
    // The capture frame may need the frames again: from the trace when there is one, else
    // by running the ship once more. One pass serves both tallies.
    // Each tally takes only the frames it asked for: the one where the run settled holds
    // fewer frames, and a later frame is not one of its own.
    const std::uint64_t againEnd = tally.framesToReplay();
    const std::uint64_t againSettled = atSettled ? atSettled->framesToReplay() : 0;
    const std::uint64_t again = std::max(againEnd, againSettled);
    std::uint64_t replayed = 0;
    const auto replay = [&](const motion::Frame& f) {
        if (replayed < againEnd)
            tally.replay(f);
        if (replayed < againSettled)
            atSettled->replay(f);
        ++replayed;
    };
    if (trace) {
        for (std::uint64_t n = 0; n < again; ++n)
            replay(trace->frames[n]);
    } else if (again > 0) {
        motion::setUpShip(s, figures);
        frameInTick = 0;
        for (std::uint64_t n = 0; n < again; ++n) {
            if (horizon.cancel && n % 4096 == 0 && horizon.cancel->load(std::memory_order_relaxed))
                break;
            replay(motion::computeFrame(s, frameInTick));
        }
    }
    Summary out = tally.summary();
    if (watch && settled)
        watch->settled = atSettled ? atSettled->summary() : out;
    return out;
}

} // namespace analysis
