// SPDX-License-Identifier: MIT
#pragma once

#include "motion/integrator.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace analysis {

/// The figures of one complete lap about the centre.
///
/// A lap runs from the first frame at which the accumulated angle reaches a multiple of
/// 2 pi to the frame before the next one. A lap with a frame whose distance (or speed) is
/// not a number has NaN for the distance (or speed) figures.
struct Lap {
    std::uint64_t firstFrame = 0; ///< number of the lap's first frame
    std::uint64_t frames = 0;     ///< frames in the lap
    double period = 0;            ///< frames x Delta / FramesPerTick, seconds of model time
    double rMin = 0;              ///< least distance from the centre, length units
    double rMean = 0;             ///< sum of the distances in frame order / frames
    double rMax = 0;              ///< greatest distance from the centre
    double speedMin = 0;          ///< least speed, length units per second
    double speedMean = 0;         ///< sum of the speeds in frame order / frames
    double speedMax = 0;          ///< greatest speed
};

/// What a run settles into. Undefined figures are empty, never made up.
struct Summary {
    motion::ShipFigures figures;               ///< the ship that was run
    std::uint64_t frames = 0;                  ///< frames computed, N
    std::uint64_t laps = 0;                    ///< complete laps
    bool settled = false;                      ///< >= 3 laps, the last three alike within 0.1 %
    std::optional<Lap> settledLap;             ///< the last complete lap
    std::optional<std::uint64_t> captureFrame; ///< from here on the ship stays in the band
    std::optional<double> captureTime;         ///< captureFrame x Delta / FramesPerTick, seconds
    std::optional<double> offset;              ///< (settled lap's rMean - |R|) / |R|
    std::optional<double> closestApproach;     ///< least |r - |R|| over the frames
    bool inside = false;                       ///< some frame came inside the circle
};

/// How many frames a run is analysed for.
struct Horizon {
    /// Frames to compute; none means "until settled": up to and including the frame that
    /// completes the first lap at which the run is settled, or `cap` frames.
    std::optional<std::uint64_t> frames;
    /// Most frames an "until settled" run computes.
    std::uint64_t cap = 1'000'000;
    /// With "until settled": complete laps to go on for after the run has settled (the
    /// analysis window shows a little of the settled orbit).
    unsigned lapsAfterSettled = 0;
    /// When given, the run ends early once this becomes true (another thread may set it);
    /// it is looked at every few thousand frames.
    const std::atomic<bool>* cancel = nullptr;
};

/// The frames of a run, kept for plotting and export when asked for.
struct Trace {
    std::vector<motion::Frame> frames; ///< frame n at index n, as the worker publishes it
    std::vector<double> distance;      ///< sqrt(x*x + y*y) of each frame
    std::vector<double> speed;         ///< sqrt(vx*vx + vy*vy) of each frame
};

/// Summarises a run frame by frame.
///
/// Frame n's distance is sqrt(x*x + y*y) and its speed sqrt(vx*vx + vy*vy). A frame is
/// usable when both coordinates are finite and it is not the centre. The turn of a usable
/// frame is the exact signed angle, in (-pi, pi), from the last usable frame before it to
/// it, as real numbers from the frames' coordinates; 0 when the two lie on opposite rays
/// (the ship passed straight through the centre). Frames that are not usable turn 0. Phi,
/// the angle accumulated about the centre, is the exact sum of the turns, and lap k ends
/// before the first frame at which |Phi| reaches 2 pi k; this is decided with exact sign
/// tests, so no rounding moves a lap. The run is settled when it has 3 complete laps or
/// more and the last three laps' rMin and rMax each lie within 0.1 % of the last lap's.
/// The capture frame (settled runs only) is the first from which every frame's distance
/// stays within [0.98 rMin, 1.02 rMax] of the last lap.
///
/// The tally's memory does not grow with the frames. When what it keeps cannot decide the
/// capture frame, `framesToReplay` says how many frames from the first must be given again
/// through `replay` (a run is deterministic, so a second pass gives the same frames).
class OrbitTally {
public:
    /// Entries each of the capture bookkeeping's two stacks keeps by default.
    static constexpr std::size_t DefaultMarks = 16384;

