// Checks a screenshot of the running program's window, taken here through the X server:
// the aqua orbit circle of radius 75 about (300, 300) of the graph surface, and red track
// pixels where the trace of the same figures says the ship has been.
//   shotcheck WINDOW_ID TRACE_CSV SCALE FRAMES [PNG_OUT]
// Exit status 0 when both hold; the findings are printed either way.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace {

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 && std::abs(qBlue(a) - qBlue(b)) < 40;
}

/// True when a pixel of `color` lies within one pixel of (x, y).
bool colorAround(const QImage& img, double x, double y, QRgb color)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = static_cast<int>(std::floor(x)) + dx, py = static_cast<int>(std::floor(y)) + dy;
            if (px >= 0 && py >= 0 && px < 600 && py < 600 && near(img.pixel(px, py), color))
                return true;
        }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: shotcheck WINDOW_ID TRACE_CSV SCALE FRAMES [PNG_OUT]\n");
        return 2;
    }
    const WId window = QString::fromLatin1(argv[1]).toULongLong();
    const double scale = QString::fromLatin1(argv[3]).toDouble();
    const int frames = QString::fromLatin1(argv[4]).toInt();
    const QImage img = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
    if (argc > 5)
        img.save(QString::fromLocal8Bit(argv[5]));
    if (img.width() < 600 || img.height() < 600) {
        std::printf("screenshot is %dx%d, smaller than the surface\n", img.width(), img.height());
        return 1;
    }

    // The orbit circle: aqua pixels near radius 75, none far from it.
    int onCircle = 0, elsewhere = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            if (near(img.pixel(x, y), 0xFF00FFFF)) {
                const double r = std::hypot(x + 0.5 - 300, y + 0.5 - 300);
                (std::abs(r - 75) <= 1.5 ? onCircle : elsewhere)++;
            }
    std::printf("aqua pixels on the circle %d, elsewhere %d\n", onCircle, elsewhere);

    // The track: sample the trace's positions, mapped like the renderer does.
    QFile csv(QString::fromLocal8Bit(argv[2]));
    if (!csv.open(QIODevice::ReadOnly)) {
        std::printf("cannot read %s\n", argv[2]);
        return 1;
    }
    QTextStream in(&csv);
    in.readLine();
    int inside = 0, red = 0;
    while (!in.atEnd()) {
        const QStringList cells = in.readLine().split(',');
        if (cells.size() != 5 || cells[0].toInt() > frames)
            break;
        // The track begins at whichever frame the first timer event found; by frame 50 (half
        // a second at 100 frames/s) every later frame is on it, however busy the machine.
        if (cells[0].toInt() < 50)
            continue;
        const double x = cells[1].toDouble() * scale + 300, y = cells[2].toDouble() * scale + 300;
        if (x < 2 || y < 2 || x > 597 || y > 597)
            continue;
        ++inside;
        // Where the track crosses the circle the circle may be drawn over it.
        red += colorAround(img, x, y, 0xFFFF0000) || colorAround(img, x, y, 0xFF00FFFF);
    }
    std::printf("trace points on the surface %d, with red track at them %d\n", inside, red);

    const bool ok = onCircle >= 400 && elsewhere == 0 && inside >= 20 && red >= inside * 95 / 100;
    std::printf(ok ? "screenshot matches\n" : "screenshot does NOT match\n");
    return ok ? 0 : 1;
}
