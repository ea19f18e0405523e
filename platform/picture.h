#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>

#include <functional>

namespace platform {

/// The height of the band captionedPicture() keeps above the picture.
constexpr int CaptionHeight = 84;

/// A picture for a file, at `size`, white, with only its caption band drawn (`title` in bold,
/// `detail` below it; an empty title reads "Unnamed ship"): the rest, below the band, is
/// left for the caller to paint, a part at a time if it likes.
QImage captionBand(QSize size, QString title, const QString& detail);

/// A picture for a file, at `size` whatever the size of the window it shows: a caption band
/// (`title` in bold, `detail` below it; an empty title reads "Unnamed ship") on white, and
/// below it what `draw` paints into a rectangle of `size` less the band, its origin there.
QImage captionedPicture(QSize size, QString title, const QString& detail,
                        const std::function<void(QPainter&, QSize)>& draw);

} // namespace platform
