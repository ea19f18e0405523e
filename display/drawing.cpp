#include "display/drawing.h"

#include "platform/surfacewindow.h"
#include "platform/widefloat.h"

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

namespace {

using Wide = platform::WideFloat; // only far lines pay for the slower, wider type

/// Liang-Barsky on a slanted segment in type T: keeps the parameter range [t0, t1] of the
/// segment inside each edge. Each cut point is off by a few units in the last place of the
/// segment's largest coordinate (the cut t * d cancels against the far end), so T decides
/// how far the ends may be.
template <typename T>
bool clipSlanted(double& x1, double& y1, double& x2, double& y2, const QRectF& bounds)
{
    const T ax = x1, ay = y1, dx = T(x2) - ax, dy = T(y2) - ay;
    T t0 = 0, t1 = 1;
    const T p[4] = {-dx, dx, -dy, dy};
    const T q[4] = {ax - T(bounds.left()), T(bounds.right()) - ax, ay - T(bounds.top()), T(bounds.bottom()) - ay};
    for (int i = 0; i < 4; ++i) {
        const T t = q[i] / p[i]; // p is never 0: the line is slanted
        if (p[i] < 0) {
            if (t > t1)
                return false;
            t0 = t > t0 ? t : t0;
        } else {
            if (t < t0)
                return false;
            t1 = t < t1 ? t : t1;
        }
    }
    x1 = static_cast<double>(ax + t0 * dx);
    y1 = static_cast<double>(ay + t0 * dy);
    x2 = static_cast<double>(ax + t1 * dx);
    y2 = static_cast<double>(ay + t1 * dy);
    return true;
}

} // namespace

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
    // In double a cut point is off by about 4 x 2^-53 of the farthest coordinate: within
    // 2^46 pixels that is under 0.03 pixel. Farther lines are cut in the wide type.
    constexpr double DoubleReach = 70368744177664.0; // 2^46 pixels
    if (std::max({std::abs(x1), std::abs(y1), std::abs(x2), std::abs(y2)}) <= DoubleReach)
        return clipSlanted<double>(x1, y1, x2, y2, bounds);
    return clipSlanted<Wide>(x1, y1, x2, y2, bounds);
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
