#include "app/analysis/plotspicture.h"

#include "app/workbench/chartlegend.h"
#include "app/workbench/entryseries.h"
#include "app/workbench/pathplot.h"
#include "app/workbench/roundaxis.h"
#include "platform/picture.h"

#include <QAreaSeries>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

#include <algorithm>

namespace {

QValueAxis* axisCopy(const QAbstractAxis* from)
{
    auto* axis = new QValueAxis;
    const auto* value = qobject_cast<const QValueAxis*>(from);
    if (!value)
        return axis;
    axis->setTitleText(value->titleText());
    axis->setLabelFormat(value->labelFormat());
    if (value->tickInterval() > 0)
        applyAxisRange(axis, AxisRange{value->min(), value->max(), value->tickInterval()});
    else
        axis->setRange(value->min(), value->max());
    return axis;
}

void copyLine(const QLineSeries& from, QLineSeries& to)
{
    to.setName(from.name());
    to.setPen(from.pen());
    to.setVisible(from.isVisible());
}

/// `from` with the same title, axes and (line and band) series, its points included.
QChart* chartCopy(const QChart& from)
{
    auto* chart = new QChart;
    chart->setTitle(from.title());
    chart->setTitleFont(from.titleFont());
    const auto horizontal = from.axes(Qt::Horizontal);
    const auto vertical = from.axes(Qt::Vertical);
    QValueAxis* x = axisCopy(horizontal.isEmpty() ? nullptr : horizontal.front());
    QValueAxis* y = axisCopy(vertical.isEmpty() ? nullptr : vertical.front());
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* s : from.series()) {
        if (const auto* line = qobject_cast<const QLineSeries*>(s)) {
            auto* copy = new QLineSeries;
            copyLine(*line, *copy);
            // Points last: each axis attached would draw them again.
            chart->addSeries(copy);
            copy->attachAxis(x);
            copy->attachAxis(y);
            // At the picture's width, not the window's.
            const QVariant whole = line->property(WholePoints);
            copy->replace(whole.isValid() ? whole.value<QList<QPointF>>() : line->points());
        } else if (const auto* area = qobject_cast<const QAreaSeries*>(s)) {
            auto* upper = new QLineSeries;
            auto* lower = area->lowerSeries() ? new QLineSeries : nullptr;
            auto* copy = new QAreaSeries(upper, lower);
            // The band's bounds are its own: they go with it.
            upper->setParent(copy);
            if (lower)
                lower->setParent(copy);
            copy->setName(area->name());
            copy->setPen(area->pen());
            copy->setBrush(area->brush());
            copy->setVisible(area->isVisible());
            chart->addSeries(copy);
            copy->attachAxis(x);
            copy->attachAxis(y);
            if (area->upperSeries())
                upper->replace(area->upperSeries()->points());
            if (lower)
                lower->replace(area->lowerSeries()->points());
        }
    }
    return chart;
}

/// `chart`'s plot area set by hand, as large a rectangle as its labels leave, and its axes
/// about all its lines at one scale for both, so that a circle is drawn round: from the
/// points, not the window's axes, so that the picture does not depend on the window.
void equalScales(QChart& chart)
{
    const auto horizontal = chart.axes(Qt::Horizontal);
    const auto vertical = chart.axes(Qt::Vertical);
    auto* x = horizontal.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(horizontal.front());
    auto* y = vertical.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(vertical.front());
    if (!x || !y)
        return;
    const QFontMetricsF labels(x->labelsFont());
    const QFontMetricsF title(chart.titleFont());
    const QSizeF size = chart.size();
    const double left = labels.horizontalAdvance(QStringLiteral("-8.88888e+30")) + labels.height() + 16;
    const double top = title.height() + 16;
    const double right = labels.horizontalAdvance(QStringLiteral("-8.88888e+30")) / 2 + 8;
    const double below = 2 * labels.height() + 16;
    const QRectF area(QPointF(left, top), QSizeF(std::max(10.0, size.width() - left - right),
                                                 std::max(10.0, size.height() - top - below)));
    chart.setPlotArea(area);
    Extent xs, ys;
    for (const QAbstractSeries* s : chart.series())
        if (const auto* line = qobject_cast<const QLineSeries*>(s))
            for (const QPointF& p : line->points()) {
                xs.take(p.x());
                ys.take(p.y());
            }
    showAtEqualScales(chart, x, y, xs, ys, 1.05);
}

} // namespace

PlotsPicture::PlotsPicture(QSize size, const QString& title, const QString& detail, const QList<const QChart*>& charts,
                           const QChart* path)
    : image_(platform::captionBand(size, title, detail))
    , scene_(std::make_unique<QGraphicsScene>())
{
    // Copies now, all at once: the pictures' charts show one moment of the window, whatever
    // changes in it between the steps.
    const auto copy = [this](const QChart& from) {
        Part part;
        part.chart = chartCopy(from);
        part.legend = std::make_unique<ChartLegend>(part.chart); // hides the chart's own
        part.legend->setAttribute(Qt::WA_DontShowOnScreen);
        scene_->addItem(part.chart);
        parts_.push_back(std::move(part));
    };
    for (const QChart* from : charts)
        copy(*from);
    const std::size_t timePlots = parts_.size();
    if (path)
        copy(*path);
    if (parts_.empty())
        return;
    // The path's panel as wide as the height under the caption allows a square plot, at most
    // two fifths of the picture.
    const int below = size.height() - platform::CaptionHeight;
    const int pathWidth = path ? std::min(size.width() * 2 / 5, below) : 0;
    const int width = size.width() - pathWidth;
    int legends = 0;
    for (std::size_t i = 0; i < timePlots; ++i)
        legends += std::max(0, parts_[i].legend->heightForWidth(width));
    const int each = timePlots > 0 ? std::max(1, (below - legends) / static_cast<int>(timePlots)) : 0;
    int top = platform::CaptionHeight;
    for (std::size_t i = 0; i < timePlots; ++i) {
        Part& part = parts_[i];
        part.place = QRect(0, top, width, each);
        top += each + std::max(0, part.legend->heightForWidth(width));
    }
    if (path) {
        Part& part = parts_.back();
        const int legend = std::max(0, part.legend->heightForWidth(pathWidth));
        part.place = QRect(width, platform::CaptionHeight, pathWidth, std::max(1, below - legend));
    }
    for (Part& part : parts_) {
        part.chart->setPos(part.place.topLeft());
        part.chart->resize(part.place.size());
        part.legend->resize(part.place.width(), std::max(0, part.legend->heightForWidth(part.place.width())));
    }
    // The time plots' ticks for the picture's lengths; the path at equal scales.
    for (std::size_t i = 0; i < timePlots; ++i)
        for (QAbstractAxis* axis : parts_[i].chart->axes())
            if (auto* value = qobject_cast<QValueAxis*>(axis); value && value->tickInterval() > 0)
                applyFittedRange(*parts_[i].chart, value, AxisRange{value->min(), value->max(), value->tickInterval()});
    if (path)
        equalScales(*parts_.back().chart);
}

PlotsPicture::~PlotsPicture() = default;

bool PlotsPicture::step()
{
    if (next_ >= parts_.size())
        return false;
    Part& part = parts_[next_++];
    // Laid out for its size here, not when an event gets round to it.
    if (QGraphicsLayout* layout = part.chart->layout())
        layout->activate();
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(part.place);
    scene_->render(&painter, area, area);
    part.legend->render(&painter, part.place.bottomLeft() + QPoint(0, 1), QRegion(), QWidget::DrawChildren);
    return next_ < parts_.size();
}
