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

/// A pinned entry's colour and dash, by its pin slot (0 to 5): every view draws a pin the
/// same way, so one legend reads for all of them. A line that goes across its plot more
/// than MostDashedSweeps times (see EntrySeries) is drawn solid in its colour: its dashes
/// would take seconds to draw.
QPen pinPen(int slot, qreal width = 1.5, double sweeps = 0);
constexpr double MostDashedSweeps = 100;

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
    /// Widens the plots' axes to the pins' extent; call after the plots replot.
    void widenAxes();
    /// Widens `time` and `values`, meant for `chart`'s axes, to the pins drawn there, so
    /// that a replot sets each axis once.
    void widen(const QChart* chart, AxisRange& time, AxisRange& values) const;

    /// The series drawn in the distance (speed) plot, one per pin, for tests.
    QList<QLineSeries*> distanceSeries() const { return distance_; }
    QList<QLineSeries*> speedSeries() const { return speed_; }

private:
    QChart* distanceChart_;
    QChart* speedChart_;
    std::vector<PinnedSeries> pins_;
    QList<QLineSeries*> distance_;
    QList<QLineSeries*> speed_;
};
