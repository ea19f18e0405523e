// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/orbit.h"
#include "motion/integrator.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace analysis {

/// A figure goal seek and the map vary: one of the motion model's, in the order of the
/// summary's columns.
using Figure = motion::Figure;

/// A numeric summary column goal seek aims at.
enum class Outcome { CaptureTime, Period, RMin, RMean, RMax, Offset, ClosestApproach, SpeedMin, SpeedMean, SpeedMax };

/// The figure called `name` as in the summary's header ("agility"), or none.
std::optional<Figure> figureNamed(std::string_view name);
/// The outcome called `name` as in the summary's header ("capture_time"), or none.
std::optional<Outcome> outcomeNamed(std::string_view name);
/// The header's name of a figure or an outcome.
const char* nameOf(Figure figure);
const char* nameOf(Outcome outcome);

/// `figures` with `figure` set to `value`.
motion::ShipFigures withFigure(motion::ShipFigures figures, Figure figure, double value);
/// The value of `figure` in `figures`.
double figureOf(const motion::ShipFigures& figures, Figure figure);
/// The outcome's value in `summary`: none where its column is empty (undefined, NaN or infinite).
std::optional<double> outcomeOf(const Summary& summary, Outcome outcome);

/// Most samples a seek takes.
constexpr std::uint64_t MaxSeekSamples = 1'000'000;

/// What is wrong with sampling [start, stop] at `samples` points, or empty when nothing is.
std::string seekRangeError(double start, double stop, std::uint64_t samples);

/// Sample i of `samples` in [start, stop]: start + i x step with step = (stop - start) /
/// (samples - 1), and stop itself for the last.
double sampleAt(double start, double stop, std::uint64_t i, std::uint64_t samples);

/// A range spans many decades when its largest magnitude is more than WideRatio times its
/// least: its nearer end to zero, or 1 for a range that reaches or holds zero. Sampled
/// evenly, all but its last decades would fall between two samples.
constexpr double WideRatio = 0x1p20;
/// Where a wide range that reaches zero stops sampling by decades: the interval from zero
/// to it is bracketed by zero and it.
constexpr double WideFloor = 1 / WideRatio;

/// The values a seek samples over [start, stop] (seekRangeError empty), ascending and
/// distinct. An ordinary range: sampleAt() for i < samples, values too close to differ
/// taken once. A wide one (WideRatio): each sign's part by a constant ratio (as
/// logAxisValues, the same bits everywhere) from its least magnitude (WideFloor where it
/// reaches zero) to its greatest, at least one value a decade, `samples` in all where that
/// gives more, and zero itself where the range holds it: at most `samples` plus about 640
/// a sign.
std::vector<double> seekSamples(double start, double stop, std::uint64_t samples);

/// How the outcome meets the target at an answer.
///
/// Every outcome comes from whole frames, so even where it is continuous at the scale of
/// the samples it moves by tiny jumps (a lap gaining a frame) at the scale of one double.
/// An answer is therefore a `Step` when the outcome changes between the two neighbouring
/// doubles by more than StepShare of its change across the pair of samples that
/// bracketed it, and a `Root` otherwise or where the outcome equals the target. Capture
/// time and period count whole frames, so they meet a target between frames as steps.
enum class AnswerKind { Root, Step };

/// The share of a bracket's change above which a jump between neighbouring doubles is a step.
constexpr double StepShare = 0.01;

/// One value of the figure at which the outcome meets the target.
struct Crossing {
    AnswerKind kind = AnswerKind::Root;
    double value = 0;        ///< the figure's value whose outcome is nearer the target (the lower on a tie)
    double outcome = 0;      ///< the outcome there
    double other = 0;        ///< the neighbouring double on the other side of the target (== value on a hit)
    double otherOutcome = 0; ///< the outcome there
};

/// What a search for crossings found.
struct CrossingSearch {
    std::vector<Crossing> crossings; ///< in order of the figure
    /// The sample whose defined outcome came nearest the target (the first on a tie), none
    /// when no sample had one.
    std::optional<double> nearestValue, nearestOutcome;
    /// Brackets dropped because refining met a value with an undefined outcome (that splits
    /// them as an undefined sample would) or the root finder gave up.
    std::uint64_t split = 0;
    std::uint64_t evaluations = 0; ///< calls of the outcome function
    bool cancelled = false;        ///< `cancel` became true; the rest is incomplete
};

/// The outcome at a value of the figure, none (or NaN) where it is undefined. Called from
/// several threads at once.
using OutcomeFunction = std::function<std::optional<double>(double)>;

/// Finds every crossing of `target` by `outcome` over [start, stop] (seekRangeError must be
/// empty): samples it at seekSamples() on `jobs` threads. Every sample whose outcome
/// equals the target is an answer, and every pair of neighbouring samples whose outcomes
/// are defined and lie strictly on both sides of the target brackets one, refined with
/// TOMS 748 until it is two neighbouring doubles or the outcome equals the target.
CrossingSearch findCrossings(const OutcomeFunction& outcome, double start, double stop, std::uint64_t samples,
                             double target, unsigned jobs = 1, const std::atomic<bool>* cancel = nullptr);

/// A goal seek: which values of `figure` in [start, stop] make `outcome` equal `target`.
struct SeekRequest {
    motion::ShipFigures figures;       ///< the other figures
    Figure figure = Figure::Agility;   ///< the figure varied
    double start = 0, stop = 0;        ///< its range, start < stop
    std::uint64_t samples = 64;        ///< points sampled, 2 .. MaxSeekSamples
    Outcome outcome = Outcome::Offset; ///< the settled figure aimed at
    double target = 0;                 ///< its wanted value
    Horizon horizon;                   ///< each summary's run (its cancel flag cancels the seek)
    unsigned jobs = 1;                 ///< threads for the samples and the brackets
    bool shortest = false;             ///< also find each answer's SeekAnswer::shortest
};

/// An answer with the summary at its value.
struct SeekAnswer {
    Crossing crossing;
    Summary summary; ///< at crossing.value
    /// With SeekRequest::shortest, the value with the shortest text that is as good an
    /// answer (shortestAnswer), else crossing.value.
    double shortest = 0;
};

/// How far from an answer's value shortestAnswer looks, as a share of the value.
constexpr double ShortestReach = 0x1p-10;

/// The value with the shortest text that meets the target as well as the answer `c` does,
/// for a field. A root between two neighbouring doubles: the shorter text between them
/// (shortestIn). A root met exactly, or a step: the shortest value within ShortestReach of
/// c.value whose outcome equals c.outcome exactly, as at every value tried between (by
/// doubling distances; not across a step's jump), else c.value. At most about 90 calls of
/// `outcome`.
double shortestAnswer(const OutcomeFunction& outcome, const Crossing& c);

/// The answers of a goal seek and, for the message when there is none, the nearest sample.
struct SeekResult {
    std::vector<SeekAnswer> answers;
    CrossingSearch search;
};

/// Runs a goal seek; each outcome is that of analyse() with the request's horizon.
/// Deterministic for any number of jobs.
SeekResult seek(const SeekRequest& request);

/// The one-line message for a seek without answers, without the line end.
std::string noAnswerMessage(const SeekRequest& request, const CrossingSearch& search);

/// The header of seek rows: "kind," and the summary's header.
std::string seekHeader();
/// One answer's row: its kind, then summaryRow() of its summary.
std::string seekRow(const SeekAnswer& answer);

} // namespace analysis
