#include "app/analysis/plotsview.h"

#include "app/map/mapcanvas.h"
#include "app/workbench/chartlegend.h"
#include "app/workbench/chartnavigator.h"
#include "app/workbench/roundaxis.h"

#include "app/workbench/entryseries.h"
#include "app/workbench/pinoverlay.h"
#include "tuning/roundticks.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QFrame>
#include <QLineSeries>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr QRgb Aqua = 0xFF00FFFF;
const QColor DistanceColour(0xC0, 0, 0);
const QColor SpeedColour(0, 0, 0xC0);

QLineSeries* lineSeries(const QString& name, const QColor& color, Qt::PenStyle style = Qt::SolidLine, qreal width = 1.5)
{
    auto* series = new QLineSeries;
    series->setName(name);
    QPen pen(color);
    pen.setWidthF(width);
    pen.setStyle(style);
    series->setPen(pen);
    return series;
}

/// A chart of one quantity against model time, with its axes.
QChartView* chartView(const QString& title, const QString& yTitle, const QList<QAbstractSeries*>& series)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    auto* x = new QValueAxis;
    x->setTitleText(QStringLiteral("model time (s)"));
    x->setLabelFormat(QStringLiteral("%.6g"));
    auto* y = new QValueAxis;
    y->setTitleText(yTitle);
    y->setLabelFormat(QStringLiteral("%.6g"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* s : series) {
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
    }
    auto* view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(320, 200); // axes, legend and title still readable
    return view;
}

} // namespace

PlotsView::PlotsView(QWidget* parent)
    : QWidget(parent)
{
    distanceSeries_ = lineSeries(QStringLiteral("distance"), DistanceColour); // the title says from where
    orbitLine_ = lineSeries(figureTitle(analysis::Figure::BaseOrbit), QColor::fromRgba(Aqua), Qt::SolidLine, 2);
    bandLow_ = new QLineSeries(this); // an area series does not own its bounds
    bandHigh_ = new QLineSeries(this);
    auto* band = new QAreaSeries(bandHigh_, bandLow_);
    band->setName(QStringLiteral("settled band"));
    band->setBrush(QColor(255, 160, 0, 70));
    band->setPen(Qt::NoPen);
    captureLine_ = lineSeries(QStringLiteral("capture"), QColor(0, 0x80, 0), Qt::DashLine);

    speedSeries_ = lineSeries(QStringLiteral("speed"), SpeedColour);
    maxSpeedLine_ = lineSeries(figureTitle(analysis::Figure::MaxSpeed), QColor(0x80, 0x80, 0x80), Qt::DashLine);

    distanceView_ = chartView(QStringLiteral("Distance from the centre"), QStringLiteral("length units"),
                              {band, orbitLine_, distanceSeries_, captureLine_});
    speedView_ = chartView(QStringLiteral("Speed"), QStringLiteral("length units/s"),
                           {maxSpeedLine_, speedSeries_});
    // The run cursor is a thin widget over each plot: moving it repaints a strip two pixels
    // wide, where moving a chart series would repaint the whole chart.
    for (QChartView* view : {distanceView_, speedView_}) {
        auto* cursor = new QFrame(view->viewport());
        cursor->setObjectName(QStringLiteral("cursor"));
        cursor->setStyleSheet(QStringLiteral("background: black"));
        cursor->hide();
        (view == distanceView_ ? distanceCursor_ : speedCursor_) = cursor;
    }

    // Zoom and pan within the whole run as plotted (and its pins): further out there is
    // nothing to see, only longer labels. A double-click, the next result or a resize plots
    // the whole run again.
    for (QChartView* view : {distanceView_, speedView_}) {
        new ChartNavigator(view, [this, view](std::optional<QRectF> values) {
            zoomed_ = values.has_value();
            if (!values) {
                replot();
                return;
            }
            const auto axes = view->chart()->axes();
            const auto within = [](double lo, double hi, const AxisRange& whole) {
                const double span = std::min(hi - lo, whole.hi - whole.lo);
                lo = std::clamp(lo, whole.lo, whole.hi - span);
                return axisRange(lo, lo + span, false);
            };
            const auto& [x, y] = view == distanceView_ ? distanceWhole_ : speedWhole_;
            applyFittedRange(*view->chart(), static_cast<QValueAxis*>(axes[0]), within(values->left(), values->right(), x));
            applyFittedRange(*view->chart(), static_cast<QValueAxis*>(axes[1]), within(values->top(), values->bottom(), y));
            applyCursor();
        });
    }

    // Each legend below its plot, wrapping when the window is narrow.
    distanceLegend_ = new ChartLegend(distanceView_->chart());
    speedLegend_ = new ChartLegend(speedView_->chart());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(distanceView_, 1);
    layout->addWidget(distanceLegend_);
    layout->addWidget(speedView_, 1);
    layout->addWidget(speedLegend_);
}

