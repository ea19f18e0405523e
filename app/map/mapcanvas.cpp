#include "app/map/mapcanvas.h"

#include "app/map/colourmap.h"
#include "tuning/roundticks.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

const QColor Neutral(0xc8, 0xc8, 0xc8);
const QColor HatchColour(0x70, 0x70, 0x70);
const QColor ContourColour(0xd0, 0x20, 0x20);

/// Where value v lies along an axis, 0 at its first value and 1 at its last.
double axisFraction(const analysis::Axis& axis, double v)
{
    if (axis.scale == analysis::AxisScale::Log)
        return (std::log(v) - std::log(axis.from)) / (std::log(axis.to) - std::log(axis.from)); // no quotient to overflow
    return (v - axis.from) / (axis.to - axis.from);
}

/// The values labelled along a scale from lo to hi: its round ticks, and each end that lies
/// at least `room` pixels from every tick (`at` gives a value's pixel along the scale).
template <typename At>
std::vector<double> labelled(double lo, double hi, bool logarithmic, double room, At at)
{
    std::vector<double> values = roundTicks(lo, hi, logarithmic);
    const auto clear = [&](double end) {
        return std::all_of(values.begin(), values.end(), [&](double v) { return std::abs(at(v) - at(end)) >= room; });
    };
    const bool low = clear(lo), high = clear(hi);
    if (low)
        values.insert(values.begin(), lo);
    if (high)
        values.push_back(hi);
    return values;
}

/// The cell (of n) that pixel `offset` (of `length` along the plot, counted from its left
/// or bottom edge) shows; drawing and pointing both go by it, so they agree on every pixel.
std::size_t cellOfPixel(int offset, std::size_t n, int length)
{
    return std::min(n - 1, static_cast<std::size_t>(std::max(offset, 0)) * n / static_cast<std::size_t>(length));
}

QString axisTitle(const analysis::Axis& a)
{
    return figureTitle(a.figure) + (a.scale == analysis::AxisScale::Log ? QStringLiteral(" (log)") : QString());
}

} // namespace

QString figureTitle(analysis::Figure figure)
{
    const std::string_view label = motion::infoOf(figure).label;
    return QString::fromLatin1(label.data(), static_cast<qsizetype>(label.size()));
}

QString mapNumber(double v)
{
    return QString::number(v, 'g', 6);
}

bool inPercent(analysis::Outcome outcome)
{
    return outcome == analysis::Outcome::Offset;
}

namespace {

/// A value of `outcome` in the window's unit, without the unit (six significant digits,
/// so that 100 x v rounds away the last bit's error).
QString outcomeNumber(analysis::Outcome outcome, double v)
{
    return mapNumber(inPercent(outcome) ? 100 * v : v);
}

} // namespace

QString outcomeText(analysis::Outcome outcome, double v)
{
    return outcomeNumber(outcome, v) + (inPercent(outcome) ? QStringLiteral(" %") : QString());
}

int firstPixelOf(std::size_t k, std::size_t n, int length)
{
    return static_cast<int>((k * static_cast<std::size_t>(length) + n - 1) / n);
}

