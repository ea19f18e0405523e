#include "app/workbench/pinoverlay.h"

#include "app/workbench/roundaxis.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <cmath>

QPen pinPen(int slot, qreal width, double sweeps)
{
    // Apart from the current entry's red and blue and from each other, also in grey.
    static const std::array<QColor, 6> colors = {QColor(0x00, 0x80, 0x00), QColor(0xE0, 0x80, 0x00),
                                                 QColor(0x80, 0x00, 0xA0), QColor(0x00, 0x90, 0xA0),
                                                 QColor(0x60, 0x40, 0x20), QColor(0xD0, 0x30, 0x90)};
    static const std::array<Qt::PenStyle, 6> dashes = {Qt::DashLine,    Qt::DotLine,        Qt::DashDotLine,
                                                       Qt::DashDotDotLine, Qt::DashLine, Qt::DotLine};
    const auto i = static_cast<std::size_t>(std::clamp(slot, 0, 5));
    return linePen(colors[i], width, sweeps > MostDashedSweeps ? Qt::SolidLine : dashes[i], sweeps);
}

QPen linePen(const QColor& color, qreal width, Qt::PenStyle style, double sweeps)
{
    QPen pen(color);
    pen.setWidthF(sweeps > WidestSweeps ? std::min(width, 1.0) : width);
    pen.setStyle(style);
    return pen;
}

namespace {
constexpr const char* DenseLine = "denseLine";
}

void setLinePen(QXYSeries& series, const QPen& pen, double sweeps)
{
    series.setPen(pen);
    series.setProperty(DenseLine, sweeps > WidestSweeps);
}

void smoothUnlessDense(QChart& chart)
{
    const auto all = chart.series();
    const bool dense = std::any_of(all.begin(), all.end(), [](const QAbstractSeries* s) { return s->property(DenseLine).toBool(); });
    if (chart.scene())
        for (QGraphicsView* view : chart.scene()->views())
            view->setRenderHint(QPainter::Antialiasing, !dense);
}

int plotColumns(const QChart& chart)
{
    const double width = chart.size().width();
    return width >= 1 && width < EntryColumns ? static_cast<int>(width) : EntryColumns;
}

PinOverlay::PinOverlay(QChart* distance, QChart* speed, QObject* parent)
    : QObject(parent)
    , distanceChart_(distance)
    , speedChart_(speed)
{
}

void PinOverlay::setPins(std::vector<PinnedSeries> pins)
{
    for (QLineSeries* s : distance_) {
        distanceChart_->removeSeries(s);
        delete s;
    }
    for (QLineSeries* s : speed_) {
        speedChart_->removeSeries(s);
        delete s;
    }
    distance_.clear();
    speed_.clear();
    pins_ = std::move(pins);
    // The pins share one time axis, at least as long as the longest pin: a short run is
    // thinned to the few columns it takes there, as every point costs its line's drawing
    // whether it shows or not.
    span_ = 0;
    for (const PinnedSeries& pin : pins_)
        if (pin.series)
            span_ = std::max(span_, pin.series->end);
    const auto add = [](QChart* chart, const PinnedSeries& pin, double sweeps) {
        auto* s = new QLineSeries;
        s->setName(pin.name);
        setLinePen(*s, pinPen(pin.slot, 1.5, sweeps), sweeps);
        // Points last: adding a series and attaching each axis draws its line each time.
        chart->addSeries(s);
        for (QAbstractAxis* axis : chart->axes())
            s->attachAxis(axis);
        return s;
    };
    for (const PinnedSeries& pin : pins_) {
        distance_.append(add(distanceChart_, pin, pin.series ? pin.series->distanceSweeps : 0));
        speed_.append(add(speedChart_, pin, pin.series ? pin.series->speedSweeps : 0));
    }
    smoothUnlessDense(*distanceChart_);
    smoothUnlessDense(*speedChart_);
    thin();
    widenAxes();
}

void PinOverlay::thin()
{
    distanceColumns_ = plotColumns(*distanceChart_);
    speedColumns_ = plotColumns(*speedChart_);
    for (std::size_t i = 0; i < pins_.size(); ++i) {
        static const EntrySeries none;
        const EntrySeries& series = pins_[i].series ? *pins_[i].series : none;
        const auto at = static_cast<qsizetype>(i);
        distance_[at]->setProperty(WholePoints, QVariant::fromValue(thinAcross(series.distance, span_, EntryColumns)));
        speed_[at]->setProperty(WholePoints, QVariant::fromValue(thinAcross(series.speed, span_, EntryColumns)));
        distance_[at]->replace(thinAcross(series.distance, span_, distanceColumns_));
        speed_[at]->replace(thinAcross(series.speed, span_, speedColumns_));
    }
}

void PinOverlay::widenAxes()
{
    if (plotColumns(*distanceChart_) != distanceColumns_ || plotColumns(*speedChart_) != speedColumns_)
        thin();
    for (QChart* chart : {distanceChart_, speedChart_}) {
        const auto horizontal = chart->axes(Qt::Horizontal);
        const auto vertical = chart->axes(Qt::Vertical);
        if (horizontal.isEmpty() || vertical.isEmpty())
            continue;
        auto* x = static_cast<QValueAxis*>(horizontal.front());
        auto* y = static_cast<QValueAxis*>(vertical.front());
        AxisRange time{x->min(), x->max(), x->tickInterval()};
        AxisRange values{y->min(), y->max(), y->tickInterval()};
        widen(chart, time, values);
        // Unchanged ranges are left alone: each change draws every series of the chart again.
        if (time.lo != x->min() || time.hi != x->max())
            applyFittedRange(*chart, x, time);
        if (values.lo != y->min() || values.hi != y->max())
            applyFittedRange(*chart, y, values);
    }
}

void PinOverlay::widen(const QChart* chart, AxisRange& time, AxisRange& values) const
{
    // From the extents kept with each series: nothing here goes through a pin's points.
    Extent EntrySeries::*member = chart == distanceChart_ ? &EntrySeries::distanceExtent : &EntrySeries::speedExtent;
    double end = time.hi;
    Extent shown{values.lo, values.hi};
    bool longer = false, wider = false;
    for (const PinnedSeries& pin : pins_) {
        if (!pin.series)
            continue;
        if (pin.series->end > end)
            end = pin.series->end, longer = true;
        const Extent& e = (*pin.series).*member;
        if (!e.empty() && (e.lo < shown.lo || e.hi > shown.hi))
            shown.take(e), wider = true;
    }
    // Both widened as soon as one is, as the overlay always has.
    if (!longer && !wider)
        return;
    time = axisRange(time.lo, end, false);
    values = axisRange(shown.lo, shown.hi, true);
}