void PlotsView::showResult(std::shared_ptr<const AnalysisResult> result)
{
    shown_ = std::move(result);
    replot();
}

void PlotsView::setCursorTime(std::optional<double> time)
{
    cursorTime_ = time;
    applyCursor();
}

QChart* PlotsView::distanceChart() const
{
    return distanceView_->chart();
}

QChart* PlotsView::speedChart() const
{
    return speedView_->chart();
}

QWidget* PlotsView::distanceView() const
{
    return distanceView_;
}

QWidget* PlotsView::speedView() const
{
    return speedView_;
}

void PlotsView::replot()
{
    if (!shown_)
        return;
    zoomed_ = false;
    const AnalysisResult& r = *shown_;
    const double delta = r.figures.delta;
    const double end = std::max(static_cast<double>(r.frames) * delta / motion::FramesPerTick, 1e-9);

    // The series thinned on the job thread, a point or two per pixel column of any plot up
    // to EntryColumns wide: a replot goes through no frames. A result made without them
    // (tests' own computations) is thinned here.
    const QList<QPointF> distance = r.series ? r.series->distance : thinByColumns(r.distance, delta, plotColumns(*distanceView_->chart()));
    const QList<QPointF> speed = r.series ? r.series->speed : thinByColumns(r.speed, delta, plotColumns(*speedView_->chart()));

    const auto range = [](const QList<QPointF>& points, std::initializer_list<double> also) {
        double lo = INFINITY, hi = -INFINITY;
        for (const QPointF& p : points) {
            lo = std::min(lo, p.y());
            hi = std::max(hi, p.y());
        }
        for (double v : also)
            if (std::isfinite(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        if (!(lo <= hi))
            lo = 0, hi = 1;
        const double pad = std::max((hi - lo) * 0.05, std::max(1.0, std::abs(hi)) * 0.01);
        // Distances and speeds are never negative: no room below zero.
        return std::pair(lo >= 0 ? std::max(0.0, lo - pad) : lo - pad, hi + pad);
    };
    const double orbit = std::abs(r.figures.baseOrbit);
    const auto [dLo, dHi] = range(distance, {orbit});
    const auto [sLo, sHi] = range(speed, {std::abs(r.figures.maxSpeed)});

    // Time runs to the last frame; the quantity's room is widened to round ticks, then to
    // the overlays', and each axis is set once.
    const auto ranges = [this, end](QChartView* view, double lo, double hi) {
        std::pair wanted(axisRange(0, end, false), axisRange(lo, hi, true));
        if (widen_)
            widen_(view->chart(), wanted.first, wanted.second);
        return wanted;
    };
    const auto [dTime, dValues] = ranges(distanceView_, dLo, dHi);
    const auto [sTime, sValues] = ranges(speedView_, sLo, sHi);
    // A run shorter than the time axis, or a plot narrower than the columns thinned for,
    // takes fewer pixel columns; the same series over the same axis and width is not handed
    // to the chart again.
    const double span = std::max(dTime.hi, sTime.hi);
    const std::pair columns(plotColumns(*distanceView_->chart()), plotColumns(*speedView_->chart()));
    if (!r.series || drawn_ != shown_ || drawnSpan_ != span || drawnColumns_ != columns) {
        // A line that fills its plot from edge to edge is drawn one pixel wide (see linePen).
        const double distanceSweeps = r.series ? r.series->distanceSweeps : 0;
        const double speedSweeps = r.series ? r.series->speedSweeps : 0;
        setLinePen(*distanceSeries_, linePen(DistanceColour, 1.5, Qt::SolidLine, distanceSweeps), distanceSweeps);
        setLinePen(*speedSeries_, linePen(SpeedColour, 1.5, Qt::SolidLine, speedSweeps), speedSweeps);
        smoothUnlessDense(*distanceView_->chart());
        smoothUnlessDense(*speedView_->chart());
        distanceSeries_->setProperty(WholePoints, QVariant::fromValue(thinAcross(distance, dTime.hi, EntryColumns)));
        speedSeries_->setProperty(WholePoints, QVariant::fromValue(thinAcross(speed, sTime.hi, EntryColumns)));
        distanceSeries_->replace(thinAcross(distance, dTime.hi, columns.first));
        speedSeries_->replace(thinAcross(speed, sTime.hi, columns.second));
        drawn_ = shown_;
        drawnSpan_ = span;
        drawnColumns_ = columns;
    }
    const auto setAxes = [](QChartView* view, const AxisRange& time, const AxisRange& values) {
        const auto axes = view->chart()->axes();
        applyFittedRange(*view->chart(), static_cast<QValueAxis*>(axes[0]), time);
        applyFittedRange(*view->chart(), static_cast<QValueAxis*>(axes[1]), values);
    };
    setAxes(distanceView_, dTime, dValues);
    setAxes(speedView_, sTime, sValues);

    drawLevels(end);
    if (r.summary.captureTime) {
        const auto* y = static_cast<const QValueAxis*>(distanceView_->chart()->axes(Qt::Vertical).at(0));
        captureLine_->replace({{*r.summary.captureTime, y->min()}, {*r.summary.captureTime, y->max()}});
    }
    else
        captureLine_->clear();
    captureLine_->setVisible(r.summary.captureTime.has_value());
    distanceLegend_->refresh();
    emit replotted();
    // As the overlays left them: the whole that zoom and pan stay within.
    const auto whole = [](QChartView* view) {
        const auto axes = view->chart()->axes();
        const auto* x = static_cast<const QValueAxis*>(axes[0]);
        const auto* y = static_cast<const QValueAxis*>(axes[1]);
        return std::pair(AxisRange{x->min(), x->max(), x->tickInterval()}, AxisRange{y->min(), y->max(), y->tickInterval()});
    };
    distanceWhole_ = whole(distanceView_);
    speedWhole_ = whole(speedView_);
    applyCursor();
}

void PlotsView::drawLevels(double end)
{
    const AnalysisResult& r = *shown_;
    const double orbit = std::abs(r.figures.baseOrbit);
    orbitLine_->replace(std::isfinite(orbit) ? QList<QPointF>{{0, orbit}, {end, orbit}} : QList<QPointF>{});
    const double maxSpeed = std::abs(r.figures.maxSpeed);
    maxSpeedLine_->replace(std::isfinite(maxSpeed) ? QList<QPointF>{{0, maxSpeed}, {end, maxSpeed}} : QList<QPointF>{});
    const auto& lap = r.summary.settledLap;
    if (r.summary.settled && std::isfinite(lap->rMin) && std::isfinite(lap->rMax)) {
        bandLow_->replace({{0, lap->rMin}, {end, lap->rMin}});
        bandHigh_->replace({{0, lap->rMax}, {end, lap->rMax}});
    } else {
        bandLow_->clear();
        bandHigh_->clear();
    }
}

void PlotsView::followCursor()
{
    // A run goes on past the frames analysed (at TimeFactor 100, within seconds). The time
    // axis then grows to twice the cursor's time, to a round end: a few changes over hours
    // of a run, each a range and four two-point lines, whatever the series hold. The levels
    // go along; the analysed series end where they end. A zoom the user chose is left alone.
    if (zoomed_ || !shown_ || !cursorTime_ || !(*cursorTime_ >= 0))
        return;
    const auto* x = static_cast<const QValueAxis*>(distanceView_->chart()->axes(Qt::Horizontal).at(0));
    if (*cursorTime_ <= x->max())
        return;
    const AxisRange time = axisRange(0, std::min(2 * *cursorTime_, AxisLimit), true);
    for (QChartView* view : {distanceView_, speedView_})
        applyFittedRange(*view->chart(), static_cast<QValueAxis*>(view->chart()->axes(Qt::Horizontal).at(0)), time);
    drawLevels(time.hi);
    for (auto* whole : {&distanceWhole_, &speedWhole_})
        whole->first = time;
    // Repainted whole: the scene's own changed regions, between the cursor's moves, left
    // the old labels, grid and line standing in the speed plot.
    for (QChartView* view : {distanceView_, speedView_})
        view->viewport()->update();
}

void PlotsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    replot(); // the axes' labels and ticks for the new size
}

void PlotsView::applyCursor()
{
    followCursor();
    for (QChartView* view : {distanceView_, speedView_}) {
        QFrame* cursor = view == distanceView_ ? distanceCursor_ : speedCursor_;
        const QRectF area = view->chart()->plotArea();
        const auto* x = static_cast<QValueAxis*>(view->chart()->axes(Qt::Horizontal).at(0));
        bool inside = cursorTime_ && *cursorTime_ >= x->min() && *cursorTime_ <= x->max() && x->max() > x->min();
        if (inside) {
            const double at = area.left() + (*cursorTime_ - x->min()) / (x->max() - x->min()) * area.width();
            const QPoint top = view->mapFromScene(view->chart()->mapToScene(QPointF(at, area.top())));
            const QRect geometry(top.x() - 1, top.y(), 2, static_cast<int>(area.height()));
            if (cursor->geometry() != geometry)
                cursor->setGeometry(geometry);
        }
        cursor->setVisible(inside);
    }
}
