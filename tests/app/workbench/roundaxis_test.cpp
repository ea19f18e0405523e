// Every axis chooses its ticks from its length in pixels and its labels' width: round
// steps, whole labels that neither overlap nor crowd, and a few of them where there is room.
#include "app/workbench/roundaxis.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QLineSeries>

#include "tests/support/roundstep.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Case {
    double lo, hi;
    double pixels;
    Qt::Orientation orientation;
    std::size_t fewest; ///< ticks there must be at least
};

// The ranges the plots were seen to label badly, at the lengths they had: a pinned MaxSpeed
// 1e999 (speeds to 1e300), a BaseOrbit 0 pin then 5000 (time to 1e5), a TimeFactor 100 run,
// a TimeFactor 1e308 one, the path plot's x about +-20000; and the same along short axes.
const Case Cases[] = {
    {0, 1e300, 600, Qt::Horizontal, 2},     {0, 1e300, 250, Qt::Horizontal, 1},
    {0, 2.2e300, 1100, Qt::Horizontal, 3},  {0, 100000, 300, Qt::Horizontal, 3},
    {0, 100000, 120, Qt::Horizontal, 1},    {0, 2000, 480, Qt::Horizontal, 3},
    {0, 20.5, 200, Qt::Horizontal, 3},      {-27000, 27000, 260, Qt::Horizontal, 3},
    {-21033.7, 21033.7, 180, Qt::Horizontal, 3}, {-1.5e-7, 2.5e-7, 300, Qt::Horizontal, 3},
    {0, 1e300, 150, Qt::Vertical, 3},       {-27000, 27000, 90, Qt::Vertical, 3},
    {0, 1, 40, Qt::Vertical, 1},            {1e6, 1.01e6, 700, Qt::Horizontal, 3},
};

} // namespace

TEST(RoundAxis, TheLabelsOfEveryAxisFitItsLengthWholeAndApart)
{
    QFont font = QApplication::font();
    const QFontMetricsF metrics(font);
    for (const Case& c : Cases) {
        SCOPED_TRACE(testing::Message() << c.lo << " .. " << c.hi << " over " << c.pixels << " px, "
                                        << (c.orientation == Qt::Horizontal ? "across" : "up"));
        const AxisRange range = fitTicks(axisRange(c.lo, c.hi, false), c.pixels, font, c.orientation);
        EXPECT_TRUE(testsupport::isRoundStep(range.step)) << range.step;
        const std::vector<double> ticks = ticksWithin(range);
        EXPECT_GE(ticks.size(), c.fewest);
        EXPECT_LE(ticks.size(), 6u);
        const double perUnit = c.pixels / (range.hi - range.lo);
        for (std::size_t i = 0; i + 1 < ticks.size(); ++i) {
            const double apart = (ticks[i + 1] - ticks[i]) * perUnit;
            const QString a = tickLabel(ticks[i]), b = tickLabel(ticks[i + 1]);
            EXPECT_NE(a, b);
            // Centred on their ticks: half of each label between them, and some room.
            const double need = c.orientation == Qt::Horizontal
                                    ? (metrics.horizontalAdvance(a) + metrics.horizontalAdvance(b)) / 2 + metrics.horizontalAdvance('0')
                                    : metrics.height() * 1.25;
            EXPECT_GE(apart, need) << a.toStdString() << " and " << b.toStdString();
        }
    }
}

// The time axes of a chart take their ticks from the chart's width: at half the width,
// no more ticks than fit, and never fewer than one.
TEST(RoundAxis, AChartsAxisTakesTheTicksItsPlotHasRoomFor)
{
    QChartView view(new QChart);
    auto* axis = new QValueAxis;
    view.chart()->addAxis(axis, Qt::AlignBottom);
    auto* series = new QLineSeries;
    view.chart()->addSeries(series);
    series->attachAxis(axis);
    view.show();
    std::size_t wide = 0;
    for (const int width : {1400, 400}) {
        view.resize(width, 300);
        QApplication::processEvents();
        applyFittedRange(*view.chart(), axis, axisRange(0, 100000, false));
        const std::size_t ticks = ticksWithin(AxisRange{axis->min(), axis->max(), axis->tickInterval()}).size();
        EXPECT_GE(ticks, 1u);
        EXPECT_LE(ticks * QFontMetricsF(axis->labelsFont()).horizontalAdvance(QStringLiteral("100000")),
                  axisPixels(*view.chart(), Qt::Horizontal));
        if (width == 1400)
            wide = ticks;
        else
            EXPECT_LT(ticks, wide);
    }
}
