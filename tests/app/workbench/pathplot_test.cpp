// The path plot is a true picture: one scale on both axes, the BaseOrbit circle about the
// axes' origin, nothing outside the axes, whole labels, and zoom and pan that keep it so.
#include "app/workbench/entryseries.h"
#include "app/workbench/pathplot.h"
#include "app/workbench/roundaxis.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLineSeries>
#include <QTest>
#include <QValueAxis>
#include <QWheelEvent>

#include "tests/support/roundaxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

/// A run that starts far off the circle, in one corner: its extent is lopsided about 0.
std::shared_ptr<const EntrySeries> offsetRun()
{
    std::vector<double> distance, speed;
    PathThinner path;
    for (int i = 0; i <= 1000; ++i) {
        const double t = i / 1000.0;
        path.add(3000 + 24000 * t, -27900 * (1 - t) + 2000 * t);
        distance.push_back(1);
        speed.push_back(1);
    }
    return std::make_shared<const EntrySeries>(makeEntrySeries(distance, speed, path.take(), 1));
}

/// A ship that never turns (BaseOrbit 0): along y = 0 from -25000 out to 1e9.
std::shared_ptr<const EntrySeries> straightRun()
{
    std::vector<double> distance, speed;
    PathThinner path;
    for (int i = 0; i <= 1000; ++i) {
        path.add(-25000 + 1e6 * i, 0);
        distance.push_back(1);
        speed.push_back(1);
    }
    return std::make_shared<const EntrySeries>(makeEntrySeries(distance, speed, path.take(), 1));
}

const QRgb Aqua = qRgb(0, 255, 255);

/// The view's rectangle of the chart's plot area.
QRectF plotArea(PathPlot& plot)
{
    return plot.mapFromScene(plot.chart()->mapToScene(plot.chart()->plotArea())).boundingRect();
}

/// The box of the circle's own pixels (its colour exactly) in the view's picture, outside
/// the legend's swatch: within the plot area and a little around it.
QRect circlePixels(PathPlot& plot)
{
    const QImage image = plot.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect around = plotArea(plot).toAlignedRect().adjusted(-20, -20, 20, 20) & image.rect();
    QRect box;
    for (int y = around.top(); y <= around.bottom(); ++y)
        for (int x = around.left(); x <= around.right(); ++x)
            if (image.pixel(x, y) == Aqua)
                box |= QRect(x, y, 1, 1);
    return box;
}

QPointF viewPoint(PathPlot& plot, QPointF value)
{
    QChart* chart = plot.chart();
    return plot.mapFromScene(chart->mapToScene(chart->mapToPosition(value, plot.circle())));
}

/// The axis label reading `text` on the y axis (left of the plot area) or the x axis (below
/// it), in the view's coordinates; empty when there is none.
QRectF axisLabel(PathPlot& plot, const QString& text, Qt::Orientation orientation)
{
    const QRectF area = plotArea(plot);
    for (QGraphicsItem* item : plot.scene()->items())
        if (auto* label = dynamic_cast<QGraphicsTextItem*>(item); label && label->isVisible() && label->toPlainText() == text) {
            const QRectF box = plot.mapFromScene(label->sceneBoundingRect()).boundingRect();
            if (orientation == Qt::Vertical ? box.right() <= area.left() + 1 : box.top() >= area.bottom() - 1)
                return box;
        }
    return {};
}

} // namespace

