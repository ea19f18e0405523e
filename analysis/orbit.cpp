#include "analysis/orbit.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cmath>
#include <limits>
#include <numbers>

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
    return static_cast<double>(frames) * delta / 10;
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

OrbitTally::OrbitTally(const motion::ShipFigures& figures)
    : figures_(figures)
    , orbit_(std::abs(figures.baseOrbit))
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

bool OrbitTally::add(const motion::Frame& frame)
{
    const motion::Vec2 p = frame.position, v = frame.velocity;
    const double r = std::sqrt(p.x * p.x + p.y * p.y);
    const double speed = std::sqrt(v.x * v.x + v.y * v.y);
    const std::uint64_t n = frames_++;

    bool completed = false;
    if (n > 0) {
        const double turn = std::atan2(previous_.x * p.y - previous_.y * p.x, previous_.x * p.x + previous_.y * p.y);
        if (std::isfinite(turn))
            phi_ += turn;
        // At most one boundary per frame: a turn is at most pi, boundaries are 2 pi apart.
        if (std::abs(phi_) >= 2 * std::numbers::pi * static_cast<double>(lapCount_ + 1)) {
            laps_[lapCount_ % 3] = lapOf(n - lapStart_);
            ++lapCount_;
            lapStart_ = n;
            completed = true;
        }
    }
    lapR_.add(r, n == lapStart_);
    lapSpeed_.add(speed, n == lapStart_);
    if (std::isnan(r)) {
        lastNaN_ = n;
    } else {
        while (!suffixMin_.empty() && suffixMin_.back().r >= r)
            suffixMin_.pop_back();
        suffixMin_.push_back(Mark{n, r});
        while (!suffixMax_.empty() && suffixMax_.back().r <= r)
            suffixMax_.pop_back();
        suffixMax_.push_back(Mark{n, r});
    }
    if (!std::isnan(r)) {
        const double gap = std::abs(r - orbit_);
        closest_ = anyClosest_ && closest_ <= gap ? closest_ : gap;
        anyClosest_ = true;
        inside_ = inside_ || r < orbit_;
    }
    previous_ = p;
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

std::optional<std::uint64_t> OrbitTally::lastOutside(double low, double high) const
{
    std::optional<std::uint64_t> last = lastNaN_;
    const auto later = [&last](std::uint64_t frame) {
        if (!last || frame > *last)
            last = frame;
    };
    // The marks below `low` are a run at the bottom of suffixMin_; its top is the latest.
    const auto below = std::partition_point(suffixMin_.begin(), suffixMin_.end(),
                                            [low](const Mark& m) { return m.r < low; });
    if (below != suffixMin_.begin())
        later(std::prev(below)->frame);
    const auto above = std::partition_point(suffixMax_.begin(), suffixMax_.end(),
                                            [high](const Mark& m) { return m.r > high; });
    if (above != suffixMax_.begin())
        later(std::prev(above)->frame);
    return last;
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
        const auto outside = lastOutside(0.98 * out.settledLap->rMin, 1.02 * out.settledLap->rMax);
        const std::uint64_t c = outside ? *outside + 1 : 0;
        out.captureFrame = c;
        out.captureTime = modelTime(c, figures_.delta);
    }
    if (hasOrbit && anyClosest_)
        out.closestApproach = closest_;
    return out;
}

Summary analyse(const motion::ShipFigures& figures, const Horizon& horizon, Trace* trace)
{
    motion::MotionState s;
    motion::setUpShip(s, figures);
    int frameInTick = 0;
    OrbitTally tally(figures);
    if (trace)
        *trace = Trace{};

    const std::uint64_t limit = horizon.frames.value_or(horizon.cap);
    std::uint64_t lapsToGo = 0;
    bool settled = false; // with "until settled": the run has settled, extra laps are flown
    for (std::uint64_t n = 0; n < limit; ++n) {
        if (horizon.cancel && n % 4096 == 0 && horizon.cancel->load(std::memory_order_relaxed))
            break;
        const motion::Frame f = motion::computeFrame(s, frameInTick);
        const bool lapDone = tally.add(f);
        if (trace) {
            trace->frames.push_back(f);
            trace->distance.push_back(std::sqrt(f.position.x * f.position.x + f.position.y * f.position.y));
            trace->speed.push_back(std::sqrt(f.velocity.x * f.velocity.x + f.velocity.y * f.velocity.y));
        }
        if (horizon.frames || !lapDone)
            continue;
        // The frame that completes the lap is part of the run.
        if (settled) {
            if (--lapsToGo == 0)
                break;
        } else if (tally.settled()) {
            settled = true;
            lapsToGo = horizon.lapsAfterSettled;
            if (lapsToGo == 0)
                break;
        }
    }
    return tally.summary();
}

char* formatDouble(char* first, char* last, double v)
{
    if (std::isnan(v)) {
        // to_chars would print the sign bit of a NaN ("-nan"); it carries no meaning here.
        *first++ = 'n';
        *first++ = 'a';
        *first++ = 'n';
        return first;
    }
    return std::to_chars(first, last, v).ptr;
}

std::string summaryHeader()
{
    return "maxspeed,baseorbit,mass,agility,delta,frames,laps,settled,capture_time,period,r_min,r_mean,r_max,"
           "offset,closest_approach,inside,speed_min,speed_mean,speed_max";
}

std::string summaryRow(const Summary& sm)
{
    std::string row;
    char buf[32];
    const auto number = [&](double v) {
        row.append(buf, formatDouble(buf, buf + sizeof buf, v));
        row.push_back(',');
    };
    const auto maybe = [&](const std::optional<double>& v) {
        if (v)
            number(*v);
        else
            row.push_back(',');
    };
    const auto whole = [&](std::uint64_t v) {
        row.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
        row.push_back(',');
    };
    const std::optional<Lap>& lap = sm.settledLap;
    const auto lapFigure = [&](double Lap::*figure) {
        maybe(lap ? std::optional<double>((*lap).*figure) : std::nullopt);
    };
    const motion::ShipFigures& f = sm.figures;
    for (double v : {f.maxSpeed, f.baseOrbit, f.mass, f.agility, f.delta})
        number(v);
    whole(sm.frames);
    whole(sm.laps);
    whole(sm.settled ? 1 : 0);
    maybe(sm.captureTime);
    lapFigure(&Lap::period);
    lapFigure(&Lap::rMin);
    lapFigure(&Lap::rMean);
    lapFigure(&Lap::rMax);
    maybe(sm.offset);
    maybe(sm.closestApproach);
    whole(sm.inside ? 1 : 0);
    lapFigure(&Lap::speedMin);
    lapFigure(&Lap::speedMean);
    lapFigure(&Lap::speedMax);
    row.pop_back(); // the last comma
    return row;
}

} // namespace analysis
