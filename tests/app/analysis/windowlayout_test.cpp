#include "app/analysis/figuresview.h"
#include "app/analysis/frameratecheck.h"
#include "app/analysis/plotsview.h"
#include "app/map/mapview.h"
#include "app/workbench/chartlegend.h"
#include "app/workbench/comparisonview.h"
#include "app/workbench/pathplot.h"
#include "app/workbench/workbenchcontroller.h"
#include "motion/figures.h"
#include "platform/surfacewindow.h"
#include "res/resource.h"
#include "tests/support/analysisfixture.h"
#include "tests/support/comparisontable.h"
#include "tests/support/roundaxes.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QCoreApplication>
#include <QChartView>
#include <QFrame>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>

using testsupport::controlsUncovered;
using testsupport::fitsLines;
using testsupport::waitUntil;

namespace {

using WindowLayout = testsupport::AnalysisFixture;

/// The chart view that shows `chart`.
QChartView* viewOf(const QChart* chart)
{
    return qobject_cast<QChartView*>(chart->scene()->views().value(0));
}

} // namespace

TEST_F(WindowLayout, ThePlotsFollowARunPastTheFramesAnalysed)
{
    // The worker stands after frame 1 (TimeFactor 0.001); the frames a TimeFactor 100 run
    // draws are told to the window as the dialog's frame timer tells them, at checkpoints
    // from a quarter of a second to ten minutes into the run.
    type(IDC_TIMEFACTOR, "0.001");
    ASSERT_TRUE(settled());
    dlg.OnBnClickedStart();
    ASSERT_TRUE(waitUntil([this] { return win->cursorTime().has_value(); }));
    const auto* plots = win->findChild<PlotsView*>();
    ASSERT_NE(plots, nullptr);
    const double delta = win->shown()->figures.delta;
    const double analysed = static_cast<double>(win->shown()->frames) * delta / motion::FramesPerTick;
    int rangeChanges = 0;
    for (QChart* chart : {plots->distanceChart(), plots->speedChart()})
        QObject::connect(static_cast<QValueAxis*>(chart->axes(Qt::Horizontal).at(0)), &QValueAxis::rangeChanged,
                         [&rangeChanges] { ++rangeChanges; });
    int checkpoints = 0;
    for (double wall = 0.25; wall <= 600; wall *= 1.15, ++checkpoints) {
        const auto step = static_cast<std::int32_t>(100 * wall * motion::FramesPerTick / delta);
        const double time = static_cast<double>(step) * delta / motion::FramesPerTick;
        SCOPED_TRACE(testing::Message() << "model time " << time << " s, " << analysed << " s analysed");
        emit dlg.frameDrawn(step);
        ASSERT_TRUE(waitUntil([&] { return win->cursorTime() == time; }));
        for (QChart* chart : {plots->distanceChart(), plots->speedChart()}) {
            const auto* x = static_cast<const QValueAxis*>(chart->axes(Qt::Horizontal).at(0));
            EXPECT_LE(x->min(), time);
            EXPECT_GE(x->max(), time);
            // The cursor is drawn, inside the plot area.
            QChartView* view = viewOf(chart);
            const auto* cursor = view->viewport()->findChild<QFrame*>("cursor");
            ASSERT_NE(cursor, nullptr);
            EXPECT_TRUE(cursor->isVisible());
            const QRectF area = chart->plotArea();
            const QPoint left = view->mapFromScene(chart->mapToScene(area.topLeft()));
            const QPoint right = view->mapFromScene(chart->mapToScene(area.topRight()));
            EXPECT_GE(cursor->geometry().center().x(), left.x() - 1);
            EXPECT_LE(cursor->geometry().center().x(), right.x() + 1);
            ASSERT_NO_FATAL_FAILURE(testsupport::expectRoundAxes(*chart, 2, 12));
        }
    }
    EXPECT_LT(analysed, 100 * 600 / 2.0); // the run went well past what was analysed
    // The axis grows by a factor at a time: a few changes for the whole run, not one a frame.
    EXPECT_LE(rangeChanges, 2 * 16) << "over " << checkpoints << " checkpoints";
    dlg.OnBnClickedStart(); // Stop
}

