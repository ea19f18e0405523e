#pragma once

#include "analysis/orbit.h"
#include "tuning/roundticks.h"

#include <QList>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

/// Least and greatest of some values; empty (lo > hi) before the first.
struct Extent {
    double lo = INFINITY;
    double hi = -INFINITY;

    bool empty() const { return !(lo <= hi); }
    void take(double v)
    {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    void take(const Extent& e)
    {
        lo = std::min(lo, e.lo);
        hi = std::max(hi, e.hi);
    }
};

/// The plotted series an analysis leaves for the workbench, thinned so that a hundred kept
/// entries stay within a few megabytes: distance and speed against model time (each pixel
/// column's least and greatest value, for EntryColumns columns) and the x-y path (every
/// k-th frame, at most EntryPathPoints points). Values that are not finite are left out,
/// and values beyond AxisLimit are held at it, so that any chart can take them. The extents
/// are found with the series, off the interface thread, so that fitting axes to kept
/// entries costs nothing per point.
struct EntrySeries {
    QList<QPointF> distance; ///< (model time s, length units)
    QList<QPointF> speed;    ///< (model time s, length units per second)
    QList<QPointF> path;     ///< (x, y), length units
    double end = 0;          ///< model time of the last frame, seconds, at most AxisLimit
    Extent distanceExtent;   ///< of the distances, length units
    Extent speedExtent;      ///< of the speeds, length units per second
    Extent pathX, pathY;     ///< of the path's x and y, length units
    /// How many times each line goes across its extent (the sum of its steps up and down
    /// over the extent's height; the path's over its larger side): what drawing it dashed
    /// costs, in dashes per pixel of plot height.
    double distanceSweeps = 0, speedSweeps = 0, pathSweeps = 0;

    /// Bytes held, for the memory benchmark.
    std::size_t bytes() const;
};

/// What the workbench keeps of one analysis: the figures, their summary (as `trevalo-trace
/// --summary` prints it) and the thinned series.
struct Analysed {
    motion::ShipFigures figures;
    analysis::Summary summary;
    std::shared_ptr<const EntrySeries> series;
};

/// Columns of the thinned distance and speed series (two points each at most).
constexpr int EntryColumns = 600;
/// Most points of the thinned path.
constexpr int EntryPathPoints = 1200;

/// Thins a run's per-frame distance and speed (tick length `delta`) and takes its path,
/// thinned already; any thread.
EntrySeries makeEntrySeries(const std::vector<double>& distance, const std::vector<double>& speed,
                            QList<QPointF> path, double delta);

/// Thins a path as it comes, frame by frame, without keeping the frames: every k-th frame
/// with k doubling whenever EntryPathPoints are reached, and the last frame. Any thread.
class PathThinner {
public:
    void add(double x, double y);
    /// The thinned path; the thinner is left empty.
    QList<QPointF> take();

private:
    QList<QPointF> points_;
    std::uint64_t stride_ = 1;
    std::uint64_t frames_ = 0;
    std::optional<QPointF> last_; ///< the last finite frame, when not taken already
};

/// `points` (in time order, from time 0) with at most two a column, for `columns` columns
/// across 0 to `span` seconds: each column's least and greatest, in time order, so the line
/// keeps its shape. A series thinned over its own run is thinned again here to the time
/// axis it is drawn on, where a short run takes a few pixels. Points that sparse already
/// come back as they are. Any thread.
QList<QPointF> thinAcross(const QList<QPointF>& points, double span, int columns);

/// The property under which a series thinned to its chart's width keeps its points thinned
/// to EntryColumns, as QList<QPointF>: a picture of the chart at another width draws those,
/// so that it is the same whatever the window's width.
inline constexpr char WholePoints[] = "wholePoints";

/// Least and greatest of each column of `values` (frame n at model time n x delta / 10),
/// in frame order, for `columns` columns; any thread.
QList<QPointF> thinByColumns(const std::vector<double>& values, double delta, int columns);
