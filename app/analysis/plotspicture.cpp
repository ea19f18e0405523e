#include "app/analysis/plotspicture.h"

#include "app/workbench/chartlegend.h"
#include "app/workbench/entryseries.h"
#include "app/workbench/roundaxis.h"
#include "platform/picture.h"

#include <QAreaSeries>
#include <QChart>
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

} // namespace

PlotsPicture::PlotsPicture(QSize size, const QString& title, const QString& detail, const QList<const QChart*>& charts)
    : image_(platform::captionBand(size, title, detail))
    , scene_(std::make_unique<QGraphicsScene>())
{
    // Copies now, all at once: the pictures' charts show one moment of the window, whatever
    // changes in it between the steps.
    const int width = size.width();
    int legends = 0;
    for (const QChart* from : charts) {
        Part part;
        part.chart = chartCopy(*from);
        part.legend = std::make_unique<ChartLegend>(part.chart); // hides the chart's own
        part.legend->setAttribute(Qt::WA_DontShowOnScreen);
        legends += std::max(0, part.legend->heightForWidth(width));
        scene_->addItem(part.chart);
        parts_.push_back(std::move(part));
    }
    if (parts_.empty())
        return;
    const int room = size.height() - platform::CaptionHeight - legends;
    const int each = std::max(1, room / static_cast<int>(parts_.size()));
    int top = platform::CaptionHeight;
    for (Part& part : parts_) {
        part.top = top;
        part.height = each;
        part.chart->setPos(0, top);
        part.chart->resize(width, each);
        part.legend->resize(width, std::max(0, part.legend->heightForWidth(width)));
        top += each + part.legend->height();
    }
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
    const QRectF area(0, part.top, image_.width(), part.height);
    scene_->render(&painter, area, area);
    part.legend->render(&painter, QPoint(0, part.top + part.height), QRegion(), QWidget::DrawChildren);
    return next_ < parts_.size();
}
