#include "display/framerenderer.h"

#include "display/drawing.h"
#include "platform/dialog.h"
#include "platform/surfacewindow.h"
#include "res/resource.h"

#include <cmath>
#include <limits>

namespace display {

namespace {

float toSingle(double v)
{
    // Out of float's range the rounding goes to an infinity, as IEEE arithmetic does;
    // spelled out because the language leaves such a conversion undefined.
    constexpr double Max = std::numeric_limits<float>::max();
    if (v > Max)
        return std::numeric_limits<float>::infinity();
    if (v < -Max)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

/// The course overlay from the ship to its steering point, cut to the surface.
std::optional<QLineF> courseLine(ScreenPoint ship, ScreenPoint course)
{
    double x1 = ship.x, y1 = ship.y, x2 = course.x, y2 = course.y;
    if (x1 == x2 && y1 == y2)
        return std::nullopt;
    if (!clipLine(x1, y1, x2, y2, QRectF(-4, -4, SurfaceSize + 8, SurfaceSize + 8)))
        return std::nullopt;
    return QLineF(x1, y1, x2, y2);
}

} // namespace

ScreenPoint toScreen(motion::Vec2 p, double scale)
{
    const double half = SurfaceSize / 2;
    return ScreenPoint{toSingle(p.x * scale + half), toSingle(p.y * scale + half)};
}

std::int32_t readoutValue(double magnitude)
{
    constexpr double TwoTo63 = 9223372036854775808.0;
    std::int64_t whole = std::numeric_limits<std::int64_t>::min();
    if (magnitude > -TwoTo63 && magnitude < TwoTo63) // false for NaN and infinities
        whole = static_cast<std::int64_t>(magnitude);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)));
}

std::int32_t framesSkipped(std::int32_t step, std::int32_t lastDrawnStep)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(step) - static_cast<std::uint32_t>(lastDrawnStep) - 1u);
}

void DrawFrame(platform::Dialog& dlg, platform::SurfaceWindow* graphWindow, motion::MotionState& s)
{
    const Pen orbitPen{Aqua, 1.0f};
    const Pen trackPen{Red, 1.0f};
    std::unique_ptr<Graphics> graphics = Graphics::fromWindow(graphWindow);
    const ScreenPoint previous = toScreen(s.lastDrawnPosition, s.scale);

    const motion::Snapshot snap = motion::takeSnapshot(s);

    // Ordinary IEEE comparisons: NaN counts as moved, +0 equals -0.
    if (!(snap.position.x != s.lastDrawnPosition.x || snap.position.y != s.lastDrawnPosition.y))
        return;
    s.lastDrawnPosition = snap.position;
    const ScreenPoint next = toScreen(snap.position, s.scale);

    if (graphics) {
        if (s.clearEachFrame != 0)
            graphics->clear(White);
        const int r = static_cast<int>(OrbitRadiusPixels);
        graphics->drawEllipse(orbitPen, SurfaceSize / 2 - r, SurfaceSize / 2 - r, 2 * r, 2 * r);
        graphics->drawLine(trackPen, previous.x, previous.y, next.x, next.y);
        graphWindow->setOverlayLine(courseLine(next, toScreen(snap.course, s.scale)), Green);
    }

    dlg.SetDlgItemInt(IDC_FRAMES_SKIPPED, framesSkipped(snap.step, s.lastDrawnStep), true);
    dlg.SetDlgItemInt(IDC_SPEED, readoutValue(std::sqrt(snap.velocity.x * snap.velocity.x + snap.velocity.y * snap.velocity.y)), true);
    dlg.SetDlgItemInt(IDC_DISTANCE, readoutValue(std::sqrt(snap.position.x * snap.position.x + snap.position.y * snap.position.y)), true);
    s.lastDrawnStep = snap.step;
}

} // namespace display