TEST(PathPlot, TheCircleIsCentredOnTheOriginAndAllIsDrawnInsideTheAxes)
{
    PathPlot plot;
    PinnedSeries pin{0, QStringLiteral("Agility 2.029725 -> 0.5"), offsetRun()};
    plot.setPins({pin});
    plot.setCurrent(offsetRun(), 5000);
    plot.show();
    for (const QSize size : {QSize(300, 300), QSize(420, 700), QSize(900, 400), QSize(1200, 1000)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        plot.resize(size);
        testsupport::pumpEvents(30);
        const auto [x, y] = plot.unitsPerPixel();
        EXPECT_NEAR(x / y, 1.0, 0.01);
        testsupport::expectRoundAxes(*plot.chart(), 0, 12);
        // A few labelled ticks across, not a lone "0" while +-20000 is in view.
        if (size.width() >= 420) {
            const auto* across = static_cast<const QValueAxis*>(plot.chart()->axes(Qt::Horizontal).front());
            EXPECT_GE(ticksWithin(AxisRange{across->min(), across->max(), across->tickInterval()}).size(), 3u)
                << across->min() << " .. " << across->max() << " by " << across->tickInterval();
        }

        const QRect circle = circlePixels(plot);
        ASSERT_FALSE(circle.isEmpty());
        const QPointF origin = viewPoint(plot, QPointF(0, 0));
        const QPointF centre = QRectF(circle).center();
        EXPECT_NEAR(centre.x(), origin.x(), 1.0);
        EXPECT_NEAR(centre.y(), origin.y(), 1.0);
        // Round: as wide as high, and as wide as its radius at this scale.
        EXPECT_NEAR(circle.width(), circle.height(), 1.5);
        EXPECT_NEAR(circle.width() / 2.0, 5000 / x, 2.0);
        // Inside the plot area, which is inside the view.
        const QRectF area = plotArea(plot);
        EXPECT_TRUE(area.adjusted(-2, -2, 2, 2).contains(QRectF(circle)));
        EXPECT_TRUE(QRectF(plot.rect()).contains(area));
        // Whole labels, the legend's included, inside the view.
        for (QGraphicsItem* item : plot.scene()->items()) {
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item)) {
                EXPECT_FALSE(text->toPlainText().contains("...")) << text->toPlainText().toStdString();
                if (text->isVisible()) {
                    EXPECT_TRUE(QRectF(plot.rect()).adjusted(-1, -1, 1, 1).contains(
                        plot.mapFromScene(text->sceneBoundingRect()).boundingRect()))
                        << text->toPlainText().toStdString();
                }
            }
        }
        // The title, whole, inside the view above the plot area, and drawn there (with the
        // plot area set by hand the chart's own title was laid out nowhere).
        QRectF title;
        for (QGraphicsItem* item : plot.scene()->items())
            if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item); text && text->isVisible())
                if (text->text() == QStringLiteral("Path (length units)"))
                    title = plot.mapFromScene(text->sceneBoundingRect()).boundingRect();
        ASSERT_FALSE(title.isEmpty());
        EXPECT_TRUE(QRectF(plot.rect()).contains(title));
        EXPECT_LE(title.bottom(), area.top());
        const QImage shown = plot.grab().toImage();
        int inked = 0;
        for (int py = static_cast<int>(title.top()); py < static_cast<int>(title.bottom()); ++py)
            for (int px = static_cast<int>(title.left()); px < static_cast<int>(title.right()); ++px)
                inked += qGray(shown.pixel(px, py)) < 128;
        EXPECT_GT(inked, 50);
    }
}

