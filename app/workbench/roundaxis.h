#pragma once

#include "tuning/roundticks.h"

#include <QFont>
#include <QString>
#include <QValueAxis>

#include <vector>

class QChart;

/// Puts `axis` on `range`, with ticks at the multiples of its step (anchored at 0). An old
/// step over a new range would ask the axis for tick items without end, so the range and the
/// step change in the order that never asks for more ticks than the old or the new range
/// has. (Fixed ticks in between would leave their labels behind: the axis does not label
/// again when only the tick type changes.) Every range a value axis of the workbench is
/// given comes through here, from axisRange(). What is already set is not set again: each
/// change makes the axis's label items again and draws every series of its chart.
/// User-interface thread only.
inline void applyAxisRange(QValueAxis* axis, const AxisRange& range)
{
    if (axis->tickType() != QValueAxis::TicksDynamic || !(axis->tickInterval() > 0) || axis->tickAnchor() != 0) {
        // The first time, before the axis is drawn.
        axis->setTickType(QValueAxis::TicksFixed);
        axis->setRange(range.lo, range.hi);
        axis->setTickAnchor(0);
        axis->setTickInterval(range.step);
        axis->setTickType(QValueAxis::TicksDynamic);
        return;
    }
    const bool sameRange = axis->min() == range.lo && axis->max() == range.hi;
    if (sameRange && axis->tickInterval() == range.step)
        return;
    if (range.step >= axis->tickInterval()) {
        axis->setTickInterval(range.step); // fewer ticks over the old range
        if (!sameRange)
            axis->setRange(range.lo, range.hi);
    } else {
        if (!sameRange)
            axis->setRange(range.lo, range.hi); // fewer ticks over the new range
        axis->setTickInterval(range.step);
    }
}

/// An axis's tick label as the workbench's axes write it ("%.6g").
QString tickLabel(double value);

/// The ticks an axis on `range` draws: the multiples of its step within it, at most `most`
/// of them (none past that: the range is then no range an axis should be given).
std::vector<double> ticksWithin(const AxisRange& range, int most = 64);

/// `range` with the finest round step (at most that of about five parts, at least one
/// tick) whose labels, written in `font`, stand whole and apart along `pixels` of an axis
/// drawn in `orientation`: side by side with a gap on a horizontal axis, one above another
/// on a vertical one. Its ends are kept.
AxisRange fitTicks(AxisRange range, double pixels, const QFont& font, Qt::Orientation orientation);

/// The pixels along `chart`'s plot in `orientation`: its plot area once laid out, else what
/// the chart's size leaves for it beside the axes' labels and titles (a guess on the short
/// side, so that a step chosen from it fits the area it gets).
double axisPixels(const QChart& chart, Qt::Orientation orientation);

/// Puts `axis`, of `chart`, on `range` with the ticks its length has room for.
void applyFittedRange(const QChart& chart, QValueAxis* axis, const AxisRange& range);