TEST_F(WindowLayout, ANarrowWindowCutsNoHeaderAndNoLegend)
{
    // A pin with a long name: a column of the table and an entry of every legend.
    ASSERT_TRUE(win->workbench()->pin(0));
    win->workbench()->setNameAndNote(0, "a slow turner with a long name", "");
    type(IDC_AGILITY, "0.5");
    ASSERT_TRUE(settled());
    auto* table = win->findChild<ComparisonView*>();
    auto* split = win->findChild<QSplitter*>();
    ASSERT_NE(table, nullptr);
    ASSERT_NE(split, nullptr);
    ASSERT_EQ(split->orientation(), Qt::Horizontal);
    const auto* plots = win->findChild<PlotsView*>();
    for (const QSize size : {QSize(500, 700), QSize(700, 500), QSize(1100, 720)}) {
        for (const bool panelOpen : {false, true}) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << (panelOpen ? ", table open" : ""));
            win->resize(size);
            // Folded away, or dragged open as narrow as it goes.
            split->setSizes({panelOpen ? 1 : 0, size.width()});
            emit split->splitterMoved(split->sizes().value(0), 1);
            testsupport::pumpEvents(50);
            EXPECT_EQ(win->size(), size); // it scrolls rather than holding the window wider

            // The table: the current figures' column whole in sight, the row labels beside it
            // whole or elided (whole in their tooltips), each column as wide as its title.
            if (panelOpen) {
                ASSERT_TRUE(table->isVisible());
                testsupport::expectCurrentColumnWhole(*table);
                // The history's entries, two whole lines each (the list scrolls).
                const auto* history = win->findChild<QListWidget*>("history");
                ASSERT_NE(history, nullptr);
                for (int i = 0; i < history->count(); ++i) {
                    const QListWidgetItem* item = history->item(i);
                    EXPECT_TRUE(fitsLines(item->text(), item->font(),
                                     history->visualItemRect(item).width() - history->iconSize().width(), 4))
                        << item->text().toStdString();
                }
                const QHeaderView* columns = table->horizontalHeader();
                for (int c = 0; c < table->columnCount(); ++c)
                    EXPECT_TRUE(fitsLines(table->horizontalHeaderItem(c)->text(), columns->font(), columns->sectionSize(c), 3))
                        << table->horizontalHeaderItem(c)->text().toStdString();
            }
            // The legends below the plots: every entry, each whole on its line, all of their
            // lines within their room.
            for (const ChartLegend* legend : {plots->distanceLegend(), plots->speedLegend()}) {
                EXPECT_TRUE(legend->isVisible());
                EXPECT_TRUE(legend->entries().contains("a slow turner with a long name"));
                EXPECT_GE(legend->height(), legend->heightForWidth(legend->width()));
                for (const QString& entry : legend->entries())
                    EXPECT_TRUE(fitsLines(QStringLiteral("\u2501\u2501 ") + entry, legend->font(), legend->contentsRect().width(), 0))
                        << entry.toStdString();
            }
            // No chart's text is cut short: titles, axis labels, the path plot's legend.
            for (QChartView* view : win->findChildren<QChartView*>())
                for (QGraphicsItem* item : view->scene()->items())
                    if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible()) {
                        EXPECT_FALSE(text->toPlainText().contains("...")) << text->toPlainText().toStdString() << " in " << view->chart()->title().toStdString();
                    }
        }
    }
}

// The workbench's panel, folded away on a small screen, is found without knowing to drag
// the splitter: F9 opens and folds it, the splitter's handle is wide
// and says what it does, and the state the user left is kept for the next start (where
// the program has named itself: in a folder of the test's own here).
TEST_F(WindowLayout, TheWorkbenchPanelIsOpenedAndFoldedByF9AndKept)
{
    auto* toggle = win->findChild<QAction*>(QStringLiteral("workbenchToggle"));
    ASSERT_NE(toggle, nullptr);
    auto* split = win->findChild<QSplitter*>();
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(toggle->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_TRUE(toggle->toolTip().contains(QStringLiteral("F9")));
    EXPECT_GE(split->handleWidth(), 6);
    EXPECT_TRUE(split->handle(1)->toolTip().contains(QStringLiteral("workbench")));

    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("trevalo-layout-test"));
    const auto kept = [] { return QSettings().value(QStringLiteral("analysis/workbenchOpen")); };
    const auto pressF9 = [this] {
        QApplication::setActiveWindow(win);
        QTest::keyClick(win, Qt::Key_F9);
        testsupport::pumpEvents(20);
    };
    win->resize(1600, 800);
    win->setWorkbenchOpen(true, false);
    ASSERT_TRUE(win->workbenchOpen());
    const struct {
        const char* how;
        std::function<void()> act;
        bool open;
    } steps[] = {
        {"F9 folds", pressF9, false},
        {"F9 opens", pressF9, true},
        {"the action folds", [toggle] { toggle->trigger(); }, false},
        {"dragged open", [split] {
             split->setSizes({300, 1000});
             emit split->splitterMoved(300, 1);
         }, true},
        {"dragged shut", [split] {
             split->setSizes({0, 1300});
             emit split->splitterMoved(0, 1);
         }, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.how);
        step.act();
        EXPECT_EQ(win->workbenchOpen(), step.open);
        EXPECT_EQ(toggle->isChecked(), step.open);
        EXPECT_EQ(kept(), QVariant(step.open));
        // Placed again, as at the next start, it opens as it was left: wide or narrow.
        for (const int width : {1000, 1600}) {
            win->resize(width, 700);
            win->placeBeside(&dlg);
            EXPECT_EQ(win->workbenchOpen(), step.open) << width;
        }
    }
    QSettings().clear();
    QCoreApplication::setOrganizationName({});
}