// The axes' labels stand where the lines are drawn, after pins change and the plot is
// resized: a pinned path along y = 0 was once drawn at y = 2.6e8 by labels left where an
// earlier plot area put them.
TEST(PathPlot, TheAxesLabelTheLinesWhereTheyAreAfterPinsAndResizes)
{
    PathPlot plot;
    plot.resize(600, 700);
    plot.show();
    PinnedSeries first{0, QStringLiteral("First try"), offsetRun()};
    plot.setPins({first});
    plot.setCurrent(offsetRun(), 5000);
    testsupport::pumpEvents(30);
    plot.setPins({first, PinnedSeries{1, QStringLiteral("BaseOrbit 5000 -> 0"), straightRun()}});
    plot.setCurrent(straightRun(), 0);
    testsupport::pumpEvents(30);
    plot.setCurrent(offsetRun(), 5000);
    for (const QSize size : {QSize(360, 466), QSize(360, 313), QSize(500, 300), QSize(360, 466)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        // As a window manager resizes: a size on the way, then the last, before any events.
        plot.resize(size + QSize(40, 120));
        plot.resize(size);
        testsupport::pumpEvents(30);
        const QPointF origin = viewPoint(plot, QPointF(0, 0));
        const QRectF y0 = axisLabel(plot, QStringLiteral("0"), Qt::Vertical);
        const QRectF x0 = axisLabel(plot, QStringLiteral("0"), Qt::Horizontal);
        ASSERT_FALSE(y0.isEmpty());
        ASSERT_FALSE(x0.isEmpty());
        EXPECT_NEAR(y0.center().y(), origin.y(), 2.0);
        EXPECT_NEAR(x0.center().x(), origin.x(), 2.0);
        EXPECT_TRUE(QRectF(plot.rect()).contains(x0)); // the x axis not cut off
    }
}

TEST(PathPlot, WheelRubberBandDragAndDoubleClickZoomPanAndFit)
{
    PathPlot plot;
    plot.setCurrent(offsetRun(), 5000);
    plot.resize(600, 600);
    plot.show();
    testsupport::pumpEvents(30);
    const auto shown = [&plot] {
        const auto* x = static_cast<QValueAxis*>(plot.chart()->axes(Qt::Horizontal)[0]);
        const auto* y = static_cast<QValueAxis*>(plot.chart()->axes(Qt::Vertical)[0]);
        return QRectF(QPointF(x->min(), y->min()), QPointF(x->max(), y->max()));
    };
    const QRectF fitted = shown();
    QWidget* viewport = plot.viewport();
    const QPoint middle = viewPoint(plot, QPointF(0, 0)).toPoint();

    const struct {
        const char* what;
        std::function<void()> act;
        std::function<void(const QRectF& before, const QRectF& after)> check;
    } steps[] = {
        {"wheel forward zooms in about the pointer",
         [&] {
             QWheelEvent wheel(middle, viewport->mapToGlobal(middle), {}, QPoint(0, 120), Qt::NoButton, {},
                               Qt::NoScrollPhase, false);
             QApplication::sendEvent(viewport, &wheel);
         },
         [](const QRectF& before, const QRectF& after) {
             EXPECT_NEAR(after.width() / before.width(), 0.8, 0.01);
             EXPECT_LT(after.left(), 0);
             EXPECT_GT(after.right(), 0);
         }},
        {"right drag pans",
         [&] {
             QTest::mousePress(viewport, Qt::RightButton, {}, middle);
             QTest::mouseMove(viewport, middle + QPoint(50, 0));
             QTest::mouseRelease(viewport, Qt::RightButton, {}, middle + QPoint(50, 0));
         },
         [](const QRectF& before, const QRectF& after) {
             EXPECT_LT(after.left(), before.left()); // the picture follows the pointer
             EXPECT_NEAR(after.width(), before.width(), before.width() * 1e-9);
         }},
        {"a rubber band zooms into its box",
         [&] {
             QTest::mousePress(viewport, Qt::LeftButton, {}, middle - QPoint(40, 40));
             QTest::mouseMove(viewport, middle + QPoint(40, 40));
             QTest::mouseRelease(viewport, Qt::LeftButton, {}, middle + QPoint(40, 40));
         },
         [](const QRectF& before, const QRectF& after) { EXPECT_LT(after.width(), before.width() / 2); }},
        {"a double-click fits all again", [&] { QTest::mouseDClick(viewport, Qt::LeftButton, {}, middle); },
         [&](const QRectF&, const QRectF& after) { EXPECT_EQ(after, fitted); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const QRectF before = shown();
        step.act();
        testsupport::pumpEvents(10);
        step.check(before, shown());
        const auto [x, y] = plot.unitsPerPixel();
        EXPECT_NEAR(x / y, 1.0, 0.01);
        testsupport::expectRoundAxes(*plot.chart(), 0, 12);
    }
}
