#include "app/workbench/entryseries.h"

#include <algorithm>
#include <cmath>

std::size_t EntrySeries::bytes() const
{
    return sizeof *this + static_cast<std::size_t>(distance.capacity() + speed.capacity() + path.capacity()) * sizeof(QPointF);
}

namespace {

/// A value held within what an axis can take (a time of NaN, from a NaN Delta, at 0).
double held(double v)
{
    return std::isnan(v) ? 0 : std::clamp(v, -AxisLimit, AxisLimit);
}

Extent extentOf(const QList<QPointF>& points, bool x)
{
    Extent e;
    for (const QPointF& p : points)
        e.take(x ? p.x() : p.y());
    return e;
}

/// The sum of the steps of the points' y (and x, with `both`) over `span`.
double sweeps(const QList<QPointF>& points, double span, bool both)
{
    double length = 0;
    for (qsizetype i = 1; i < points.size(); ++i)
        length += std::abs(points[i].y() - points[i - 1].y()) + (both ? std::abs(points[i].x() - points[i - 1].x()) : 0);
    return span > 0 && std::isfinite(length / span) ? length / span : 0;
}

} // namespace

QList<QPointF> thinByColumns(const std::vector<double>& values, double delta, int columns)
{
    QList<QPointF> points;
    const std::size_t n = values.size();
    if (n == 0 || columns <= 0)
        return points;
    const std::size_t per = std::max<std::size_t>(1, (n + columns - 1) / static_cast<std::size_t>(columns));
    points.reserve(static_cast<qsizetype>(2 * ((n + per - 1) / per)));
    const auto time = [delta](std::size_t i) { return static_cast<double>(i) * delta / motion::FramesPerTick; };
    for (std::size_t start = 0; start < n; start += per) {
        const std::size_t end = std::min(n, start + per);
        std::size_t lo = n, hi = n;
        for (std::size_t i = start; i < end; ++i) {
            if (!std::isfinite(values[i]))
                continue;
            if (lo == n || values[i] < values[lo])
                lo = i;
            if (hi == n || values[i] > values[hi])
                hi = i;
        }
        if (lo == n)
            continue;
        const std::size_t first = std::min(lo, hi), second = std::max(lo, hi);
        points.append(QPointF(held(time(first)), held(values[first])));
        if (second != first)
            points.append(QPointF(held(time(second)), held(values[second])));
    }
    points.squeeze();
    return points;
}

QList<QPointF> thinAcross(const QList<QPointF>& points, double span, int columns)
{
    if (!(span > 0) || !std::isfinite(span) || columns <= 0 || points.size() <= 2)
        return points;
    const auto columnOf = [span, columns](double t) {
        const double c = std::floor(t / span * columns);
        return c >= columns ? columns - 1 : c > 0 ? static_cast<int>(c) : 0;
    };
    // A run across its whole axis, thinned to as many columns already, is left as it is.
    if (points.size() <= 2 * static_cast<qsizetype>(columnOf(points.back().x()) - columnOf(points.front().x()) + 2))
        return points;
    QList<QPointF> thinned;
    thinned.reserve(std::min<qsizetype>(points.size(), 2 * static_cast<qsizetype>(columns)));
    qsizetype start = 0;
    while (start < points.size()) {
        const int column = columnOf(points[start].x());
        qsizetype lo = start, hi = start, end = start + 1;
        for (; end < points.size() && columnOf(points[end].x()) == column; ++end) {
            if (points[end].y() < points[lo].y())
                lo = end;
            if (points[end].y() > points[hi].y())
                hi = end;
        }
        thinned.append(points[std::min(lo, hi)]);
        if (lo != hi)
            thinned.append(points[std::max(lo, hi)]);
        start = end;
    }
    if (thinned.size() == points.size())
        return points; // shares the data instead of a copy
    return thinned;
}

void PathThinner::add(double x, double y)
{
    const std::uint64_t n = frames_++;
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    last_ = QPointF(held(x), held(y));
    if (n % stride_ != 0)
        return;
    points_.append(*last_);
    last_.reset();
    if (points_.size() >= EntryPathPoints) {
        qsizetype kept = 0;
        for (qsizetype i = 0; i < points_.size(); i += 2)
            points_[kept++] = points_[i];
        points_.resize(kept);
        stride_ *= 2;
    }
}

QList<QPointF> PathThinner::take()
{
    if (last_) // the path ends where the run did
        points_.append(*last_);
    last_.reset();
    QList<QPointF> points = std::move(points_);
    points_ = {};
    points.squeeze();
    return points;
}

EntrySeries makeEntrySeries(const std::vector<double>& distance, const std::vector<double>& speed,
                            QList<QPointF> path, double delta)
{
    EntrySeries s;
    s.distance = thinByColumns(distance, delta, EntryColumns);
    s.speed = thinByColumns(speed, delta, EntryColumns);
    const std::size_t n = std::max(distance.size(), speed.size());
    if (n > 0)
        s.end = held(static_cast<double>(n - 1) * delta / motion::FramesPerTick);
    s.path = std::move(path);
    s.distanceExtent = extentOf(s.distance, false);
    s.speedExtent = extentOf(s.speed, false);
    s.pathX = extentOf(s.path, true);
    s.pathY = extentOf(s.path, false);
    // Halves: spans near AxisLimit and sums of many steps stay finite.
    const auto height = [](const Extent& e) { return e.empty() ? 0 : e.hi / 2 - e.lo / 2; };
    s.distanceSweeps = sweeps(s.distance, height(s.distanceExtent), false) / 2;
    s.speedSweeps = sweeps(s.speed, height(s.speedExtent), false) / 2;
    s.pathSweeps = sweeps(s.path, std::max(height(s.pathX), height(s.pathY)), true) / 2;
    return s;
}
