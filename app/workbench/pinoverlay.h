#pragma once

#include "app/workbench/entryseries.h"
#include "tuning/roundticks.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPen>
#include <QString>

#include <memory>
#include <vector>

class QChart;
class QLineSeries;
class QXYSeries;

/// A pinned entry's colour and dash, by its pin slot (0 to 5): every view draws a pin the
/// same way, so one legend reads for all of them. A line that goes across its plot more
/// than MostDashedSweeps times (see EntrySeries) is drawn solid in its colour: its dashes
/// would take seconds to draw. Its width as linePen() gives it.
QPen pinPen(int slot, qreal width = 1.5, double sweeps = 0);
constexpr double MostDashedSweeps = 100;

/// A plotted line's pen: `width` wide, or one pixel when the line goes across its plot
/// more than WidestSweeps times. Such a line fills a band, its crossings a few pixels
/// apart, whichever the width; and the painter draws a line up to one pixel wide pixel by
/// pixel, where a wider one is outlined and filled as a polygon segment by segment, many
/// times the time for the same band.
QPen linePen(const QColor& color, qreal width, Qt::PenStyle style, double sweeps);
constexpr double WidestSweeps = 100;

/// Gives `series` its pen and remembers whether it goes across its plot more than
/// WidestSweeps times.
void setLinePen(QXYSeries& series, const QPen& pen, double sweeps);
/// Smooths the drawing of `chart`'s views unless a line of it goes across its plot more
/// than WidestSweeps times: smoothing such a band more than doubles its painting, which
/// keeps the user's events waiting, and shows nothing more.
void smoothUnlessDense(QChart& chart);

/// How many pixel columns a series drawn in `chart` is thinned to: the chart's width (its
/// plot's and its axes', known as soon as the view is resized, where the plot's own waits
/// for a layout), at most EntryColumns. Every point beyond two a column costs its line's
/// drawing and stroking and shows nothing more.
int plotColumns(const QChart& chart);

/// One pinned entry as the plots draw it.
struct PinnedSeries {
    int slot = 0;     ///< its colour and dash
    QString name;     ///< the legend's text
    std::shared_ptr<const EntrySeries> series;
};

/// The pinned entries drawn beside the current one in the distance and speed plots, each
/// with a legend entry of its name. The plots' own axes are widened to take them in after
/// every replot. User-interface thread only.
class PinOverlay : public QObject {
    Q_OBJECT

public:
    PinOverlay(QChart* distance, QChart* speed, QObject* parent = nullptr);

    /// Draws these pins instead of the ones drawn now.
    void setPins(std::vector<PinnedSeries> pins);
    /// Widens the plots' axes to the pins' extent, and thins the pins again when a plot's
    /// width changed; call after the plots replot.
    void widenAxes();
    /// Widens `time` and `values`, meant for `chart`'s axes, to the pins drawn there, so
    /// that a replot sets each axis once.
    void widen(const QChart* chart, AxisRange& time, AxisRange& values) const;

    /// The series drawn in the distance (speed) plot, one per pin, for tests.
    QList<QLineSeries*> distanceSeries() const { return distance_; }
    QList<QLineSeries*> speedSeries() const { return speed_; }

private:
    /// Hands each pin's points to its series, thinned to the charts' columns now.
    void thin();

    QChart* distanceChart_;
    QChart* speedChart_;
    std::vector<PinnedSeries> pins_;
    QList<QLineSeries*> distance_;
    QList<QLineSeries*> speed_;
    double span_ = 0;                          ///< the longest pin's end, seconds
    int distanceColumns_ = 0, speedColumns_ = 0; ///< what the pins were thinned to
};
