#pragma once

#include <QImage>
#include <QLineF>
#include <QWidget>

#include <optional>

namespace platform {

/// A child window that shows a picture of its own, so what is drawn survives being
/// covered: drawing goes into the picture, and painting copies the damaged part of it to
/// the screen. An overlay line is painted on top and never enters the picture.
///
/// The picture has the window's size times the screen's device-pixel ratio and starts
/// transparent, so the parent shows through until something is drawn.
/// User-interface thread only.
class SurfaceWindow : public QWidget {
    Q_OBJECT

public:
    /// Creates the window at `rect` of `parent`'s client area and shows it.
    SurfaceWindow(QWidget* parent, int id, const QRect& rect, const QString& text);

    int id() const { return id_; }
    /// The picture to draw into; call pictureChanged() afterwards.
    QImage& picture() { return picture_; }
    /// Schedules a repaint of `rect` (window pixels); repaints are merged by the toolkit.
    void pictureChanged(const QRect& rect);
    /// Sets or removes the overlay line, in window pixels.
    void setOverlayLine(std::optional<QLineF> line, QRgb color);
    std::optional<QLineF> overlayLine() const { return overlay_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect overlayBounds() const;

    int id_;
    QImage picture_;
    std::optional<QLineF> overlay_;
    QRgb overlayColor_ = 0;
};

} // namespace platform
