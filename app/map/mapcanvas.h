#pragma once

#include "analysis/grid.h"
#include "analysis/seek.h"
#include "motion/integrator.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

/// A figure's name as the dialog writes it ("MaxSpeed").
QString figureTitle(analysis::Figure figure);
/// A value as the map's labels show it (six significant digits).
QString mapNumber(double v);
/// Whether the window shows `outcome` in percent (offset: of BaseOrbit), where files and
/// the summary keep the fraction.
bool inPercent(analysis::Outcome outcome);
/// A value of `outcome` (as the summary holds it) as the window shows it, with its unit
/// where it has one: "1.2 %" for an offset of 0.012, "6283.19" for a period.
QString outcomeText(analysis::Outcome outcome, double v);

/// Draws a map: its cells in viridis with the cells that did not settle hatched, the
/// target's contour, a cross at the current figures, the axes, the colour bar and the
/// legend; and says which cell the pointer is on or clicks.
///
/// What depends only on the map, the colour column and the target (the cells' colours, the
/// scale, the contour) is worked out when one of them changes, not on each paint, so that a
/// hover or a moving cross costs one cheap repaint. User-interface thread only.
class MapCanvas : public QWidget {
    Q_OBJECT

public:
    explicit MapCanvas(QWidget* parent = nullptr);

    /// Shows `grid`; `coarse` when a finer one is on its way (the legend says so).
    void setGrid(std::shared_ptr<const analysis::Grid> grid, bool coarse = false);
    const std::shared_ptr<const analysis::Grid>& grid() const { return grid_; }
    void setColour(analysis::Outcome outcome);
    analysis::Outcome colour() const { return colour_; }
    void setTarget(std::optional<double> target);
    /// Where the cross stands, or none.
    void setCross(std::optional<motion::ShipFigures> figures);

    /// The rectangle the cells fill.
    QRect plotRect() const { return rect().adjusted(78, 14, -230, -52); }
    /// The cell (across, up) under a point, if any.
    std::optional<std::pair<std::size_t, std::size_t>> cellAt(QPoint point) const;
    /// Paints the whole canvas (also for the PNG).
    void draw(QPainter& p) const;

signals:
    /// The pointer is over cell (i, j), or off the cells (i = j = -1).
    void cellHovered(int i, int j, QPoint globalPosition);
    void cellClicked(int i, int j);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void rebuild();
    void drawAxes(QPainter& p, const QRect& plot) const;
    void drawScale(QPainter& p, const QRect& plot) const;

    std::shared_ptr<const analysis::Grid> grid_;
    analysis::Outcome colour_ = analysis::Outcome::Offset;
    std::optional<double> target_;
    std::optional<motion::ShipFigures> cross_;
    bool coarse_ = false;

    // Worked out by rebuild().
    QImage cells_;                          ///< a pixel a cell, the top row the highest up value
    std::vector<QRectF> unsettled_;         ///< runs of cells not settled, in cell units from the top left
    std::vector<analysis::Segment> contour_;
    double lo_ = 0, hi_ = 1;                ///< the colour bar's range
    bool valued_ = false;                   ///< some cell has a value
    /// cells_ at the plot's size, a pixel showing the cell cellAt() names for it; made at
    /// the first paint after a rebuild or a resize.
    mutable QImage scaled_;
};
