#include "display/drawing.h"

#include "platform/surfacewindow.h"

#include <algorithm>
#include <cmath>

namespace display {

namespace {

std::uintptr_t startedToken = 0;
std::uintptr_t nextToken = 1;

QColor toColor(Argb argb)
{
    return QColor::fromRgba(argb);
}

QPen toPen(const Pen& pen)
{
    QPen p(toColor(pen.color));
    p.setWidthF(pen.width);
    p.setCapStyle(Qt::FlatCap);
    return p;
}

} // namespace

std::uintptr_t startup()
{
    startedToken = nextToken++;
    return startedToken;
}

void shutdown(std::uintptr_t token)
{
    if (token != 0 && token == startedToken)
        startedToken = 0;
}

std::unique_ptr<Graphics> Graphics::fromWindow(platform::SurfaceWindow* window)
{
    if (!window || startedToken == 0)
        return nullptr;
    return std::unique_ptr<Graphics>(new Graphics(window));
}

Graphics::Graphics(platform::SurfaceWindow* window)
    : window_(window)
    , painter_(&window->picture())
{
}

Graphics::~Graphics()
{
    painter_.end();
    if (!dirty_.isEmpty())
        window_->pictureChanged(dirty_);
}

void Graphics::touched(const QRect& rect)
{
    dirty_ |= rect.intersected(window_->rect());
}

void Graphics::clear(Argb color)
{
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.fillRect(window_->rect(), toColor(color));
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    touched(window_->rect());
}

void Graphics::drawEllipse(const Pen& pen, int left, int top, int width, int height)
{
    painter_.setPen(toPen(pen));
    painter_.setBrush(Qt::NoBrush);
    const QRect r(left, top, width, height);
    painter_.drawEllipse(QRectF(r));
    touched(r.adjusted(-2, -2, 2, 2));
}

bool clipLine(double& x1, double& y1, double& x2, double& y2, const QRectF& bounds)
{
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return false;
    const double left = bounds.left(), right = bounds.right(), top = bounds.top(), bottom = bounds.bottom();

    // Lines along an axis are cut by clamping, which is exact however far the ends are.
    if (y1 == y2 || x1 == x2) {
        if (std::max(x1, x2) < left || std::min(x1, x2) > right || std::max(y1, y2) < top || std::min(y1, y2) > bottom)
            return false;
        x1 = std::clamp(x1, left, right);
        x2 = std::clamp(x2, left, right);
        y1 = std::clamp(y1, top, bottom);
        y2 = std::clamp(y2, top, bottom);
        return true;
    }
    // A slanted line with an end this far out cannot be placed to the pixel in double
    // precision (the cut points cancel out to nothing), so it is not drawn.
    constexpr double Far = 16777216.0; // 2^24 pixels
    if (std::max({std::abs(x1), std::abs(y1), std::abs(x2), std::abs(y2)}) > Far)
        return false;

    // Liang-Barsky: keep the parameter range [t0, t1] of the segment inside each edge.
    const double dx = x2 - x1, dy = y2 - y1;
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - left, right - x1, y1 - top, bottom - y1};
    for (int i = 0; i < 4; ++i) {
        const double t = q[i] / p[i]; // p is never 0: the line is slanted
        if (p[i] < 0.0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
    }
    const double ox = x1, oy = y1;
    x1 = ox + t0 * dx;
    y1 = oy + t0 * dy;
    x2 = ox + t1 * dx;
    y2 = oy + t1 * dy;
    return true;
}

void Graphics::drawLine(const Pen& pen, float x1, float y1, float x2, float y2)
{
    double ax = x1, ay = y1, bx = x2, by = y2;
    // Clip in double first: the painter works in fixed point and must never see a
    // coordinate far outside the surface.
    const QRectF bounds = QRectF(window_->rect()).adjusted(-4, -4, 4, 4);
    if (!clipLine(ax, ay, bx, by, bounds))
        return;
    painter_.setPen(toPen(pen));
    const QLineF line(ax, ay, bx, by);
    painter_.drawLine(line);
    touched(QRectF(line.p1(), line.p2()).normalized().toAlignedRect().adjusted(-2, -2, 2, 2));
}

void Graphics::fillRectangle(const SolidBrush& brush, int left, int top, int width, int height)
{
    const QRect r(left, top, width, height);
    painter_.fillRect(r, toColor(brush.color));
    touched(r);
}

} // namespace display
