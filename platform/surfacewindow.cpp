#include "platform/surfacewindow.h"

#include <QPaintEvent>
#include <QPainter>

namespace platform {

SurfaceWindow::SurfaceWindow(QWidget* parent, int id, const QRect& rect, const QString& text)
    : QWidget(parent)
    , id_(id)
{
    setObjectName(text);
    setGeometry(rect);
    const qreal ratio = parent ? parent->devicePixelRatioF() : 1.0;
    picture_ = QImage(rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture_.setDevicePixelRatio(ratio);
    picture_.fill(Qt::transparent);
    setAttribute(Qt::WA_NoSystemBackground);
    show();
}

void SurfaceWindow::pictureChanged(const QRect& rect)
{
    update(rect);
}

QRect SurfaceWindow::overlayBounds() const
{
    if (!overlay_)
        return {};
    return QRectF(overlay_->p1(), overlay_->p2()).normalized().toAlignedRect().adjusted(-2, -2, 2, 2);
}

void SurfaceWindow::setOverlayLine(std::optional<QLineF> line, QRgb color)
{
    const QRect before = overlayBounds();
    overlay_ = line;
    overlayColor_ = color;
    update(before.united(overlayBounds()));
}

void SurfaceWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect r = event->rect();
    const qreal ratio = picture_.devicePixelRatio();
    const QRectF source(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio);
    painter.drawImage(QRectF(r), picture_, source);
    if (overlay_) {
        painter.setPen(QPen(QColor::fromRgba(overlayColor_), 1.0));
        painter.drawLine(*overlay_);
    }
}

} // namespace platform