MapCanvas::MapCanvas(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setMinimumSize(560, 420);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void MapCanvas::setGrid(std::shared_ptr<const analysis::Grid> grid, bool coarse)
{
    grid_ = std::move(grid);
    coarse_ = coarse;
    rebuild();
}

void MapCanvas::setMessage(const QString& message)
{
    message_ = message;
    if (!grid_)
        update();
}

void MapCanvas::setColour(analysis::Outcome outcome)
{
    colour_ = outcome;
    rebuild();
}

void MapCanvas::setTarget(std::optional<double> target)
{
    target_ = target;
    rebuild();
}

void MapCanvas::setCross(std::optional<motion::ShipFigures> figures)
{
    cross_ = figures;
    update();
}

void MapCanvas::rebuild()
{
    cells_ = QImage();
    scaled_ = QImage();
    unsettled_.clear();
    contour_.clear();
    lo_ = 0, hi_ = 1;
    valued_ = false;
    update();
    if (!grid_)
        return;
    const std::size_t nx = grid_->acrossValues.size(), ny = grid_->upValues.size();
    std::vector<double> value(nx * ny, std::nan(""));
    double lo = INFINITY, hi = -INFINITY;
    for (std::size_t k = 0; k < value.size(); ++k) {
        const analysis::Summary& s = grid_->cells[k];
        if (!s.settled)
            continue;
        if (const auto v = analysis::outcomeOf(s, colour_); v && std::isfinite(*v)) {
            value[k] = *v;
            lo = std::min(lo, *v);
            hi = std::max(hi, *v);
        }
    }
    if (lo <= hi)
        lo_ = lo, hi_ = lo == hi ? lo + std::max(1.0, std::abs(lo)) : hi, valued_ = true; // a span even where lo + 1 == lo

    cells_ = QImage(static_cast<int>(nx), static_cast<int>(ny), QImage::Format_RGB32);
    for (std::size_t j = 0; j < ny; ++j) {
        auto* line = reinterpret_cast<QRgb*>(cells_.scanLine(static_cast<int>(ny - 1 - j)));
        for (std::size_t i = 0; i < nx; ++i) {
            const double v = value[j * nx + i];
            line[i] = (std::isnan(v) ? Neutral : viridis((v - lo_) / (hi_ - lo_))).rgb();
        }
        // Cells not settled, as runs along the row: one rectangle each.
        for (std::size_t i = 0; i < nx;) {
            if (grid_->cells[j * nx + i].settled) {
                ++i;
                continue;
            }
            const std::size_t start = i;
            while (i < nx && !grid_->cells[j * nx + i].settled)
                ++i;
            unsettled_.emplace_back(static_cast<double>(start), static_cast<double>(ny - 1 - j),
                                    static_cast<double>(i - start), 1.0);
        }
    }
    if (target_)
        contour_ = analysis::contour(value, nx, ny, *target_);
}

std::optional<std::pair<std::size_t, std::size_t>> MapCanvas::cellAt(QPoint point) const
{
    if (!grid_)
        return std::nullopt;
    const QRect plot = plotRect();
    if (!plot.contains(point))
        return std::nullopt;
    const std::size_t nx = grid_->acrossValues.size(), ny = grid_->upValues.size();
    return std::pair{cellOfPixel(point.x() - plot.left(), nx, plot.width()),
                     cellOfPixel(plot.bottom() - point.y(), ny, plot.height())};
}

void MapCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    draw(p);
}

void MapCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const auto cell = cellAt(event->position().toPoint());
    emit cellHovered(cell ? static_cast<int>(cell->first) : -1, cell ? static_cast<int>(cell->second) : -1,
                     event->globalPosition().toPoint());
}

void MapCanvas::leaveEvent(QEvent*)
{
    emit cellHovered(-1, -1, {});
}

void MapCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (const auto cell = cellAt(event->position().toPoint()))
        emit cellClicked(static_cast<int>(cell->first), static_cast<int>(cell->second));
}

void MapCanvas::draw(QPainter& p) const
{
    const QRect plot = plotRect();
    p.fillRect(rect(), palette().base());
    if (!grid_) {
        p.drawText(plot, Qt::AlignCenter | Qt::TextWordWrap, message_);
        return;
    }
    const std::size_t nx = grid_->acrossValues.size(), ny = grid_->upValues.size();
    const double cw = plot.width() / static_cast<double>(nx), ch = plot.height() / static_cast<double>(ny);

    // Cells, then the hatch over those not settled, on whole pixels: a scaling of the
    // painter's own could give an edge pixel to the cell beside the one pointing names.
    if (scaled_.size() != plot.size()) {
        const int w = plot.width(), h = plot.height();
        scaled_ = QImage(plot.size(), QImage::Format_RGB32);
        std::vector<std::size_t> column(static_cast<std::size_t>(w));
        for (int x = 0; x < w; ++x)
            column[static_cast<std::size_t>(x)] = cellOfPixel(x, nx, w);
        for (int y = 0; y < h; ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(
                cells_.constScanLine(static_cast<int>(ny - 1 - cellOfPixel(h - 1 - y, ny, h))));
            auto* to = reinterpret_cast<QRgb*>(scaled_.scanLine(y));
            for (int x = 0; x < w; ++x)
                to[x] = from[column[static_cast<std::size_t>(x)]];
        }
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawImage(plot.topLeft(), scaled_);
    p.setPen(Qt::NoPen);
    p.setBrush(QBrush(HatchColour, Qt::BDiagPattern));
    for (const QRectF& r : unsettled_) {
        const auto i = static_cast<std::size_t>(r.x()), j = ny - 1 - static_cast<std::size_t>(r.y());
        const int x0 = firstPixelOf(i, nx, plot.width()),
                  x1 = firstPixelOf(i + static_cast<std::size_t>(r.width()), nx, plot.width());
        const int y0 = firstPixelOf(j, ny, plot.height()), y1 = firstPixelOf(j + 1, ny, plot.height());
        p.drawRect(QRect(plot.left() + x0, plot.bottom() + 1 - y1, x1 - x0, y1 - y0));
    }

    drawRequirements(p, plot);

    p.setRenderHint(QPainter::Antialiasing);
    const auto toScreen = [&](double ci, double cj) {
        return QPointF(plot.left() + (ci + 0.5) * cw, plot.bottom() + 1 - (cj + 0.5) * ch);
    };
    // The target's contour, with a white edge so that it shows on every colour.
    for (const auto& [pen, width] : {std::pair{QColor(Qt::white), 2.5}, std::pair{ContourColour, 1.2}}) {
        p.setPen(QPen(pen, width));
        for (const auto& s : contour_)
            p.drawLine(toScreen(s.x0, s.y0), toScreen(s.x1, s.y1));
    }
    // The current figures: a cross.
    if (cross_) {
        const auto& ax = grid_->request.across;
        const auto& ay = grid_->request.up;
        const double fx = axisFraction(ax, analysis::figureOf(*cross_, ax.figure)),
                     fy = axisFraction(ay, analysis::figureOf(*cross_, ay.figure));
        if (std::isfinite(fx) && std::isfinite(fy) && fx >= 0 && fx <= 1 && fy >= 0 && fy <= 1) {
            const QPointF c = toScreen(fx * static_cast<double>(nx - 1), fy * static_cast<double>(ny - 1));
            for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 4.0}, std::pair{QColor(Qt::black), 2.0}}) {
                p.setPen(QPen(colour, width));
                p.drawLine(c + QPointF(-8, -8), c + QPointF(8, 8));
                p.drawLine(c + QPointF(-8, 8), c + QPointF(8, -8));
            }
        }
    }
    drawAxes(p, plot);
    drawScale(p, plot);
}

