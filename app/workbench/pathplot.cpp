#include "app/workbench/pathplot.h"

#include "app/workbench/chartnavigator.h"
#include "app/workbench/roundaxis.h"
#include "motion/figures.h"

#include <QChart>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QLegend>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr QRgb Aqua = 0xFF00FFFF;
constexpr int CirclePoints = 360;
const QColor CurrentColour(0xC0, 0, 0);

} // namespace

PathPlot::PathPlot(QWidget* parent)
    : QChartView(new QChart, parent)
{
    // The unit in the title: the axes are x and y, and the card may be narrow.
    chart()->setTitle(QStringLiteral("Path (length units)"));
    // With its plot area set by hand the chart no longer lays out its own title, which then
    // showed nowhere: the title is drawn by an item of ours, placed by layOut().
    chart()->setTitleBrush(Qt::transparent);
    title_ = new QGraphicsSimpleTextItem(chart()->title(), chart());
    title_->setFont(chart()->titleFont());
    title_->setBrush(palette().text());
    // Placed by layOut(), below the axes, a name a line: a legend attached to the chart
    // cuts each name to share one row.
    chart()->legend()->detachFromChart();
    chart()->legend()->setAlignment(Qt::AlignLeft);
    chart()->legend()->setBackgroundVisible(false);
    x_ = new QValueAxis;
    y_ = new QValueAxis;
    x_->setTitleText(QStringLiteral("x"));
    y_->setTitleText(QStringLiteral("y"));
    for (QValueAxis* axis : {x_, y_})
        axis->setLabelFormat(QStringLiteral("%.6g"));
    chart()->addAxis(x_, Qt::AlignBottom);
    chart()->addAxis(y_, Qt::AlignLeft);
    circle_ = new QLineSeries;
    const std::string_view orbit = motion::infoOf(motion::Field::BaseOrbit).label;
    circle_->setName(QString::fromLatin1(orbit.data(), static_cast<qsizetype>(orbit.size())));
    circle_->setPen(QPen(QColor::fromRgba(Aqua), 2));
    current_ = new QLineSeries;
    current_->setName(QStringLiteral("current"));
    current_->setPen(QPen(CurrentColour, 1.5));
    for (QLineSeries* s : {circle_, current_}) {
        chart()->addSeries(s);
        s->attachAxis(x_);
        s->attachAxis(y_);
    }
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(150, 150);
    new ChartNavigator(this, [this](std::optional<QRectF> values) {
        zoomed_ = values;
        fit();
    });
}

void PathPlot::setCurrent(std::shared_ptr<const EntrySeries> series, double baseOrbit)
{
    if (drawnOrbit_ && series == drawnSeries_ && motion::sameBits(*drawnOrbit_, baseOrbit))
        return;
    drawnSeries_ = series;
    drawnOrbit_ = baseOrbit;
    current_->setPen(linePen(CurrentColour, 1.5, Qt::SolidLine, series ? series->pathSweeps : 0));
    current_->replace(series ? series->path : QList<QPointF>{});
    QList<QPointF> circle;
    const double r = std::min(std::abs(baseOrbit), AxisLimit);
    xExtent_ = pinsX_;
    yExtent_ = pinsY_;
    if (std::isfinite(r) && r > 0) {
        circle.reserve(CirclePoints + 1);
        for (int i = 0; i <= CirclePoints; ++i) {
            const double a = 2 * std::numbers::pi * i / CirclePoints;
            circle.append(QPointF(r * std::cos(a), r * std::sin(a)));
        }
        xExtent_.take(Extent{-r, r});
        yExtent_.take(Extent{-r, r});
    }
    if (series) {
        xExtent_.take(series->pathX);
        yExtent_.take(series->pathY);
    }
    circle_->replace(circle);
    fit();
}

void PathPlot::setPins(std::vector<PinnedSeries> pins)
{
    for (QLineSeries* s : pins_) {
        chart()->removeSeries(s);
        delete s;
    }
    pins_.clear();
    pinsX_ = pinsY_ = Extent{};
    drawnOrbit_.reset(); // the extents are made again with the current path's
    for (const PinnedSeries& pin : pins) {
        auto* s = new QLineSeries;
        s->setName(pin.name);
        s->setPen(pinPen(pin.slot, 1.5, pin.series ? pin.series->pathSweeps : 0));
        // Points last: adding a series and attaching each axis draws its line each time.
        chart()->addSeries(s);
        s->attachAxis(x_);
        s->attachAxis(y_);
        if (pin.series) {
            s->replace(pin.series->path);
            pinsX_.take(pin.series->pathX);
            pinsY_.take(pin.series->pathY);
        }
        pins_.append(s);
    }
    xExtent_.take(pinsX_);
    yExtent_.take(pinsY_);
    layOut();
    fit();
}

