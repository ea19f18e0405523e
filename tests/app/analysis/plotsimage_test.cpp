#include "app/analysis/analysiswindow.h"
#include "app/analysis/fileactions.h"
#include "app/workbench/workbenchcontroller.h"
#include "res/resource.h"
#include "tests/support/analysisfixture.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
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

TEST_F(PlotsImage, HasOneReadableSizeWhateverTheWindowsAndLeavesTheWindowAsItWas)
{
    constexpr QSize want = FileActions::PlotsImageSize;
    for (const QSize windowSize : {QSize(820, 520), QSize(1900, 1040)}) {
        SCOPED_TRACE(windowSize.width());
        win->resize(windowSize);
        QApplication::processEvents();
        ASSERT_TRUE(settled());
        const QSize before = win->size();
        const QImage image = saved(QStringLiteral("plots-%1.png").arg(windowSize.width()));
        EXPECT_EQ(image.size(), want);
        // The plots fill the picture under the caption, to its right edge and its bottom.
        EXPECT_GT(inked(image, FileActions::CaptionHeight, want.height()), want.width() * 10);
        EXPECT_GT(inked(image.copy(want.width() * 3 / 4, 0, want.width() / 4, want.height()),
                        FileActions::CaptionHeight, want.height()),
                  100);
        QApplication::processEvents();
        EXPECT_EQ(win->size(), before);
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
