// The map's saves: the CSV as trevalo-trace prints it, its progress and Cancel, the PNG,
// and saves that cannot be made.
#include "app/map/mapview.h"
#include "platform/picture.h"
#include "tests/app/map/mapfixture.h"
#include "tests/support/gridtrace.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>

using namespace maptest;

TEST_F(Map, CsvIsTraceSummaryOfTheSameLists)
{
    // A map where some cells do not settle within the cap (BaseOrbit 0 flies ever farther
    // out): the CSV runs them on as trace does.
    for (const auto& [across, up] :
         {std::pair{axis(Figure::Agility, 0.2, 3, 5), axis(Figure::MaxSpeed, 1000, 16000, 4, AxisScale::Log)},
          std::pair{axis(Figure::Delta, 0.1, 2, 3, AxisScale::Log), axis(Figure::BaseOrbit, 0, 400, 3)}}) {
        map->setAxes(across, up);
        ASSERT_TRUE(full());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("map.csv"));
        QSignalSpy saved(map, &MapView::saveFinished);
        map->saveCsvTo(path);
        ASSERT_TRUE(waitUntil([&] { return !saved.isEmpty(); }));
        EXPECT_EQ(saved.first().at(1).toString(), QString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::string command = testsupport::gridTraceCommand(*map->shown(), analysis::Horizon{});
        EXPECT_EQ(file.readAll(), traceOutput(command)) << command;
    }
}

// A save asked for when it cannot be done says why, as a failed one does, rather than
// nothing at all.
TEST_F(Map, ASaveThatCannotStartSaysWhy)
{
    QStringList told;
    QTimer watch; // notes and closes the message boxes
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            told << box->text();
            box->accept();
        }
    });
    watch.start(5);
    QTemporaryDir dir;
    QSignalSpy saved(map, &MapView::saveFinished);
    map->savePngTo(dir.filePath(QStringLiteral("a.png")));
    map->savePngTo(dir.filePath(QStringLiteral("b.png"))); // the first is still going on
    ASSERT_TRUE(waitUntil([&] { return saved.size() == 2; }));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.front().contains(QStringLiteral("another save"))) << told.front().toStdString();

    // The coarse map is not saved as CSV: its values are not the map asked for.
    told.clear();
    bool asked = false;
    QObject::connect(map, &MapView::updated, map, [&] {
        if (!std::exchange(asked, true))
            map->saveCsvTo(dir.filePath(QStringLiteral("coarse.csv")));
    });
    map->setAxes(axis(Figure::Agility, 0.2, 3, 32), axis(Figure::MaxSpeed, 1000, 16000, 32));
    ASSERT_TRUE(full());
    ASSERT_TRUE(asked);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.front().contains(QStringLiteral("not ready"))) << told.front().toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("coarse.csv"))));
}

// A long CSV save counts its rows in a dialog that leaves the windows usable; its Cancel
// stops the save with no file, partial or whole, and the map saves again afterwards.
TEST_F(Map, ACsvSaveShowsItsRowsAndItsCancelLeavesNoFile)
{
    // Rows made by a stand-in: three, then it waits for Cancel as a row that never settles would.
    std::atomic<int> rowsMade{0};
    map->setCsvRows([&rowsMade](const analysis::Grid&, const std::atomic<bool>* cancel,
                                const analysis::CellFinished& rowDone) -> std::string {
        for (int k = 0; k < 3; ++k) {
            ++rowsMade;
            rowDone();
        }
        for (int waited = 0; !cancel->load() && waited < testsupport::HangMs; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return cancel->load() ? std::string() : std::string("not cancelled\n");
    });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.csv"));
    QSignalSpy saved(map, &MapView::saveFinished);
    map->saveCsvTo(path);
    QProgressDialog* progress = map->saveProgress();
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->isModal());
    EXPECT_EQ(progress->maximum(), 25); // the map's 5 x 5 cells, a row each
    ASSERT_TRUE(waitUntil([&] { return progress->value() == 3; }));
    // The window answers meanwhile: a field typed into reaches the analysis.
    type(IDC_MASS, "1.5");
    ASSERT_TRUE(settled());
    EXPECT_EQ(win->shown()->figures.mass, 1.5);
    auto* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    ASSERT_TRUE(waitUntil([&] { return !saved.isEmpty(); }));
    EXPECT_EQ(saved.first().at(1).toString(), QStringLiteral("cancelled"));
    EXPECT_EQ(rowsMade.load(), 3);
    EXPECT_EQ(map->saveProgress(), nullptr);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    const auto* status = map->findChild<QLabel*>(QStringLiteral("status"));
    EXPECT_TRUE(status->text().contains(QStringLiteral("cancelled"))) << status->text().toStdString();

    // Then a save that runs to its end writes the file.
    map->setCsvRows({});
    ASSERT_TRUE(full()); // the mass typed above maps again
    saved.clear();
    map->saveCsvTo(path);
    ASSERT_TRUE(waitUntil([&] { return !saved.isEmpty(); }));
    EXPECT_EQ(saved.first().at(1).toString(), QString());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(map->saveProgress(), nullptr);
}

