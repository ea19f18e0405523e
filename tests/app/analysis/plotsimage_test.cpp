#include "app/analysis/analysiswindow.h"
#include "app/analysis/fileactions.h"
#include "app/analysis/plotsview.h"
#include "app/workbench/workbenchcontroller.h"
#include "res/resource.h"
#include "tests/support/analysisfixture.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::waitUntil;

namespace {

class PlotsImage : public testsupport::AnalysisFixture {
protected:
    /// The plots PNG as saved, read back.
    QImage saved(const QString& name)
    {
        const QString path = dir.filePath(name);
        QSignalSpy done(win, &AnalysisWindow::saveFinished);
        win->savePlotsTo(path);
        EXPECT_TRUE(waitUntil([&] { return !done.isEmpty(); }));
        EXPECT_TRUE(!done.isEmpty() && done.front().at(1).toString().isEmpty());
        QImage image;
        EXPECT_TRUE(image.load(path, "PNG")) << path.toStdString();
        return image.convertToFormat(QImage::Format_RGB32);
    }
    /// Pixels of `rows` of `image` that are not the white behind the caption.
    static int inked(const QImage& image, int top, int bottom)
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) != qRgb(255, 255, 255);
        return n;
    }
    static bool sameRows(const QImage& a, const QImage& b, int top, int bottom)
    {
        return a.copy(0, top, a.width(), bottom - top) == b.copy(0, top, b.width(), bottom - top);
    }

    QTemporaryDir dir;
};

} // namespace

/// Counts the resizes and layout requests of a widget and its children.
class LayoutCounter : public QObject {
public:
    explicit LayoutCounter(QWidget* root)
    {
        root->installEventFilter(this);
        for (QWidget* child : root->findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest;
        return false;
    }
};

TEST_F(PlotsImage, IsTheSameWholePictureWhateverTheWindowsSizeAndScrollAndLeavesTheWindowAlone)
{
    constexpr QSize want = FileActions::PlotsImageSize;
    // A pin: its line and legend entry are in the picture too.
    ASSERT_TRUE(win->workbench()->pin(0));
    type(IDC_AGILITY, "0.5");
    ASSERT_TRUE(settled());
    auto* scroll = win->findChild<QScrollArea*>();
    auto* plots = win->findChild<PlotsView*>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(plots, nullptr);
    struct Case {
        QSize window;
        bool scrolls; ///< narrower and lower than its contents: saved scrolled to the middle
    };
    const Case cases[] = {{QSize(1900, 1040), false}, {QSize(1100, 720), false}, {QSize(820, 520), false},
                          {QSize(420, 300), true}};
    QImage first;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height());
        win->resize(c.window);
        testsupport::pumpEvents(50);
        if (c.scrolls) {
            QScrollBar* across = scroll->horizontalScrollBar();
            QScrollBar* down = scroll->verticalScrollBar();
            ASSERT_GT(across->maximum(), 0);
            ASSERT_GT(down->maximum(), 0);
            across->setValue(across->maximum() / 2);
            down->setValue(down->maximum() / 2);
            testsupport::pumpEvents(50);
        }
        const QSize before = win->size();
        const QSize plotsBefore = plots->size();
        LayoutCounter layouts(plots);
        const QImage image = saved(QStringLiteral("plots-%1.png").arg(c.window.width()));
        ASSERT_EQ(image.size(), want);
        // Drawn from copies of the charts: the window's plots were not laid out again.
        EXPECT_EQ(layouts.count, 0);
        EXPECT_EQ(plots->size(), plotsBefore);
        EXPECT_EQ(win->size(), before);
        // Every part of both plots is drawn: each eighth across, in the upper and lower half.
        const int body = want.height() - FileActions::CaptionHeight;
        for (int half = 0; half < 2; ++half)
            for (int eighth = 0; eighth < 8; ++eighth) {
                SCOPED_TRACE(testing::Message() << "half " << half << ", eighth " << eighth);
                const QImage part = image.copy(eighth * want.width() / 8, FileActions::CaptionHeight + half * body / 2,
                                               want.width() / 8, body / 2);
                EXPECT_GT(inked(part, 0, part.height()), 500);
            }
        // The same picture whatever the window: legends and all.
        if (first.isNull())
            first = image;
        else
            EXPECT_TRUE(sameRows(first, image, 0, want.height()));
    }
}

TEST_F(PlotsImage, ItsCaptionNamesTheShipAndGivesItsFigures)
{
    const int nameBottom = 46;
    const QImage unnamed = saved(QStringLiteral("unnamed.png"));
    EXPECT_GT(inked(unnamed, 0, nameBottom), 100);                                    // "Unnamed ship"
    EXPECT_GT(inked(unnamed, nameBottom, FileActions::CaptionHeight), 1000);          // the figures

    QTest::keyClicks(win->workbench()->shipNameEdit(), QStringLiteral("Kestrel"));
    const QImage named = saved(QStringLiteral("named.png"));
    EXPECT_FALSE(sameRows(unnamed, named, 0, nameBottom));
    EXPECT_TRUE(sameRows(unnamed, named, nameBottom, FileActions::CaptionHeight));

    // Other figures: the same name, another figures line.
    type(IDC_AGILITY, "0.5");
    ASSERT_TRUE(settled());
    ASSERT_EQ(win->shown()->figures.agility, 0.5);
    const QImage changed = saved(QStringLiteral("changed.png"));
    EXPECT_TRUE(sameRows(named, changed, 0, nameBottom));
    EXPECT_FALSE(sameRows(named, changed, nameBottom, FileActions::CaptionHeight));
}

// The path plot has its own panel beside the time plots, its BaseOrbit circle drawn round,
// its legend with it.
TEST_F(PlotsImage, HoldsThePathPlotBesideTheTimePlots)
{
    const QImage image = saved(QStringLiteral("path.png"));
    const QRgb aqua = qRgb(0, 255, 255);
    constexpr QSize size = FileActions::PlotsImageSize;
    // The panel: the right-hand part, as wide as the height below the caption allows, two
    // fifths of the picture at most.
    const int panel = size.width() - std::min(size.width() * 2 / 5, size.height() - FileActions::CaptionHeight);
    QRect circle;
    int left = 0;
    for (int y = FileActions::CaptionHeight; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (image.pixel(x, y) == aqua) {
                if (x >= panel + 40) // beyond the time plots' lines and legend swatches
                    circle |= QRect(x, y, 1, 1);
                else
                    ++left;
            }
    EXPECT_GT(left, 100); // the distance plot's BaseOrbit line
    // A circle as wide as high (its legend swatch, below it, is narrower than the circle),
    // inside the panel.
    ASSERT_GT(circle.width(), 50);
    EXPECT_GT(circle.height(), circle.width() - 2);
    EXPECT_LT(circle.height(), circle.width() + 40);
    EXPECT_LT(circle.right(), size.width());
}
