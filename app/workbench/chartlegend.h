#pragma once

#include <QLabel>
#include <QPointer>

class QChart;

/// A chart's legend as a label below it: for each named, visible series a swatch in its
/// colour and its whole name, the entries wrapping onto more lines as the width asks. The
/// chart's own legend is hidden: it cuts every name short ("Bas...") to share one row. The
/// chart tells no one of series added or removed: whoever changes them calls refresh().
/// User-interface thread only.
class ChartLegend : public QLabel {
    Q_OBJECT

public:
    explicit ChartLegend(QChart* chart, QWidget* parent = nullptr);

    /// Reads the chart's series again: after one was added, removed, hidden, shown or renamed.
    void refresh();
    /// The names shown, in order, for tests.
    QStringList entries() const { return entries_; }

private:
    QPointer<QChart> chart_;
    QStringList entries_;
};