    /// For a run of `figures` (Delta gives the model time, BaseOrbit the circle), keeping at
    /// most `marks` entries in each stack of the capture bookkeeping (tests use few).
    explicit OrbitTally(const motion::ShipFigures& figures, std::size_t marks = DefaultMarks);
    /// Takes the next frame; true when it is the first of a new lap, that is, when it
    /// completed one.
    bool add(const motion::Frame& frame);
    /// The same with the frame's distance sqrt(x*x + y*y) and speed sqrt(vx*vx + vy*vy)
    /// already worked out (`analyse` computes them for a block of frames at once).
    bool add(const motion::Frame& frame, double r, double speed);
    /// Whether the laps so far make the run settled.
    bool settled() const;
    /// The summary of the frames taken so far. The capture frame of a settled run is empty
    /// while `framesToReplay` is not 0.
    Summary summary() const;
    /// After the last `add`: how many frames from the first a second pass must give to
    /// `replay` before the summary has its capture frame; 0 when none are needed (or they
    /// have been given).
    std::uint64_t framesToReplay() const;
    /// Takes the next frame of the second pass: frame 0, 1, ... of the same run again.
    void replay(const motion::Frame& frame);
    /// Entries kept for the capture frame; at most twice `marks`, whatever the frames.
    std::size_t marksKept() const;

private:
    struct Tally {
        double min = 0, max = 0, sum = 0;
        bool anyNaN = false;
        void add(double v, bool first);
    };
    struct Mark {
        std::uint64_t frame;
        double r;
    };
    /// What the capture bookkeeping knows of the last frame outside a band.
    struct Outside {
        std::optional<std::uint64_t> last; ///< the last frame outside it among those kept
        /// Frames from the first among which a later one may hide (0: `last` is the answer).
        std::uint64_t unknownBefore = 0;
    };
    Lap lapOf(std::uint64_t count) const;
    /// The capture band of a settled run: [0.98 rMin, 1.02 rMax] of the last lap.
    void band(double& low, double& high) const;
    /// The last frame whose distance lies outside [low, high] or is not a number.
    Outside lastOutside(double low, double high) const;
    /// Keeps frame n's distance in the stacks, dropping their bottom halves when full.
    void mark(std::uint64_t n, double r);
    /// Follows the winding about the centre to usable frame `p`; the laps completed so far.
    std::uint64_t wind(motion::Vec2 p);

    motion::ShipFigures figures_;
    double orbit_;
    std::uint64_t frames_ = 0;
    // For the capture frame: the frames whose distance is below (above) that of every later
    // frame, so with distances rising (falling) from bottom to top; the last frame below any
    // bound is among them. And the last NaN. A stack that reaches `marks_` entries drops
    // its bottom half (the earliest frames); of those only the least (greatest) distance and
    // the latest frame are kept, which says when a second pass is needed and how far.
    std::size_t marks_;
    std::vector<Mark> suffixMin_, suffixMax_;
    std::optional<Mark> droppedMin_, droppedMax_; // least (greatest) r, latest frame dropped
    std::optional<std::uint64_t> lastNaN_;
    std::uint64_t replayed_ = 0;                 // frames given to `replay`
    std::optional<std::uint64_t> replayOutside_; // the last of them outside the band
    Lap laps_[3]{};
    std::uint64_t lapCount_ = 0;
    Tally lapR_, lapSpeed_;
    std::uint64_t lapStart_ = 0;
    // The winding: Phi = 2 pi winding_ + theta, theta in [0, 2 pi) the angle from the
    // reference ray to the last usable frame. The reference ray is the first usable frame's,
    // turned to its opposite by each step straight through the centre (such a step turns the
    // ship by pi but Phi by 0). side_ is the sign of cross(ray, last usable frame).
    bool anyUsable_ = false;
    motion::Vec2 first_{}, last_{};
    bool flipped_ = false;
    int side_ = 0;
    std::int64_t winding_ = 0;
    bool onRay_ = true; // theta = 0
    double closest_ = 0;
    bool anyClosest_ = false;
    bool inside_ = false;
};

/// What a caller may watch while `analyse` runs, beside the summary it returns.
struct Watch {
    /// When set, called with every frame in order, its distance sqrt(x*x + y*y) and its speed
    /// sqrt(vx*vx + vy*vy); on the thread that runs `analyse`.
    std::function<void(const motion::Frame& frame, double r, double speed)> frame;
    /// Set by `analyse` for an "until settled" run that settled: the summary at the frame that
    /// completed the lap at which it did, what the run gives without `lapsAfterSettled`.
    std::optional<Summary> settled;
};

/// Runs the ship from the start point with the worker's own frame computation (no thread,
/// clock or lock) for the horizon and summarises it. When `trace` is given it receives
/// every frame; when `watch` is, see Watch. Deterministic; any thread; nothing loops for
/// ever on any figures.
Summary analyse(const motion::ShipFigures& figures, const Horizon& horizon = {}, Trace* trace = nullptr,
                Watch* watch = nullptr);

} // namespace analysis