void MapCanvas::drawAxes(QPainter& p, const QRect& plot) const
{
    const std::size_t nx = grid_->acrossValues.size(), ny = grid_->upValues.size();
    const double cw = plot.width() / static_cast<double>(nx), ch = plot.height() / static_cast<double>(ny);
    p.setPen(palette().text().color());
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(plot));
    // Round values, placed where they lie between the first and last cells' centres.
    const QFontMetrics fm = p.fontMetrics();
    const auto& across = grid_->request.across;
    const auto xAt = [&](double v) { return plot.left() + (axisFraction(across, v) * static_cast<double>(nx - 1) + 0.5) * cw; };
    const double widest = fm.horizontalAdvance(mapNumber(across.from)) + fm.horizontalAdvance(mapNumber(across.to));
    for (const double v : labelled(across.from, across.to, across.scale == analysis::AxisScale::Log, widest / 2 + 8, xAt)) {
        const double x = xAt(v);
        p.drawLine(QPointF(x, plot.bottom() + 1), QPointF(x, plot.bottom() + 5));
        const QString text = mapNumber(v);
        p.drawText(QPointF(x - fm.horizontalAdvance(text) / 2.0, plot.bottom() + 5 + fm.ascent()), text);
    }
    const auto& up = grid_->request.up;
    const auto yAt = [&](double v) { return plot.bottom() + 1 - (axisFraction(up, v) * static_cast<double>(ny - 1) + 0.5) * ch; };
    for (const double v : labelled(up.from, up.to, up.scale == analysis::AxisScale::Log, fm.height() + 2, yAt)) {
        const double y = yAt(v);
        p.drawLine(QPointF(plot.left() - 5, y), QPointF(plot.left(), y));
        const QString text = mapNumber(v);
        p.drawText(QPointF(plot.left() - 8 - fm.horizontalAdvance(text), y + fm.ascent() / 2.0 - 1), text);
    }
    QFont bold = p.font();
    bold.setBold(true);
    p.save();
    p.setFont(bold);
    p.drawText(QRect(plot.left(), plot.bottom() + 22, plot.width(), fm.height() + 4), Qt::AlignCenter,
               axisTitle(grid_->request.across));
    p.translate(14, plot.center().y());
    p.rotate(-90);
    p.drawText(QRect(-plot.height() / 2, -fm.height() + 4, plot.height(), fm.height() + 4), Qt::AlignCenter,
               axisTitle(grid_->request.up));
    p.restore();
}

namespace {

QFont boldOf(QFont font)
{
    font.setBold(true);
    return font;
}

} // namespace

