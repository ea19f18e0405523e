#pragma once

#include "app/analysis/analysisresult.h"
#include "tuning/roundticks.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class ChartLegend;
class QChart;
class QChartView;
class QFrame;
class QLineSeries;

/// The analysis's two plots, distance from the centre and speed against model time, with
/// the BaseOrbit radius, the settled band, the capture time, MaxSpeed and a run cursor. The
/// time axis grows to keep the run cursor in view (unless zoomed). User-interface thread only.
class PlotsView : public QWidget {
    Q_OBJECT

public:
    explicit PlotsView(QWidget* parent = nullptr);

    /// Plots `result` (kept, to plot again at another width).
    void showResult(std::shared_ptr<const AnalysisResult> result);
    /// Puts the run cursor at this model time, or takes it away.
    void setCursorTime(std::optional<double> time);
    /// The distance and speed charts, for the workbench's overlays.
    QChart* distanceChart() const;
    QChart* speedChart() const;
    QWidget* distanceView() const;
    QWidget* speedView() const;
    /// Their legends, below each.
    ChartLegend* distanceLegend() const { return distanceLegend_; }
    ChartLegend* speedLegend() const { return speedLegend_; }
    /// Widens a chart's time and value ranges to what an overlay draws on it, before the
    /// axes are set: each axis is set once a replot, as each change draws every series again.
    using Widen = std::function<void(const QChart* chart, AxisRange& time, AxisRange& values)>;
    void setWiden(Widen widen) { widen_ = std::move(widen); }

signals:
    /// The plots have been drawn again; overlays may widen the axes now.
    void replotted();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void replot();
    void drawLevels(double end);
    void followCursor();
    void applyCursor();

    std::shared_ptr<const AnalysisResult> shown_;
    Widen widen_;
    /// The result whose series are drawn, and the time axis's end they were thinned to.
    std::shared_ptr<const AnalysisResult> drawn_;
    double drawnSpan_ = 0;
    std::pair<int, int> drawnColumns_; ///< and the distance and speed plots' columns
    std::optional<double> cursorTime_;
    bool zoomed_ = false; ///< showing a range zoom or pan chose, not the whole run
    /// The time and value ranges of each plot as last replotted, that zoom and pan keep within.
    std::pair<AxisRange, AxisRange> distanceWhole_, speedWhole_;

    QChartView* distanceView_ = nullptr;
    QChartView* speedView_ = nullptr;
    QLineSeries* distanceSeries_ = nullptr;
    QLineSeries* orbitLine_ = nullptr;
    QLineSeries* bandLow_ = nullptr;
    QLineSeries* bandHigh_ = nullptr;
    QLineSeries* captureLine_ = nullptr;
    QFrame* distanceCursor_ = nullptr;
    QLineSeries* speedSeries_ = nullptr;
    QLineSeries* maxSpeedLine_ = nullptr;
    QFrame* speedCursor_ = nullptr;
    ChartLegend* distanceLegend_ = nullptr;
    ChartLegend* speedLegend_ = nullptr;
};
