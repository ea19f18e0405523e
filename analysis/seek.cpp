// SPDX-License-Identifier: MIT
#include "analysis/seek.h"

#include "analysis/csv.h"
#include "analysis/logaxis.h"
#include "analysis/shortestdecimal.h"
#include "motion/floatmode.h"
#include "platform/parallelfor.h"

#include <boost/math/tools/roots.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>
#include <limits>
#include <new>

namespace analysis {

namespace {

constexpr const char* outcomeNames[] = {"capture_time", "period",           "r_min",     "r_mean",     "r_max",
                                        "offset",       "closest_approach", "speed_min", "speed_mean", "speed_max"};

bool cancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

/// The double halfway between a and b in the order of the doubles (a != b, not neighbours):
/// strictly between them.
double between(double a, double b)
{
    // Doubles map to integers in the same order: non-negative ones by their bits, negative
    // ones by their bits' negation.
    const auto key = [](double x) {
        const auto bits = std::bit_cast<std::int64_t>(x);
        return bits >= 0 ? bits : std::numeric_limits<std::int64_t>::min() - bits;
    };
    const auto value = [](std::int64_t k) {
        return std::bit_cast<double>(k >= 0 ? k : std::numeric_limits<std::int64_t>::min() - k);
    };
    const std::int64_t ka = key(a), kb = key(b);
    // Halved separately, so the sum cannot overflow; +0 and -0 share key 0.
    return value(ka / 2 + kb / 2 + (ka % 2 + kb % 2) / 2);
}

/// Thrown out of the root finder to leave a bracket.
struct Undefined {};
struct Cancelled {};

/// Whether a and b lie on both sides of t or one equals it.
bool straddles(double a, double b, double t)
{
    return (a <= t && t <= b) || (b <= t && t <= a);
}

/// A bracket's answer: [lo, hi] with defined outcomes strictly on both sides of the target.
std::optional<Crossing> refine(const OutcomeFunction& outcome, double lo, double hi, double fLo, double fHi,
                               double target, std::uint64_t& evaluations, std::uint64_t& split,
                               const std::atomic<bool>* cancel)
{
    const auto hit = [](double x, double fx) { return Crossing{AnswerKind::Root, x, fx, x, fx}; };
    // The finder works on outcome - target, whose sign is exact: a difference of doubles is
    // 0 only when they are equal.
    double a = lo, b = hi, fa = fLo, fb = fHi;
    const auto f = [&](double x) {
        if (cancelled(cancel))
            throw Cancelled{};
        ++evaluations;
        const std::optional<double> y = outcome(x);
        if (!y || std::isnan(*y))
            throw Undefined{};
        // The finder keeps the bracket's ends to itself; these are the ones last seen on
        // each side, which is where it stops.
        if (*y == target)
            a = b = x, fa = fb = *y;
        else if ((*y < target) == (fLo < target))
            a = x, fa = *y;
        else
            b = x, fb = *y;
        return *y - target;
    };
    const auto neighbours = [](double x, double y) { return x == y || std::nextafter(x, y) == y; };
    // TOMS 748 converges in a few tens of steps where it works; where it stalls, its steps
    // each cost a summary, and the bisection below finishes in at most 64.
    std::uintmax_t iterations = 200;
    try {
        const auto [ra, rb] =
            boost::math::tools::toms748_solve(f, lo, hi, fLo - target, fHi - target, neighbours, iterations);
        if (ra != a || rb != b) {
            const std::optional<double> ya = outcome(ra), yb = outcome(rb);
            if (!ya || !yb || std::isnan(*ya) || std::isnan(*yb))
                throw Undefined{};
            a = ra, b = rb, fa = *ya, fb = *yb;
        }
    } catch (const Undefined&) {
        ++split;
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        throw; // not the finder's: the caller says what ran out
    } catch (const std::exception&) {
        // The finder's own errors (infinite outcomes leave it nothing to interpolate): the
        // bracket it kept is still good, and bisection below finishes it.
    }
    // TOMS 748 may stop a few doubles short (Boost 1.74 stalls two apart on brackets with
    // negative ends); halving the bracket's doubles finishes it. Halving by value could
    // take over a thousand steps near zero, so the doubles are halved as ordered integers:
    // at most 64 steps.
    try {
        while (a != b && !neighbours(a, b)) {
            const double m = between(a, b);
            f(m);
        }
    } catch (const Undefined&) {
        ++split;
        return std::nullopt;
    }
    if (a == b)
        return hit(a, fa);
    Crossing c;
    const bool lower = std::abs(fa - target) <= std::abs(fb - target);
    c.value = lower ? a : b;
    c.outcome = lower ? fa : fb;
    c.other = lower ? b : a;
    c.otherOutcome = lower ? fb : fa;
    c.kind = std::abs(fb - fa) > StepShare * std::abs(fHi - fLo) ? AnswerKind::Step : AnswerKind::Root;
    return c;
}

std::string text(double v)
{
    char buf[32];
    return std::string(buf, formatDouble(buf, buf + sizeof buf, v));
}

} // namespace

std::optional<Figure> figureNamed(std::string_view name)
{
    for (int k = 0; k < motion::FigureCount; ++k)
        if (name == motion::infoOf(static_cast<Figure>(k)).key)
            return static_cast<Figure>(k);
    return std::nullopt;
}

std::optional<Outcome> outcomeNamed(std::string_view name)
{
    for (std::size_t k = 0; k < std::size(outcomeNames); ++k)
        if (name == outcomeNames[k])
            return static_cast<Outcome>(k);
    return std::nullopt;
}

const char* nameOf(Figure figure)
{
    return motion::infoOf(figure).key.data(); // a literal's, so it ends in a NUL
}

const char* nameOf(Outcome outcome)
{
    return outcomeNames[static_cast<std::size_t>(outcome)];
}

motion::ShipFigures withFigure(motion::ShipFigures f, Figure figure, double value)
{
    f.*motion::memberOf(figure) = value;
    return f;
}

double figureOf(const motion::ShipFigures& f, Figure figure)
{
    return f.*motion::memberOf(figure);
}

std::optional<double> outcomeOf(const Summary& s, Outcome outcome)
{
    const auto lap = [&](double Lap::*figure) -> std::optional<double> {
        if (!s.settledLap)
            return std::nullopt;
        return (*s.settledLap).*figure;
    };
    std::optional<double> v;
    switch (outcome) {
    case Outcome::CaptureTime: v = s.captureTime; break;
    case Outcome::Period: v = lap(&Lap::period); break;
    case Outcome::RMin: v = lap(&Lap::rMin); break;
    case Outcome::RMean: v = lap(&Lap::rMean); break;
    case Outcome::RMax: v = lap(&Lap::rMax); break;
    case Outcome::Offset: v = s.offset; break;
    case Outcome::ClosestApproach: v = s.closestApproach; break;
    case Outcome::SpeedMin: v = lap(&Lap::speedMin); break;
    case Outcome::SpeedMean: v = lap(&Lap::speedMean); break;
    case Outcome::SpeedMax: v = lap(&Lap::speedMax); break;
    }
    if (v && !std::isfinite(*v))
        return std::nullopt; // an empty column, as summaryRow prints it
    return v;
}

std::string seekRangeError(double start, double stop, std::uint64_t samples)
{
    if (!std::isfinite(start) || !std::isfinite(stop))
        return "is not a range of finite numbers";
    if (!(start < stop))
        return start == stop ? "is an empty range" : "is a reversed range";
    if (!std::isfinite(stop - start))
        return "is too wide a range";
    if (samples < 2 || samples > MaxSeekSamples)
        return "needs from 2 to 1000000 samples";
    return {};
}

double sampleAt(double start, double stop, std::uint64_t i, std::uint64_t samples)
{
    if (i + 1 >= samples)
        return stop;
    return start + static_cast<double>(i) * ((stop - start) / static_cast<double>(samples - 1));
}

std::vector<double> seekSamples(double start, double stop, std::uint64_t samples)
{
    const motion::DefaultFloatMode mode;
    std::vector<double> xs;
    const double least = start > 0 ? start : stop < 0 ? -stop : 1;
    const double greatest = std::max(std::abs(start), std::abs(stop));
    if (!(greatest > least * WideRatio)) {
        // Values closer than the step's precision coincide; each is sampled once.
        xs.reserve(samples);
        for (std::uint64_t i = 0; i < samples; ++i) {
            const double x = sampleAt(start, stop, i, samples);
            if (xs.empty() || x > xs.back())
                xs.push_back(x);
        }
        return xs;
    }
    // Each sign's magnitudes [lo, hi], by a constant ratio; its decades are counted from
    // the binary exponents (log10 2 = 0.30103), exact and the same everywhere.
    struct Part {
        double lo, hi;
        double decades = 0;
    };
    const auto partOf = [](double a, double b) { // magnitudes a <= b, a 0 where the range reaches zero
        Part p{a > 0 ? a : std::min(WideFloor, b), b};
        p.decades = static_cast<double>(std::ilogb(p.hi) - std::ilogb(p.lo) + 1) * 0.30103;
        return p;
    };
    std::optional<Part> negative, positive;
    if (start < 0)
        negative = partOf(std::max(0.0, -stop), -start);
    if (stop > 0)
        positive = partOf(std::max(0.0, start), stop);
    const double decades = (negative ? negative->decades : 0) + (positive ? positive->decades : 0);
    const double perDecade = std::max(1.0, static_cast<double>(samples) / decades);
    const auto valuesOf = [perDecade](const Part& p) {
        if (p.lo == p.hi)
            return std::vector<double>{p.lo};
        return logAxisValues(p.lo, p.hi, static_cast<std::size_t>(std::ceil(p.decades * perDecade)) + 1);
    };
    if (negative) {
        const std::vector<double> v = valuesOf(*negative);
        for (auto it = v.rbegin(); it != v.rend(); ++it)
            xs.push_back(-*it);
    }
    if (start <= 0 && stop >= 0)
        xs.push_back(0);
    if (positive)
        for (const double x : valuesOf(*positive))
            xs.push_back(x);
    return xs;
}

CrossingSearch findCrossings(const OutcomeFunction& outcome, double start, double stop, std::uint64_t samples,
                             double target, unsigned jobs, const std::atomic<bool>* cancel)
{
    // The samples, the midpoints and the outcome round as the default mode does, on this
    // thread and on each worker (a thread's mode is its own).
    const motion::DefaultFloatMode mode;
    CrossingSearch out;
    const std::vector<double> xs = seekSamples(start, stop, samples);
    std::vector<std::optional<double>> ys(xs.size());
    platform::parallelFor(xs.size(), jobs, [&](std::uint64_t i) {
        const motion::DefaultFloatMode workerMode;
        if (!cancelled(cancel))
            if (const std::optional<double> y = outcome(xs[i]); y && !std::isnan(*y))
                ys[i] = y;
    });
    out.evaluations = xs.size();
    if (cancelled(cancel)) {
        out.cancelled = true;
        return out;
    }

    for (std::size_t i = 0; i < xs.size(); ++i)
        if (ys[i] && (!out.nearestOutcome || std::abs(*ys[i] - target) < std::abs(*out.nearestOutcome - target)))
            out.nearestValue = xs[i], out.nearestOutcome = ys[i];

    // Answers in order: each sample equal to the target is one, and each pair of samples
    // strictly on both sides of it brackets one.
    struct Item {
        std::size_t i;
        bool bracket;
    };
    std::vector<Item> items;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (ys[i] && *ys[i] == target)
            items.push_back({i, false});
        else if (i + 1 < xs.size() && ys[i] && ys[i + 1] && *ys[i + 1] != target &&
                 straddles(*ys[i], *ys[i + 1], target))
            items.push_back({i, true});
    }