QRect MapCanvas::scaleBar(const QFont& font, const QRect& plot) const
{
    // The heading on the plot's top line, then half a label's height and a gap, so that the
    // label of the bar's top value stands clear below it.
    const QFontMetrics heading(boldOf(font)), label(font);
    const int top = plot.top() + heading.height() + label.height() / 2 + 6;
    return QRect(plot.right() + 24, top, 22, std::max(plot.top() + plot.height() * 2 / 3 - top, 2));
}

std::vector<MapCanvas::ScaleText> MapCanvas::scaleTexts(const QFont& font) const
{
    if (!grid_)
        return {};
    const QRect plot = plotRect(), bar = scaleBar(font, plot);
    const QFontMetrics fm(font), bm(boldOf(font));
    const QString heading =
        QString::fromLatin1(analysis::nameOf(colour_)) + (inPercent(colour_) ? QStringLiteral(" (%)") : QString());
    std::vector<ScaleText> texts{{heading, QRect(bar.left(), plot.top(), bm.horizontalAdvance(heading) + 2, bm.height())}};
    const auto barAt = [&](double v) { return bar.bottom() - (v - lo_) / (hi_ - lo_) * (bar.height() - 1); };
    // No cell with a value: a scale would name values that are nowhere.
    for (const double v : valued_ ? labelled(lo_, hi_, false, fm.height() + 2, barAt) : std::vector<double>{}) {
        const QString text = outcomeNumber(colour_, v);
        const int top = static_cast<int>(std::lround(barAt(v) - fm.height() / 2.0));
        texts.push_back({text, QRect(bar.right() + 7, top, fm.horizontalAdvance(text) + 2, fm.height())});
    }
    return texts;
}

void MapCanvas::drawScale(QPainter& p, const QRect& plot) const
{
    const QFontMetrics fm = p.fontMetrics();
    const QString column = QString::fromLatin1(analysis::nameOf(colour_));
    const QRect bar = scaleBar(p.font(), plot);
    const std::vector<ScaleText> texts = scaleTexts(p.font());
    p.save();
    p.setFont(boldOf(p.font()));
    p.drawText(texts.front().rect, Qt::AlignLeft | Qt::AlignVCenter, texts.front().text);
    p.restore();
    for (int y = 0; y < bar.height(); ++y)
        p.fillRect(QRect(bar.left(), bar.bottom() - y, bar.width(), 1), viridis(y / std::max(bar.height() - 1.0, 1.0)));
    p.setPen(palette().text().color());
    p.drawRect(bar);
    for (std::size_t k = 1; k < texts.size(); ++k) {
        const QRect& r = texts[k].rect;
        const int y = r.center().y();
        p.drawLine(QPoint(bar.right(), y), QPoint(bar.right() + 4, y));
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, texts[k].text);
    }

    // The legend.
    int ly = bar.bottom() + 18;
    const int lx = bar.left();
    const QRect swatch(lx, ly, 18, 14);
    p.fillRect(swatch, Neutral);
    p.setBrush(QBrush(HatchColour, Qt::BDiagPattern));
    p.drawRect(swatch);
    p.setBrush(Qt::NoBrush);
    p.drawText(QPointF(lx + 24, ly + fm.ascent()), QStringLiteral("not settled in %1 frames").arg(grid_->request.horizon.cap));
    ly += 20;
    p.fillRect(QRect(lx, ly, 18, 14), Neutral);
    p.drawRect(QRect(lx, ly, 18, 14));
    p.drawText(QPointF(lx + 24, ly + fm.ascent()), QStringLiteral("no value"));
    ly += 20;
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(QPointF(lx + 4, ly + 2), QPointF(lx + 14, ly + 12));
    p.drawLine(QPointF(lx + 4, ly + 12), QPointF(lx + 14, ly + 2));
    p.setPen(palette().text().color());
    p.drawText(QPointF(lx + 24, ly + fm.ascent()), QStringLiteral("current figures"));
    ly = drawRequirementsLegend(p, lx, ly);
    if (target_) {
        ly += 20;
        p.setPen(QPen(ContourColour, 2));
        p.drawLine(QPointF(lx, ly + 7), QPointF(lx + 18, ly + 7));
        p.setPen(palette().text().color());
        p.drawText(QPointF(lx + 24, ly + fm.ascent()), QStringLiteral("%1 = %2").arg(column, outcomeText(colour_, *target_)));
    }
    if (coarse_) {
        ly += 20;
        p.drawText(QPointF(lx, ly + fm.ascent()), QStringLiteral("(coarse)"));
    }
}