void PathPlot::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    layOut();
    fit();
}

void PathPlot::layOut()
{
    // The plot area is fixed here, not left to the layout: the layout would move it with
    // the width of the axes' labels, which move with the ranges that equal scales set.
    const QSizeF size = chart()->size();
    const QFontMetrics title(chart()->titleFont());
    const QFontMetrics labels(x_->labelsFont());
    const QFontMetrics names(chart()->legend()->font());
    // The widest label "-1e+300" and the axis title beside it; the labels and title below.
    const double left = labels.horizontalAdvance(QStringLiteral("-8.88888e+300")) + labels.height() + 16;
    const double top = title.height() + 16;
    const double right = labels.horizontalAdvance(QStringLiteral("-8.88888e+30")) / 2 + 8;
    const double axisBelow = 2 * labels.height() + 16;
    // The legend's markers one below the other, each a swatch and its whole name.
    const double across = std::max(10.0, size.width() - 16);
    // None when the legend is shown elsewhere (hidden here).
    const double legendHeight =
        chart()->legend()->isVisibleTo(chart()) ? chart()->legend()->markers().size() * (names.height() + 6) + 8 : 0;
    const double below = axisBelow + legendHeight;
    const QRectF area(QPointF(left, top), QSizeF(std::max(10.0, size.width() - left - right),
                                                 std::max(10.0, size.height() - top - below)));
    chart()->setPlotArea(area);
    const QRectF named = title_->boundingRect();
    title_->setPos(std::max(0.0, area.center().x() - named.width() / 2), std::max(0.0, (top - named.height()) / 2));
    chart()->legend()->setGeometry(QRectF(8, area.bottom() + axisBelow, across, legendHeight));
    chart()->legend()->update();
    // The axes' grid and labels are placed by the chart's layout, which an area set by hand
    // leaves to a later pass that did not always come (a resize left them where the old area
    // put them, the lines moved): run it now.
    if (QGraphicsLayout* layout = chart()->layout()) {
        layout->invalidate();
        layout->activate();
    }
}

std::pair<double, double> PathPlot::unitsPerPixel() const
{
    const QRectF area = chart()->plotArea();
    return {(x_->max() - x_->min()) / area.width(), (y_->max() - y_->min()) / area.height()};
}

void PathPlot::fit()
{
    // What to show: all drawn, or what zoom and pan asked for.
    Extent xs = xExtent_, ys = yExtent_;
    if (zoomed_) {
        xs = Extent{zoomed_->left(), zoomed_->right()};
        ys = Extent{zoomed_->top(), zoomed_->bottom()};
    }
    showAtEqualScales(*chart(), x_, y_, xs, ys, zoomed_ ? 1.0 : 1.05);
}

void showAtEqualScales(const QChart& chart, QValueAxis* x, QValueAxis* y, const Extent& xs, const Extent& ys, double margin)
{
    // Held within what an axis can take first, so that the halves below cannot overflow.
    const AxisRange wantX = axisRange(xs.empty() ? -1 : xs.lo, xs.empty() ? 1 : xs.hi, false);
    const AxisRange wantY = axisRange(ys.empty() ? -1 : ys.lo, ys.empty() ? 1 : ys.hi, false);
    // One length unit is as many pixels across as up, so a circle is drawn round: the
    // tighter direction sets the scale and the other gets room on both sides.
    const QRectF area = chart.plotArea();
    const double width = std::max(1.0, area.width()), height = std::max(1.0, area.height());
    const double perPixel = std::max((wantX.hi / 2 - wantX.lo / 2) / width, (wantY.hi / 2 - wantY.lo / 2) / height) * margin;
    const double cx = wantX.lo / 2 + wantX.hi / 2, cy = wantY.lo / 2 + wantY.hi / 2;
    // Not widened to the step: that would break the equal scales. The ticks still fall on
    // multiples of it, as many as their labels have room for, whole and apart.
    applyFittedRange(chart, x, axisRange(cx - perPixel * width, cx + perPixel * width, false));
    applyFittedRange(chart, y, axisRange(cy - perPixel * height, cy + perPixel * height, false));
}
