#pragma once

#include <QPainter>
#include <QRect>

#include <cstdint>
#include <memory>

namespace platform {
class SurfaceWindow;
}

namespace display {

/// A 32-bit ARGB colour.
using Argb = std::uint32_t;

constexpr Argb Aqua = 0xFF00FFFF;
constexpr Argb Red = 0xFFFF0000;
constexpr Argb White = 0xFFFFFFFF;
/// The current-course overlay.
constexpr Argb Green = 0xFF00A000;

/// Starts the drawing layer; returns the token for shutdown(). Graphics can be made only
/// while the layer is started. User-interface thread.
std::uintptr_t startup();
/// Stops the drawing layer started with `token`.
void shutdown(std::uintptr_t token);

/// A pen: colour and width in drawing units (pixels).
struct Pen {
    Argb color;
    float width = 1.0f;
};

/// A solid brush.
struct SolidBrush {
    Argb color;
};

/// Draws on a surface window's picture, in its pixels: origin top-left, y downwards, no
/// antialiasing. What is drawn reaches the screen at the next repaint, which the
/// destructor asks for. Live for one routine only. User-interface thread.
///
/// Coordinates outside the surface are allowed; only the part inside is drawn. A line
/// with a coordinate that is not finite is not drawn. A line along an axis is cut exactly
/// however far its ends are; a slanted line is cut in double precision while its ends lie
/// within 2^46 pixels, and in a 113-bit type beyond, so the part drawn lies within 0.03
/// pixel of the true line for ends up to 2^106 (about 8e31) pixels. Farther ends (a float
/// reaches 3.4e38) are placed to about 4e-34 of the far coordinate: the limit of the type.
class Graphics {
public:
    /// Graphics on `window`, or null when there is no window or the layer is not started.
    static std::unique_ptr<Graphics> fromWindow(platform::SurfaceWindow* window);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    /// Fills the whole surface with `color`.
    void clear(Argb color);
    /// The ellipse inscribed in the integer rectangle.
    void drawEllipse(const Pen& pen, int left, int top, int width, int height);
    /// A straight line between two points.
    void drawLine(const Pen& pen, float x1, float y1, float x2, float y2);
    /// Fills the integer rectangle.
    void fillRectangle(const SolidBrush& brush, int left, int top, int width, int height);

private:
    explicit Graphics(platform::SurfaceWindow* window);
    void touched(const QRect& rect);

    platform::SurfaceWindow* window_;
    QPainter painter_;
    QRect dirty_;
};

/// Clips the segment to `bounds`. False when nothing of it is inside or a coordinate is not
/// finite; otherwise the ends are moved inside (precision as for Graphics::drawLine).
bool clipLine(double& x1, double& y1, double& x2, double& y2, const QRectF& bounds);

} // namespace display
