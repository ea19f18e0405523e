#include "app/workbench/entryseries.h"

#include <algorithm>
#include <cmath>

std::size_t EntrySeries::bytes() const
{
    return sizeof *this + static_cast<std::size_t>(distance.capacity() + speed.capacity() + path.capacity()) * sizeof(QPointF);
}

QList<QPointF> thinByColumns(const std::vector<double>& values, double delta, int columns)
{
    QList<QPointF> points;
    const std::size_t n = values.size();
    if (n == 0 || columns <= 0)
        return points;
    const std::size_t per = std::max<std::size_t>(1, (n + columns - 1) / static_cast<std::size_t>(columns));
    points.reserve(static_cast<qsizetype>(2 * ((n + per - 1) / per)));
    const auto time = [delta](std::size_t i) { return static_cast<double>(i) * delta / 10; };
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
        points.append(QPointF(time(first), values[first]));
        if (second != first)
            points.append(QPointF(time(second), values[second]));
    }
    points.squeeze();
    return points;
}

EntrySeries makeEntrySeries(const analysis::Trace& trace, double delta)
{
    EntrySeries s;
    s.distance = thinByColumns(trace.distance, delta, EntryColumns);
    s.speed = thinByColumns(trace.speed, delta, EntryColumns);
    const std::size_t n = trace.frames.size();
    if (n > 0)
        s.end = static_cast<double>(n - 1) * delta / 10;
    const std::size_t stride = std::max<std::size_t>(1, (n + EntryPathPoints - 2) / (EntryPathPoints - 1));
    s.path.reserve(static_cast<qsizetype>(std::min<std::size_t>(n, EntryPathPoints)));
    for (std::size_t i = 0; i < n; i += stride) {
        // The last frame always closes the path, so that the loop shown ends where the run did.
        const std::size_t at = i + stride >= n ? n - 1 : i;
        const motion::Vec2 p = trace.frames[at].position;
        if (std::isfinite(p.x) && std::isfinite(p.y))
            s.path.append(QPointF(p.x, p.y));
        if (at == n - 1)
            break;
    }
    s.path.squeeze();
    return s;
}