    std::vector<std::optional<Crossing>> found(items.size());
    std::vector<std::uint64_t> evaluations(items.size()), split(items.size());
    std::atomic<bool> stopped{false};
    platform::parallelFor(items.size(), jobs, [&](std::uint64_t k) {
        const motion::DefaultFloatMode workerMode;
        const std::size_t i = items[k].i;
        if (!items[k].bracket) {
            found[k] = Crossing{AnswerKind::Root, xs[i], *ys[i], xs[i], *ys[i]};
            return;
        }
        try {
            found[k] = refine(outcome, xs[i], xs[i + 1], *ys[i], *ys[i + 1], target, evaluations[k], split[k], cancel);
        } catch (const Cancelled&) {
            stopped.store(true, std::memory_order_relaxed);
        }
    });
    if (stopped.load() || cancelled(cancel)) {
        out.cancelled = true;
        return out;
    }
    for (std::size_t k = 0; k < items.size(); ++k) {
        out.evaluations += evaluations[k];
        out.split += split[k];
        if (found[k])
            out.crossings.push_back(*found[k]);
    }
    return out;
}

double shortestAnswer(const OutcomeFunction& outcome, const Crossing& c)
{
    const motion::DefaultFloatMode mode;
    if (c.kind == AnswerKind::Root && c.value != c.other)
        return shortestIn(std::min(c.value, c.other), std::max(c.value, c.other), c.value);
    // Frames make the outcome constant over runs of values. The run around c.value, found
    // by steps doubling out from one double up to ShortestReach of the value (not across a
    // step's jump), is the bracket; its shortest value is checked once more.
    const auto same = [&](double x) {
        const std::optional<double> y = outcome(x);
        return y && *y == c.outcome;
    };
    const double reach = std::abs(c.value) * ShortestReach;
    double lo = c.value, hi = c.value;
    for (const bool up : {false, true}) {
        const double first = std::abs(std::nextafter(c.value, up ? HUGE_VAL : -HUGE_VAL) - c.value);
        for (double d = first; d <= reach; d *= 2) {
            const double x = up ? c.value + d : c.value - d;
            if ((c.value != c.other && (up ? x >= c.other && c.other > c.value : x <= c.other && c.other < c.value)) ||
                !same(x))
                break;
            (up ? hi : lo) = x;
        }
    }
    const double x = shortestIn(lo, hi, c.value);
    return x == c.value || same(x) ? x : c.value;
}

