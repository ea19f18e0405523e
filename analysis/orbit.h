#pragma once

#include "motion/integrator.h"

#include <atomic>
#include <cstdint>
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
    double period = 0;            ///< frames x Delta / 10, seconds of model time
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
    std::optional<double> captureTime;         ///< captureFrame x Delta / 10, seconds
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
/// Frame n's distance is sqrt(x*x + y*y) and its speed sqrt(vx*vx + vy*vy). The angle
/// accumulated about the centre, Phi, starts at 0 and grows by atan2(x' y - y' x, x' x + y' y)
/// from the frame before (x', y') to each frame (x, y), a turn that is not finite counting
/// as 0. Lap k ends before the first frame at which |Phi| reaches 2 pi k. The run is settled
/// when it has 3 complete laps or more and the last three laps' rMin and rMax each lie
/// within 0.1 % of the last lap's. The capture frame (settled runs only) is the first from
/// which every frame's distance stays within [0.98 rMin, 1.02 rMax] of the last lap.
class OrbitTally {
public:
    /// For a run of `figures` (Delta gives the model time, BaseOrbit the circle).
    explicit OrbitTally(const motion::ShipFigures& figures);
    /// Takes the next frame; true when it is the first of a new lap, that is, when it
    /// completed one.
    bool add(const motion::Frame& frame);
    /// Whether the laps so far make the run settled.
    bool settled() const;
    /// The summary of the frames taken so far.
    Summary summary() const;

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
    Lap lapOf(std::uint64_t count) const;
    /// The last frame whose distance lies outside [low, high] or is not a number.
    std::optional<std::uint64_t> lastOutside(double low, double high) const;

    motion::ShipFigures figures_;
    double orbit_;
    std::uint64_t frames_ = 0;
    // For the capture frame without keeping every distance: the frames whose distance is
    // below (above) that of every later frame, so with distances rising (falling) from
    // bottom to top; the last frame below any bound is among them. And the last NaN.
    std::vector<Mark> suffixMin_, suffixMax_;
    std::optional<std::uint64_t> lastNaN_;
    Lap laps_[3]{};
    std::uint64_t lapCount_ = 0;
    Tally lapR_, lapSpeed_;
    std::uint64_t lapStart_ = 0;
    double phi_ = 0;
    motion::Vec2 previous_{};
    double closest_ = 0;
    bool anyClosest_ = false;
    bool inside_ = false;
};

/// Runs the ship from the start point with the worker's own frame computation (no thread,
/// clock or lock) for the horizon and summarises it. When `trace` is given it receives
/// every frame. Deterministic; any thread; nothing loops for ever on any figures.
Summary analyse(const motion::ShipFigures& figures, const Horizon& horizon = {}, Trace* trace = nullptr);

/// The CSV header of summary rows, without the line end.
std::string summaryHeader();

/// One summary as a CSV row without the line end: doubles in their shortest round-trip
/// form, an undefined figure as an empty field, settled and inside as 0 or 1.
std::string summaryRow(const Summary& summary);

/// Appends the shortest text that reads back as `v` ("nan", "inf", "-inf" when not
/// finite); needs 24 characters at most.
char* formatDouble(char* first, char* last, double v);

} // namespace analysis
