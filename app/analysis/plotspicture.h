#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class ChartLegend;
class QChart;
class QGraphicsScene;

/// The plots PNG's picture, drawn from copies of the window's charts (their series, levels,
/// pins and axes as they are when it is made) in a scene never shown: the window is neither
/// laid out again nor repainted, and its size and scroll position do not matter. Each chart
/// takes an equal share of the height under the caption, its legend whole below it; a path
/// chart, when given, a panel of its own on the right, at equal scales on both axes. The
/// drawing goes a chart per step(), so that the interface thread is never held for long.
/// User-interface thread only.
class PlotsPicture {
public:
    /// A picture of `size` with the caption `title` over `detail`, of `charts` top to bottom
    /// and `path` (if not null) beside them.
    PlotsPicture(QSize size, const QString& title, const QString& detail, const QList<const QChart*>& charts,
                 const QChart* path = nullptr);
    ~PlotsPicture();

    /// Draws the next chart; false once every one is drawn.
    bool step();
    /// The picture, whole once step() has returned false.
    const QImage& image() const { return image_; }

private:
    struct Part {
        QChart* chart = nullptr; ///< owned by the scene
        std::unique_ptr<ChartLegend> legend;
        QRect place; ///< of the chart, the legend below it
    };

    QImage image_;
    std::unique_ptr<QGraphicsScene> scene_;
    std::vector<Part> parts_;
    std::size_t next_ = 0;
};