TEST_F(Map, APngSaveIsThePictureWithItsColourBar)
{
    map->setTarget(0.5);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.png"));
    QSignalSpy saved(map, &MapView::saveFinished);
    map->savePngTo(path);
    ASSERT_TRUE(waitUntil([&] { return !saved.isEmpty(); }));
    EXPECT_EQ(saved.first().at(1).toString(), QString());
    const QImage png(path);
    const QSize canvas = map->canvasWidget()->size();
    EXPECT_EQ(png.size(), MapView::ImageSize); // whatever the window's size
    EXPECT_EQ(map->canvasWidget()->size(), canvas);
    EXPECT_EQ(png.convertToFormat(QImage::Format_ARGB32), map->savedPicture().convertToFormat(QImage::Format_ARGB32));
    // A caption names the ship and its figures in the band above the map.
    int inked = 0;
    for (int y = 0; y < platform::CaptionHeight; ++y)
        for (int x = 0; x < png.width(); ++x)
            inked += png.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_GT(inked, 1000);
    // A save into a folder that is not there says why, in a message box too.
    saved.clear();
    QString told;
    testsupport::whenShown<QMessageBox>([&](QMessageBox* box) {
        told = box->text();
        box->accept();
    });
    map->savePngTo(dir.filePath(QStringLiteral("none/map.png")));
    ASSERT_TRUE(waitUntil([&] { return !saved.isEmpty() && !told.isEmpty(); }));
    EXPECT_NE(saved.first().at(1).toString(), QString());
    EXPECT_TRUE(told.startsWith(QStringLiteral("Could not save ") + dir.filePath(QStringLiteral("none/map.png"))))
        << told.toStdString();
}

// "Save map as CSV..." is greyed, with a tooltip saying why, until the full map shows.
TEST_F(Map, TheCsvSaveIsGreyUntilTheFullMapShows)
{
    auto* button = map->findChild<QPushButton*>(QStringLiteral("saveCsv"));
    ASSERT_NE(button, nullptr);
    std::optional<bool> enabledWhileCoarse;
    QString tipWhileCoarse;
    QObject::connect(map, &MapView::updated, map, [&] {
        if (!enabledWhileCoarse) {
            enabledWhileCoarse = button->isEnabled();
            tipWhileCoarse = button->toolTip();
        }
    });
    map->setAxes(axis(Figure::Agility, 0.2, 3, 32), axis(Figure::MaxSpeed, 1000, 16000, 32));
    ASSERT_TRUE(full());
    ASSERT_TRUE(enabledWhileCoarse);
    EXPECT_FALSE(*enabledWhileCoarse);
    EXPECT_TRUE(tipWhileCoarse.contains(QStringLiteral("full map"))) << tipWhileCoarse.toStdString();
    EXPECT_TRUE(button->isEnabled());
}