// F9 opens the panel wide enough for the comparison table: every column and the row labels
// whole where the window has room for them, else the current figures' column whole beside
// the row labels narrowed to leave it room (the pins' columns scroll beside them), never a
// sliver of the table.
TEST_F(WindowLayout, F9OpensThePanelWideEnoughForTheTablesColumns)
{
    ASSERT_TRUE(win->workbench()->pin(0));
    type(IDC_AGILITY, "0.5");
    ASSERT_TRUE(settled());
    ASSERT_TRUE(win->workbench()->pin(0));
    auto* table = win->findChild<ComparisonView*>();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->columnCount(), 3);
    const QHeaderView* columns = table->horizontalHeader();
    for (const int width : {1049, 1600}) {
        SCOPED_TRACE(width);
        win->resize(width, 740);
        win->setWorkbenchOpen(false, false);
        testsupport::pumpEvents(20);
        win->setWorkbenchOpen(true, false);
        testsupport::pumpEvents(50);
        ASSERT_TRUE(table->isVisible());
        testsupport::expectCurrentColumnWhole(*table);
        if (width == 1600) {
            EXPECT_GE(table->viewport()->width(), columns->length());
            EXPECT_GE(table->verticalHeader()->width(), table->verticalHeader()->sizeHint().width());
        }
    }
}

// Every figure the window shows (the settled figures and the frame-rate check's) says in
// its tooltip what it means and its unit, as the dialog's fields do.
TEST_F(WindowLayout, EveryFigureOfTheWindowSaysWhatItMeans)
{
    ASSERT_TRUE(settled());
    int figures = 0;
    for (QWidget* box : {static_cast<QWidget*>(win->findChild<FiguresView*>()),
                         static_cast<QWidget*>(win->findChild<FrameRateCheck*>())}) {
        ASSERT_NE(box, nullptr);
        for (const QLabel* value : box->findChildren<QLabel*>())
            if (!value->objectName().isEmpty() && value->isVisibleTo(box) && !value->text().isEmpty()) {
                ++figures;
                EXPECT_GT(value->toolTip().size(), 20) << value->objectName().toStdString() << " " << value->text().toStdString();
            }
    }
    EXPECT_GE(figures, 8);
    const QString tip = win->findChild<QLabel*>(QStringLiteral("captureHalf"))->toolTip();
    EXPECT_TRUE(tip.contains(QStringLiteral("Delta halved")) && tip.contains(QStringLiteral("seconds"))) << tip.toStdString();
}

// On a laptop's screen and a desktop's (ctest runs this on offscreen screens of 1366 x 768
// and 1920 x 1080): both windows on the screen, none of the dialog's controls under the
// analysis window, the desktop's side by side.
TEST_F(WindowLayout, OnTheScreenTheWindowLeavesTheFieldsUncoveredAndTheDesktopSideBySide)
{
    const QRect room = dlg.screen()->availableGeometry();
    if (room.size() != QSize(1366, 768) && room.size() != QSize(1920, 1080))
        GTEST_SKIP() << "needs a 1366 x 768 or a 1920 x 1080 screen";
    const QRect window = win->frameGeometry();
    EXPECT_TRUE(room.contains(dlg.frameGeometry()));
    EXPECT_TRUE(room.contains(window));
    EXPECT_GE(controlsUncovered(dlg, window, room), 10);
    // The desktop holds the two side by side, the flight's drawing uncovered; there the
    // panel (wider than the room beside the dialog) waits for F9.
    if (room.width() >= 1920) {
        EXPECT_FALSE(window.intersects(dlg.frameGeometry()));
    }
    EXPECT_FALSE(win->workbenchOpen());
}

