// The ship's requirements on the map: the cells that fail any of them dimmed, the region
// where all hold outlined, and their lines of the legend.
#include "app/map/mapcanvas.h"

#include "tuning/feasibleregion.h"

#include <QPainter>

namespace {

/// Laid over a failing cell: its colour shows through at a third, hatched across.
const QColor Dim(255, 255, 255, 170);
const QColor DimHatch(0x50, 0x50, 0x50);
const QColor OutlineColour(0x10, 0x10, 0x10);

} // namespace

void MapCanvas::setPassing(std::vector<bool> passing, bool factorsLeftOut)
{
    passing_ = std::move(passing);
    factorsLeftOut_ = factorsLeftOut;
    outline_.clear();
    if (grid_ && passing_.size() == grid_->cells.size())
        outline_ = tuning::regionOutline(passing_, grid_->acrossValues.size(), grid_->upValues.size());
    update();
}

void MapCanvas::drawRequirements(QPainter& p, const QRect& plot) const
{
    if (!grid_ || passing_.size() != grid_->cells.size())
        return;
    const std::size_t nx = grid_->acrossValues.size(), ny = grid_->upValues.size();
    const int w = plot.width(), h = plot.height();
    // On whole pixels, as the cells are drawn: cell (i, j) covers columns firstPixelOf(i) ..
    // firstPixelOf(i + 1) - 1 and rows likewise from the bottom.
    const auto xAt = [&](std::size_t i) { return plot.left() + firstPixelOf(i, nx, w); };
    const auto yAt = [&](std::size_t j) { return plot.bottom() + 1 - firstPixelOf(j, ny, h); };
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    for (const QBrush& brush : {QBrush(Dim), QBrush(DimHatch, Qt::FDiagPattern)}) {
        p.setBrush(brush);
        for (std::size_t j = 0; j < ny; ++j)
            for (std::size_t i = 0; i < nx;) {
                if (passing_[j * nx + i]) {
                    ++i;
                    continue;
                }
                const std::size_t start = i;
                while (i < nx && !passing_[j * nx + i])
                    ++i;
                p.drawRect(QRect(QPoint(xAt(start), yAt(j + 1)), QPoint(xAt(i) - 1, yAt(j) - 1)));
            }
    }
    // The outline, white under black so that it shows on every colour. An edge at cell
    // coordinate k - 0.5 lies on the first pixel of cell k.
    const auto edgeX = [&](double c) { return xAt(static_cast<std::size_t>(c + 0.5)); };
    const auto edgeY = [&](double c) { return yAt(static_cast<std::size_t>(c + 0.5)); };
    for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 4}, std::pair{OutlineColour, 2}}) {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::SquareCap));
        for (const analysis::Segment& s : outline_)
            p.drawLine(QPoint(edgeX(s.x0), edgeY(s.y0)), QPoint(edgeX(s.x1), edgeY(s.y1)));
    }
    p.restore();
}

int MapCanvas::drawRequirementsLegend(QPainter& p, int x, int y) const
{
    if (!grid_ || passing_.size() != grid_->cells.size())
        return y;
    const QFontMetrics fm = p.fontMetrics();
    y += 20;
    const QRect failing(x, y, 18, 14);
    p.fillRect(failing, Qt::gray);
    p.fillRect(failing, Dim);
    p.fillRect(failing, QBrush(DimHatch, Qt::FDiagPattern));
    p.drawRect(failing);
    p.drawText(QPointF(x + 24, y + fm.ascent()), QStringLiteral("\u2717 fails (dimmed)"));
    y += 20;
    p.save();
    p.setPen(QPen(OutlineColour, 2));
    p.drawRect(QRect(x + 1, y + 1, 16, 12));
    p.restore();
    p.drawText(QPointF(x + 24, y + fm.ascent()), QStringLiteral("\u2713 all hold (outlined)"));
    if (factorsLeftOut_) {
        y += 20;
        p.drawText(QPointF(x, y + fm.ascent()), QStringLiteral("(shaded by Delta alone)"));
    }
    return y;
}
