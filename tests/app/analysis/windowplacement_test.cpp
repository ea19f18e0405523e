#include "app/analysis/figuresview.h"
#include "app/map/mapview.h"
#include "app/workbench/comparisonview.h"
#include "app/workbench/pathplot.h"
#include "app/workbench/workbenchcontroller.h"
#include "tests/support/analysisfixture.h"
#include "tests/support/comparisontable.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using testsupport::controlsUncovered;
using testsupport::waitUntil;

namespace {

/// The window tests on a laptop's screen and a desktop's (ctest runs them on offscreen
/// screens of 1366 x 768 and 1920 x 1080), with two pins: a comparison table wider than the
/// dialog's graph area, which is all the window can gain beside it.
class WindowPlacement : public testsupport::AnalysisFixture {
protected:
    void SetUp() override
    {
        room = dlg.screen()->availableGeometry();
        if (room.size() != QSize(1366, 768) && room.size() != QSize(1920, 1080))
            GTEST_SKIP() << "needs a 1366 x 768 or a 1920 x 1080 screen";
        ASSERT_NO_FATAL_FAILURE(AnalysisFixture::SetUp());
        ASSERT_TRUE(win->workbench()->pin(0));
        type(IDC_AGILITY, "0.5");
        ASSERT_TRUE(settled());
        ASSERT_TRUE(win->workbench()->pin(0));
    }
    void pressF9()
    {
        QApplication::setActiveWindow(win);
        QTest::keyClick(win, Qt::Key_F9);
        testsupport::pumpEvents(50);
    }
    bool desktop() const { return room.width() >= 1920; }

    QRect room;
};

} // namespace

// The map stays clear of the dialog's fields whatever moved the dialog before it opens or
// while it is open: the window's widening by F9 moves the dialog aside on a desktop's
// screen, its folding moves it back.
TEST_F(WindowPlacement, OnTheScreenTheMapStaysClearOfTheFieldsAsF9MovesTheDialog)
{
    const auto openMap = [this] {
        win->openMap();
        ASSERT_NE(win->map(), nullptr);
        ASSERT_TRUE(waitUntil([this] { return win->map()->isVisible(); }));
    };
    const auto closeMap = [this] { win->map()->close(); };
    const struct {
        const char* how;
        std::function<void()> act;
    } steps[] = {
        {"opened", openMap},
        {"F9 widens with the map open", [this] { pressF9(); }},
        {"F9 folds with the map open", [this] { pressF9(); }},
        {"closed, F9 widens, opened again", [&] {
             closeMap();
             pressF9();
             openMap();
         }},
        {"closed, F9 folds, opened again", [&] {
             closeMap();
             pressF9();
             openMap();
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.how);
        step.act();
        const QRect map = win->map()->frameGeometry();
        EXPECT_TRUE(room.contains(map)) << map.x() << "," << map.y() << " " << map.width() << "x" << map.height();
        EXPECT_GE(controlsUncovered(dlg, map, room), 10);
        EXPECT_GE(controlsUncovered(dlg, win->frameGeometry(), room), 10);
    }
    closeMap();
}

// A panel left open comes back open at the next start placed as F9 places it: the window
// widened where the screen has room (the dialog moved aside as F9 moves it), so that the
// plots and the figures stay whole in sight; folding it gives the width back. Where there
// is no room, the table's values stay whole beside row labels narrowed to leave them room
// (each label whole in its tooltip).
TEST_F(WindowPlacement, OnTheScreenAPanelLeftOpenComesBackAsF9OpensIt)
{
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("trevalo-placement-test"));
    const QRect folded = win->frameGeometry();
    const QPoint dialogAt = dlg.pos();
    ASSERT_FALSE(win->workbenchOpen());
    pressF9();
    ASSERT_TRUE(win->workbenchOpen());
    const QRect widened = win->frameGeometry();
    const QPoint dialogAside = dlg.pos();
    pressF9();
    ASSERT_FALSE(win->workbenchOpen());
    ASSERT_EQ(win->frameGeometry(), folded);

    // The next start, the panel left open.
    QSettings().setValue(QStringLiteral("analysis/workbenchOpen"), true);
    win->hide();
    win->placeBeside(&dlg);
    win->show();
    testsupport::pumpEvents(50);
    ASSERT_TRUE(win->workbenchOpen());
    EXPECT_EQ(win->frameGeometry(), widened);
    EXPECT_EQ(dlg.pos(), dialogAside);
    EXPECT_TRUE(room.contains(win->frameGeometry()));
    EXPECT_GE(controlsUncovered(dlg, win->frameGeometry(), room), 10);

    auto* scroll = win->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly); // all of its contents
    ASSERT_NE(scroll, nullptr);
    const auto inSight = [scroll](const QWidget* w) {
        return scroll->viewport()->rect().contains(QRect(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size()));
    };
    auto* table = win->workbench()->comparisonView();
    ASSERT_TRUE(table->isVisible());
    EXPECT_TRUE(inSight(table));
    if (desktop()) {
        EXPECT_GT(widened.width(), folded.width());
        EXPECT_TRUE(inSight(win->findChild<FiguresView*>()));
        EXPECT_TRUE(inSight(win->workbench()->pathPlot()));
    }
    // The current figures' column whole, in the table's sight.
    testsupport::expectCurrentColumnWhole(*table);

    pressF9(); // folded: the width given back
    ASSERT_FALSE(win->workbenchOpen());
    EXPECT_EQ(win->frameGeometry(), folded);
    EXPECT_EQ(dlg.pos(), dialogAt);
    QSettings().clear();
    QCoreApplication::setOrganizationName({});
}

