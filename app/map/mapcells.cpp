// The map's cells as the user meets them: the status line, what a hover tells, a click
// that puts a cell's figures into the dialog.
#include "app/map/mapcanvas.h"
#include "app/map/mapview.h"
#include "run/rundialog.h"

#include "analysis/shortestdecimal.h"

#include <QLabel>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

/// Where cell i of an axis with `values` ends on the side of value j (a neighbour of i), in
/// the axis's scale: halfway there, by value on a linear axis, by ratio on a logarithmic one.
double cellEdge(const std::vector<double>& values, std::size_t i, std::size_t j, analysis::AxisScale scale)
{
    const double a = values[std::min(i, j)], b = values[std::max(i, j)];
    const double edge = scale == analysis::AxisScale::Log ? std::sqrt(a) * std::sqrt(b) : a + (b - a) / 2;
    return std::clamp(edge, a, b);
}

/// The value of the shortest text within cell i of an axis, nearest its own value: the
/// first and last cells end at the map's range.
double shortCellValue(const std::vector<double>& values, std::size_t i, analysis::AxisScale scale)
{
    const double lo = i == 0 ? values[0] : cellEdge(values, i, i - 1, scale);
    const double hi = i + 1 == values.size() ? values[i] : cellEdge(values, i, i + 1, scale);
    return analysis::shortestIn(lo, hi, values[i]);
}

} // namespace

std::shared_ptr<const analysis::Grid> MapView::shown() const
{
    return canvas_->grid();
}

QWidget* MapView::canvasWidget() const
{
    return canvas_;
}

QRect MapView::plotRect() const
{
    return canvas_->plotRect();
}

std::optional<std::pair<std::size_t, std::size_t>> MapView::cellAt(QPoint point) const
{
    return canvas_->cellAt(point);
}

void MapView::note(const QString& text)
{
    note_ = text;
    status_->setText(text);
}

void MapView::hover(int i, int j, QPoint globalPosition)
{
    if (i < 0 || j < 0) {
        status_->setText(note_); // back to what was said before the pointer came
        QToolTip::hideText();
        return;
    }
    const QString text = cellText(static_cast<std::size_t>(i), static_cast<std::size_t>(j));
    status_->setText(text);
    QToolTip::showText(globalPosition, text, canvas_);
}

QString MapView::cellText(std::size_t i, std::size_t j) const
{
    const auto grid = shown();
    if (!grid || i >= grid->acrossValues.size() || j >= grid->upValues.size())
        return {};
    const auto& r = grid->request;
    const analysis::Summary& s = grid->at(i, j);
    const QString text = QStringLiteral("%1 %2, %3 %4: ")
                             .arg(figureTitle(r.across.figure), mapNumber(grid->acrossValues[i]),
                                  figureTitle(r.up.figure), mapNumber(grid->upValues[j]));
    if (!s.settled)
        return text + QStringLiteral("not settled in %1 frames").arg(s.frames);
    const auto v = analysis::outcomeOf(s, canvas_->colour());
    return text + QString::fromLatin1(analysis::nameOf(canvas_->colour())) + QStringLiteral(" ") +
           (v ? outcomeText(canvas_->colour(), *v) : QStringLiteral("(none)"));
}

void MapView::chooseCell(std::size_t i, std::size_t j)
{
    const auto grid = shown();
    if (!grid || !dialog_ || i >= grid->acrossValues.size() || j >= grid->upValues.size())
        return;
    // Any value in the cell is what it shows; the shortest reads best in the field.
    ship::Figures f = dialog_->figures();
    setShipFigure(f, grid->request.across.figure, shortCellValue(grid->acrossValues, i, grid->request.across.scale));
    setShipFigure(f, grid->request.up.figure, shortCellValue(grid->upValues, j, grid->request.up.scale));
    dialog_->setFigures(f);
}