SeekResult seek(const SeekRequest& r)
{
    const auto outcome = [&](double x) { return outcomeOf(analyse(withFigure(r.figures, r.figure, x), r.horizon), r.outcome); };
    SeekResult result;
    result.search = findCrossings(outcome, r.start, r.stop, r.samples, r.target, r.jobs, r.horizon.cancel);
    if (result.search.cancelled)
        return result;
    for (const Crossing& c : result.search.crossings)
        result.answers.push_back({c, analyse(withFigure(r.figures, r.figure, c.value), r.horizon),
                                  r.shortest ? shortestAnswer(outcome, c) : c.value});
    return result;
}

std::string noAnswerMessage(const SeekRequest& r, const CrossingSearch& search)
{
    std::string m = std::string("no ") + nameOf(r.figure) + " in [" + text(r.start) + ", " + text(r.stop) +
                    "] gives " + nameOf(r.outcome) + " = " + text(r.target) + "; ";
    if (search.nearestOutcome)
        m += std::string("nearest ") + nameOf(r.outcome) + " " + text(*search.nearestOutcome) + " at " +
             nameOf(r.figure) + " " + text(*search.nearestValue);
    else
        m += std::string(nameOf(r.outcome)) + " is undefined at every sample";
    if (search.split)
        m += "; " + std::to_string(search.split) + " bracket(s) held values where it is undefined";
    return m;
}

std::string seekHeader()
{
    return "kind," + summaryHeader();
}

std::string seekRow(const SeekAnswer& answer)
{
    return (answer.crossing.kind == AnswerKind::Step ? "step," : "root,") + summaryRow(answer.summary);
}

} // namespace analysis
