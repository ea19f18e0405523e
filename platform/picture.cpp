#include "platform/picture.h"

#include <utility>

namespace platform {

QImage captionBand(QSize size, QString title, const QString& detail)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);

    title = title.simplified();
    if (title.isEmpty())
        title = QStringLiteral("Unnamed ship");
    const int margin = 16;
    const int width = size.width() - 2 * margin;
    QFont font = painter.font();
    font.setPixelSize(26);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QRect titleRect(margin, 8, width, 36);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(title, Qt::ElideRight, titleRect.width()));
    font.setPixelSize(20);
    font.setBold(false);
    painter.setFont(font);
    const QRect detailRect(margin, 46, width, 30);
    painter.drawText(detailRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(detail.trimmed(), Qt::ElideRight, detailRect.width()));
    return image;
}

QImage captionedPicture(QSize size, QString title, const QString& detail,
                        const std::function<void(QPainter&, QSize)>& draw)
{
    QImage image = captionBand(size, std::move(title), detail);
    QPainter painter(&image);
    painter.translate(0, CaptionHeight);
    draw(painter, QSize(size.width(), size.height() - CaptionHeight));
    return image;
}

} // namespace platform
