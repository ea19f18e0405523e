#include "app/workbench/roundaxis.h"

#include <QChart>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

QString tickLabel(double value)
{
    return QString::asprintf("%.6g", value);
}

std::vector<double> ticksWithin(const AxisRange& range, int most)
{
    std::vector<double> ticks;
    if (!(range.step > 0) || !(range.lo <= range.hi) || !std::isfinite(range.lo) || !std::isfinite(range.hi))
        return ticks;
    // Counted from an index, not stepped, so that rounding cannot add or lose one; a tick a
    // hair outside by rounding is the axis's own too.
    const double slack = range.step * 1e-9;
    const double first = std::ceil((range.lo - slack) / range.step);
    for (int k = 0; k < most; ++k) {
        const double v = (first + k) * range.step;
        if (v > range.hi + slack)
            break;
        ticks.push_back(v);
    }
    return ticks;
}

namespace {

/// The next coarser round step: 1, 2, 5 x 10^k.
double coarser(double step)
{
    const double magnitude = std::pow(10.0, std::floor(std::log10(step)));
    const double m = std::round(step / magnitude);
    return (m < 2 ? 2 : m < 5 ? 5 : 10) * magnitude;
}

} // namespace

AxisRange fitTicks(AxisRange range, double pixels, const QFont& font, Qt::Orientation orientation)
{
    const double span = range.hi - range.lo;
    double step = roundStep(span, 5);
    if (!(step > 0) || !(pixels > 0))
        return range;
    const QFontMetricsF metrics(font);
    // Room between two labels: two digits' width side by side, half a line one above another.
    const double gap = orientation == Qt::Horizontal ? 2 * metrics.horizontalAdvance(QLatin1Char('0'))
                                                     : metrics.height() / 2;
    AxisRange best = range;
    best.step = 0;
    for (int tries = 0; tries < 12 && std::isfinite(step); ++tries, step = coarser(step)) {
        AxisRange r = range;
        r.step = step;
        const std::vector<double> ticks = ticksWithin(r);
        if (ticks.empty())
            break; // coarser steps have none either
        double size = 0;
        if (orientation == Qt::Horizontal) {
            for (double v : ticks)
                size = std::max(size, metrics.horizontalAdvance(tickLabel(v)));
        } else
            size = metrics.height();
        best = r;
        // Labels centred on their ticks: neighbours apart by the step's pixels; the end
        // ones may reach half a label past the plot, where the margins are.
        const double apart = ticks.size() > 1 ? step / span * pixels : pixels;
        if (apart >= size + gap)
            return r;
    }
    // Not even one label fits: the fewest ticks there are.
    return best.step > 0 ? best : range;
}

double axisPixels(const QChart& chart, Qt::Orientation orientation)
{
    const QRectF area = chart.plotArea();
    const bool horizontal = orientation == Qt::Horizontal;
    const double laidOut = horizontal ? area.width() : area.height();
    // The chart's size minus its margins, a label column of "-8.8888e+30" and an axis title
    // beside the plot, or the title and two lines of labels and title below it: the chart is
    // resized at once, its plot area only at its next layout.
    const QFontMetricsF labels(chart.font());
    const double guess =
        std::max(1.0, horizontal ? chart.size().width() - labels.horizontalAdvance(QStringLiteral("-8.8888e+30")) - 3 * labels.height() - 40
                                 : chart.size().height() - 6 * labels.height() - 40);
    return laidOut >= 8 ? std::min(laidOut, guess) : guess;
}

void applyFittedRange(const QChart& chart, QValueAxis* axis, const AxisRange& range)
{
    applyAxisRange(axis, fitTicks(range, axisPixels(chart, axis->orientation()), axis->labelsFont(), axis->orientation()));
}