namespace {

/// A program starting with a session of three pinned ships and the panel left open, as
/// the dialog opens a session file given on the command line before it shows.
class StartPlacement : public ::testing::Test {
protected:
    void SetUp() override
    {
        room = dlg.screen()->availableGeometry();
        if (room.size() != QSize(1366, 768) && room.size() != QSize(1920, 1080))
            GTEST_SKIP() << "needs a 1366 x 768 or a 1920 x 1080 screen";
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QCoreApplication::setOrganizationName(QStringLiteral("trevalo-start-test"));
        QSettings().setValue(QStringLiteral("analysis/workbenchOpen"), true);
        QFile file(dir.filePath(QStringLiteral("pins.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const char* pin = R"({"name": "%1", "figures": {"maxspeed": 9870, "baseorbit": 5000, "mass": %2,
                             "agility": 2.029725, "timefactor": 1, "delta": 1, "refresh": 20}, "pinned": true})";
        QStringList pins;
        for (const char* mass : {"1.201179", "1.8", "2.5"})
            pins << QString::fromLatin1(pin).arg(QStringLiteral("a pinned ship of mass ") + mass, mass);
        file.write(("{\"format\": \"trevalo-session\", \"version\": 1, \"history\": [" + pins.join(',') + "]}").toUtf8());
        file.close();
        ASSERT_TRUE(dlg.openFile(file.fileName()));
    }
    void TearDown() override
    {
        dlg.reject();
        QSettings().clear();
        QCoreApplication::setOrganizationName({});
    }

    QTemporaryDir dir;
    CKeshDlg dlg;
    QRect room;
};

} // namespace

// The session's pins are in the comparison table when the window is first placed: a panel
// left open comes back as wide as F9 opens it for their columns, not as for an empty table
// with the plots squeezed once the pins' columns come.
TEST_F(StartPlacement, OnTheScreenAPanelLeftOpenIsWidenedForTheSessionsPins)
{
    dlg.show();
    dlg.openAnalysis();
    AnalysisWindow* win = dlg.analysisWindow();
    ASSERT_TRUE(testsupport::analysed(win));
    ASSERT_TRUE(waitUntil([win] { return !win->workbench()->recomputing(); }));
    testsupport::pumpEvents(50);
    ASSERT_TRUE(win->workbenchOpen());
    ASSERT_EQ(win->workbench()->comparisonView()->columnCount(), 4);
    const QRect start = win->frameGeometry();
    const QPoint dialogAt = dlg.pos();
    EXPECT_TRUE(room.contains(start));
    EXPECT_GE(controlsUncovered(dlg, start, room), 10);

    const auto pressF9 = [win] {
        QApplication::setActiveWindow(win);
        QTest::keyClick(win, Qt::Key_F9);
        testsupport::pumpEvents(50);
    };
    pressF9(); // folded: the width the start gave, given back
    ASSERT_FALSE(win->workbenchOpen());
    pressF9(); // and opened again as F9 opens it
    ASSERT_TRUE(win->workbenchOpen());
    EXPECT_EQ(win->frameGeometry(), start);
    EXPECT_EQ(dlg.pos(), dialogAt);
}
