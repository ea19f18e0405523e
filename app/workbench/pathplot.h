#pragma once

#include "app/workbench/pinoverlay.h"

#include <QChartView>

#include <memory>
#include <optional>
#include <vector>

class QGraphicsSimpleTextItem;
class QLineSeries;
class QValueAxis;

/// Puts `x` and `y`, the axes of `chart` (its plot area set), about `xs` by `ys` at one
/// length unit to as many pixels across as up, `margin` times the least that holds both.
void showAtEqualScales(const QChart& chart, QValueAxis* x, QValueAxis* y, const Extent& xs, const Extent& ys, double margin);

/// The ship's x-y path about the centre with the BaseOrbit circle, at equal scales on both
/// axes, the current entry's path with the pinned entries' overlaid: the orbit's shape of
/// several ships side by side. The plot area is set here, inside the view with room for
/// the labels and a legend that wraps, so that nothing is drawn outside the axes. The
/// wheel, a rubber band and a drag zoom and pan; a double-click fits all again.
/// User-interface thread only.
class PathPlot : public QChartView {
    Q_OBJECT

public:
    explicit PathPlot(QWidget* parent = nullptr);

    /// Shows the current path (null: none) about a circle of radius `baseOrbit`.
    void setCurrent(std::shared_ptr<const EntrySeries> series, double baseOrbit);
    /// Draws these pins instead of the ones drawn now.
    void setPins(std::vector<PinnedSeries> pins);

    /// The pins' path series, for tests.
    QList<QLineSeries*> pinSeries() const { return pins_; }
    /// The BaseOrbit circle, for tests.
    QLineSeries* circle() const { return circle_; }
    /// Length units per pixel along x and along y, for tests.
    std::pair<double, double> unitsPerPixel() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();
    void fit();

    QGraphicsSimpleTextItem* title_ = nullptr; ///< the chart's title, placed by layOut()
    QValueAxis* x_ = nullptr;
    QValueAxis* y_ = nullptr;
    QLineSeries* circle_ = nullptr;
    QLineSeries* current_ = nullptr;
    QList<QLineSeries*> pins_;
    Extent xExtent_, yExtent_; ///< of all drawn, kept with the series rather than read from them
    Extent pinsX_, pinsY_;
    std::optional<QRectF> zoomed_; ///< the values asked for by zoom and pan, or none: fit all
    /// What setCurrent() drew last, while the pins are the same: the same again is not
    /// handed to the chart, as every series given costs a drawing of the plot.
    std::shared_ptr<const EntrySeries> drawnSeries_;
    std::optional<double> drawnOrbit_;
};
