#pragma once

#include "analysis/grid.h"
#include "analysis/seek.h"
#include "motion/integrator.h"

#include <QFont>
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
/// The first pixel (counted from the plot's left or bottom edge, of `length`) that shows
/// cell k of n; k = n gives `length`. Drawing and pointing both go by it.
int firstPixelOf(std::size_t k, std::size_t n, int length);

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
    /// Which cells of the grid shown meet the ship's requirements (as Grid::cells; empty:
    /// no requirements): those that fail are dimmed, the region where all hold outlined.
    /// `factorsLeftOut` when the requirements ask for Delta factors, which a cell's one run
    /// cannot tell: the legend says so.
    void setPassing(std::vector<bool> passing, bool factorsLeftOut);
    const std::vector<bool>& passing() const { return passing_; }
    /// The outline of the region where all requirements hold, in cell coordinates.
    const std::vector<analysis::Segment>& outline() const { return outline_; }

    /// What the canvas says while it has no map to draw: "Computing the map..." until one
    /// comes, or why none can be.
    void setMessage(const QString& message);
    const QString& message() const { return message_; }

    /// A text beside the colour bar and the rectangle it is drawn in.
    struct ScaleText {
        QString text;
        QRect rect;
    };
    /// The colour bar's heading ("offset (%)"), then its labels from the bottom up, laid
    /// out as draw() lays them out with `font`: the heading above the bar, clear of its top
    /// label. None without a map.
    std::vector<ScaleText> scaleTexts(const QFont& font) const;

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
    /// The colour bar, below its heading drawn with `font`.
    QRect scaleBar(const QFont& font, const QRect& plot) const;
    /// Dims the failing cells and outlines the passing region.
    void drawRequirements(QPainter& p, const QRect& plot) const;
    /// The legend's lines for the requirements, from `y` down; returns the next line's y.
    int drawRequirementsLegend(QPainter& p, int x, int y) const;

    std::shared_ptr<const analysis::Grid> grid_;
    QString message_ = QStringLiteral("Computing the map...");
    analysis::Outcome colour_ = analysis::Outcome::Offset;
    std::optional<double> target_;
    std::optional<motion::ShipFigures> cross_;
    bool coarse_ = false;
    std::vector<bool> passing_;
    std::vector<analysis::Segment> outline_;
    bool factorsLeftOut_ = false;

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
