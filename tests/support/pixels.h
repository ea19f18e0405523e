#pragma once

#include <QImage>

namespace testsupport {

/// How many pixels of `img` are exactly `color`.
inline int countPixels(const QImage& img, QRgb color)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            n += line[x] == color;
    }
    return n;
}

} // namespace testsupport