// F9 opens the panel beside the plots, not in their room: on a desktop's screen the window
// widens by the panel's width (the dialog moving aside where that makes room, its fields
// never covered), so that the figures and the path plot stay in sight; folding the panel
// gives the width back, unless the user has resized the window meanwhile. On a laptop's
// screen there is no room: the window keeps its place and size.
TEST_F(WindowLayout, OnTheScreenF9WidensTheWindowForThePanelAndFoldingGivesItBack)
{
    const QRect room = dlg.screen()->availableGeometry();
    if (room.size() != QSize(1366, 768) && room.size() != QSize(1920, 1080))
        GTEST_SKIP() << "needs a 1366 x 768 or a 1920 x 1080 screen";
    ASSERT_FALSE(win->workbenchOpen());
    // Two pins: a table wider than the dialog's graph area, which is all the window can gain.
    ASSERT_TRUE(win->workbench()->pin(0));
    type(IDC_AGILITY, "0.5");
    ASSERT_TRUE(settled());
    ASSERT_TRUE(win->workbench()->pin(0));
    auto* scroll = win->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly); // all of its contents
    ASSERT_NE(scroll, nullptr);
    const auto* plots = win->findChild<PlotsView*>();
    const auto* figures = win->findChild<FiguresView*>();
    const QWidget* path = win->workbench()->pathPlot();
    const auto pressF9 = [this] {
        QApplication::setActiveWindow(win);
        QTest::keyClick(win, Qt::Key_F9);
        testsupport::pumpEvents(50);
    };
    // Every control of the dialog on the screen and clear of the window.
    const auto expectFieldsUncovered = [&] {
        for (const QWidget* child : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!qobject_cast<const platform::SurfaceWindow*>(child) && !child->isWindow() && child->isVisible()) {
                const QRect at(child->mapToGlobal(QPoint(0, 0)), child->size());
                EXPECT_TRUE(room.contains(at)) << child->objectName().toStdString();
                EXPECT_FALSE(win->frameGeometry().intersects(at)) << child->objectName().toStdString();
            }
    };
    // Whether `w` is wholly in the window's sight, not scrolled off.
    const auto inSight = [scroll](const QWidget* w) {
        return scroll->viewport()->rect().contains(QRect(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size()));
    };
    const QRect window = win->frameGeometry();
    const QPoint dialogAt = dlg.pos();
    const int plotsWidth = plots->width();
    ASSERT_TRUE(inSight(figures) && inSight(path));

    pressF9();
    ASSERT_TRUE(win->workbenchOpen());
    EXPECT_TRUE(room.contains(win->frameGeometry()));
    EXPECT_TRUE(room.contains(dlg.frameGeometry()));
    expectFieldsUncovered();
    if (room.width() >= 1920) {
        EXPECT_GT(win->frameGeometry().width(), window.width());
        EXPECT_GE(plots->width(), plotsWidth);
        EXPECT_TRUE(inSight(figures));
        EXPECT_TRUE(inSight(path));
        EXPECT_TRUE(inSight(win->workbench()->comparisonView()));
    } else {
        EXPECT_EQ(win->frameGeometry(), window);
        EXPECT_EQ(dlg.pos(), dialogAt);
    }

    pressF9(); // folded: the width given back, the dialog where it was
    ASSERT_FALSE(win->workbenchOpen());
    EXPECT_EQ(win->frameGeometry(), window);
    EXPECT_EQ(dlg.pos(), dialogAt);
    expectFieldsUncovered();

    // Resized by the user while open, the window keeps the size the user gave it.
    pressF9();
    const QSize own = win->size() - QSize(20, 0);
    win->resize(own);
    testsupport::pumpEvents(20);
    pressF9();
    ASSERT_FALSE(win->workbenchOpen());
    EXPECT_EQ(win->size(), own);
    expectFieldsUncovered();
}

// The map (Ctrl+M in the window) is placed by the window's rules: on the screen, its
// bottom too, and never over the dialog's fields.
TEST_F(WindowLayout, OnTheScreenTheMapLeavesTheFieldsUncovered)
{
    const QRect room = dlg.screen()->availableGeometry();
    if (room.size() != QSize(1366, 768) && room.size() != QSize(1920, 1080))
        GTEST_SKIP() << "needs a 1366 x 768 or a 1920 x 1080 screen";
    win->openMap();
    MapView* map = win->map();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(waitUntil([map] { return map->isVisible(); }));
    const QRect at = map->frameGeometry();
    EXPECT_TRUE(room.contains(dlg.frameGeometry()));
    EXPECT_TRUE(room.contains(at)) << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
    EXPECT_GE(controlsUncovered(dlg, at, room), 10);
    // As large as it asks where the screen has room for it beside the dialog.
    if (room.width() >= 1920) {
        EXPECT_FALSE(at.intersects(dlg.frameGeometry()));
        EXPECT_GE(at.height(), 720);
    }
    map->close();
}
