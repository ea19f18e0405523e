#include "platform/placement.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using platform::Placement;
using platform::placeBeside;

namespace {

std::string text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

} // namespace

// The main dialog's frame is 963 x 800 with its title bar at a 14-pixel line (713 + title on
// a laptop); its controls start 651 pixels in. The window wants 1640 x 900, at least 800 x 480.
TEST(Placement, TheWindowNeverCoversTheDialogsControlsAndStaysOnTheScreen)
{
    struct Case {
        const char* name;
        QRect room;
        QRect dialog;
        bool sideBySide; // nothing of the dialog under the window
    };
    const Case cases[] = {
        {"4K, room to the right", QRect(0, 0, 3840, 2160), QRect(100, 100, 963, 800), true},
        {"1920 x 1080, dialog centred", QRect(0, 0, 1920, 1050), QRect(479, 125, 963, 800), true},
        {"1366 x 768 laptop", QRect(0, 0, 1366, 740), QRect(202, 0, 963, 745), false},
        {"panel on the left", QRect(64, 0, 1856, 1080), QRect(500, 100, 963, 800), false},
        {"second screen to the right", QRect(1920, 0, 2560, 1440), QRect(2000, 50, 963, 800), false},
        {"second screen, room for both", QRect(1920, 0, 3840, 2160), QRect(2000, 50, 963, 800), true},
        {"tiny screen", QRect(0, 0, 800, 600), QRect(0, 0, 963, 745), false},
    };
    const QSize wanted(1640, 900), minimum(800, 480);
    const int controlsLeft = 651, gap = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Placement p = placeBeside(c.room, c.dialog, controlsLeft, wanted, minimum, gap);
        const QRect dialog(p.dialog, c.dialog.size());
        SCOPED_TRACE("dialog " + text(dialog) + ", window " + text(p.window));
        EXPECT_TRUE(c.room.contains(p.window));
        EXPECT_LE(p.window.width(), wanted.width());
        EXPECT_GE(p.window.width(), std::min(minimum.width(), c.room.width()));
        if (c.room.width() >= c.dialog.width()) {
            // The dialog's controls stay on the screen and out from under the window.
            const QRect controls(dialog.left() + controlsLeft, dialog.top(), dialog.width() - controlsLeft,
                                 dialog.height());
            EXPECT_TRUE(c.room.contains(QRect(controls.topLeft(), QSize(controls.width(), 1))));
            EXPECT_FALSE(p.window.intersects(controls));
        }
        if (c.sideBySide) {
            EXPECT_FALSE(p.window.intersects(dialog));
        }
    }
}

TEST(Placement, WhereBothFitTheyStandSideBySideWithTheGapBetween)
{
    // 1920 wide: 963 + 8 + 900 fits once the dialog moves; it is centred with the window.
    const Placement p = placeBeside(QRect(0, 0, 1920, 1050), QRect(479, 125, 963, 800), 651, QSize(900, 800),
                                    QSize(640, 480), 8);
    EXPECT_EQ(p.window.left(), p.dialog.x() + 963 + 8);
    EXPECT_EQ(p.dialog.x(), (1920 - (963 + 8 + 900)) / 2);
    EXPECT_EQ(p.window.top(), p.dialog.y());
    // A wider window is narrowed to what is left beside the dialog: 1920 - 963 - 8.
    const Placement narrowed = placeBeside(QRect(0, 0, 1920, 1050), QRect(479, 125, 963, 800), 651,
                                           QSize(1640, 900), QSize(800, 480), 8);
    EXPECT_EQ(narrowed.dialog.x(), 0);
    EXPECT_EQ(narrowed.window, QRect(963 + 8, 125, 1920 - 963 - 8, 900));
}

// The workbench's panel starts open wherever the window can hold it open without covering
// the dialog's controls, beside the dialog or over its graph area only; else folded away.
// The window needs 1250 pixels with the panel open, 800 with it folded.
TEST(Placement, ThePanelStartsOpenWhereTheWindowHoldsItBesideTheControls)
{
    struct Case {
        const char* name;
        QRect room;
        QRect dialog;
        QSize open;
        bool panelOpen;
        bool sideBySide; // nothing of the dialog under the window
    };
    const Case cases[] = {
        {"4K", QRect(0, 0, 3840, 2160), QRect(100, 100, 963, 800), QSize(1250, 480), true, true},
        // Open, it would cover the flight's drawing; folded, both stand side by side.
        {"1920 x 1080, a wide panel folded", QRect(0, 0, 1920, 1080), QRect(479, 125, 963, 800), QSize(1250, 480),
         false, true},
        {"1920 x 1080, a narrow panel beside", QRect(0, 0, 1920, 1080), QRect(479, 125, 963, 800), QSize(900, 480),
         true, true},
        {"1366 x 768", QRect(0, 0, 1366, 768), QRect(202, 0, 963, 790), QSize(1250, 480), false, false},
        {"1366 x 768, a narrow panel", QRect(0, 0, 1366, 768), QRect(202, 0, 963, 790), QSize(1000, 480), true,
         false},
        {"tiny screen", QRect(0, 0, 800, 600), QRect(0, 0, 963, 745), QSize(1250, 480), false, false},
    };
    const QSize wanted(1640, 900), folded(800, 480);
    const int controlsLeft = 651, gap = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::PanelPlacement placed =
            platform::placeWithPanel(c.room, c.dialog, controlsLeft, wanted, c.open, folded, gap);
        const Placement& p = placed.placement;
        const QRect dialog(p.dialog, c.dialog.size());
        SCOPED_TRACE("dialog " + text(dialog) + ", window " + text(p.window));
        EXPECT_EQ(placed.panelOpen, c.panelOpen);
        EXPECT_TRUE(c.room.contains(p.window));
        EXPECT_GE(p.window.width(), std::min((c.panelOpen ? c.open : folded).width(), c.room.width()));
        EXPECT_EQ(!p.window.intersects(dialog), c.sideBySide);
        if (c.room.width() >= c.dialog.width()) {
            const QRect controls(dialog.left() + controlsLeft - gap, dialog.top(), dialog.width() - controlsLeft + gap,
                                 dialog.height());
            EXPECT_FALSE(p.window.intersects(controls));
        }
    }
}

// The panel opened by F9 widens the window by its width where the room allows: where the
// window stands, else with the dialog moved so that the window covers its graph area only
// (for the panel's least width, 300, at the least), else by what it can. The dialog is
// 963 x 800, its controls 651 pixels in.
TEST(Placement, AWindowWidenedForItsPanelNeverCoversTheControls)
{
    struct Case {
        const char* name;
        QRect room;
        QRect dialog;
        QRect window;
        int extra;
        QRect widened;
        QPoint dialogAt;
        int least = 300; ///< the panel's
    };
    const Case cases[] = {
        {"4K, room to the right", QRect(0, 0, 3840, 2160), QRect(100, 100, 963, 800), QRect(1071, 100, 1640, 900), 568,
         QRect(1071, 100, 1640 + 568, 900), QPoint(100, 100)},
        {"room to the left, over the graph area", QRect(0, 0, 2560, 1440), QRect(1597, 100, 963, 800),
         QRect(600, 100, 1000, 900), 568, QRect(32, 100, 1568, 900), QPoint(1597, 100)},
        {"some room on either side", QRect(0, 0, 2560, 1440), QRect(0, 100, 963, 800), QRect(1300, 100, 1000, 900),
         568, QRect(971, 100, 1568, 900), QPoint(0, 100)},
        // Beside the dialog at the right edge: the two change sides, the window over the
        // dialog's graph area, as wide as that leaves it.
        {"1920 x 1080", QRect(0, 0, 1920, 1080), QRect(0, 125, 963, 800), QRect(971, 125, 949, 900), 568,
         QRect(0, 125, 949 + 568, 900), QPoint(1920 - 963, 125)},
        {"1920 x 1080, a wide panel", QRect(0, 0, 1920, 1080), QRect(0, 125, 963, 800), QRect(971, 125, 949, 900),
         760, QRect(0, 125, 1920 - 963 + 651 - 8, 900), QPoint(1920 - 963, 125)},
        {"moving would gain less than the panel's least", QRect(0, 0, 1920, 1080), QRect(0, 125, 963, 800),
         QRect(971, 125, 949, 900), 760, QRect(971, 125, 949, 900), QPoint(0, 125), 700},
        {"1366 x 768, no room", QRect(0, 0, 1366, 768), QRect(403, 0, 963, 790), QRect(0, 0, 1046, 768), 568,
         QRect(0, 0, 1046, 768), QPoint(403, 0)},
        {"1366 x 768, some room", QRect(0, 0, 1366, 768), QRect(403, 0, 963, 790), QRect(0, 0, 900, 768), 568,
         QRect(0, 0, 1046, 768), QPoint(403, 0)},
        {"wider than the screen already", QRect(0, 0, 800, 600), QRect(0, 0, 963, 745), QRect(0, 0, 1600, 800), 568,
         QRect(0, 0, 1600, 800), QPoint(0, 0)},
    };
    const int controlsLeft = 651, gap = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Placement p = platform::widenBeside(c.room, c.dialog, controlsLeft, c.window, c.extra, c.least, gap);
        SCOPED_TRACE("dialog at " + std::to_string(p.dialog.x()) + "," + std::to_string(p.dialog.y()) + ", window " +
                     text(p.window));
        EXPECT_EQ(p.window, c.widened);
        EXPECT_EQ(p.dialog, c.dialogAt);
        const QRect controls(p.dialog.x() + controlsLeft - gap, p.dialog.y(), c.dialog.width() - controlsLeft + gap,
                             c.dialog.height());
        if (c.room.contains(c.window)) {
            EXPECT_TRUE(c.room.contains(p.window));
            EXPECT_FALSE(p.window.intersects(controls));
        }
    }
}

// The map opens beside the dialog where it stands: moving the dialog would put it under the
// analysis window beside it. Whole on a side where it fits, else narrowed to the side with
// the more room (its left side up to the controls); nothing where neither leaves its least.
// The dialog is 963 x 800, its controls 651 pixels in; the map wants 949 x 750, 700 at the least.
TEST(Placement, TheMapGoesBesideTheDialogWhereItStands)
{
    struct Case {
        const char* name;
        QRect room;
        QRect dialog;
        std::optional<QRect> map;
    };
    const Case cases[] = {
        {"room to the right", QRect(0, 0, 1920, 1080), QRect(0, 125, 963, 800), QRect(971, 125, 949, 750)},
        // The window widened for its panel: the dialog at the right edge.
        {"the dialog at the right edge", QRect(0, 0, 1920, 1080), QRect(957, 125, 963, 800), QRect(0, 125, 949, 750)},
        {"a few pixels short on the left", QRect(0, 0, 1920, 1080), QRect(953, 125, 963, 800),
         QRect(0, 125, 949, 750)},
        {"short on either side", QRect(0, 0, 1920, 1080), QRect(500, 125, 963, 800), QRect(0, 125, 949, 750)},
        {"1366 x 768", QRect(0, 0, 1366, 768), QRect(403, 0, 963, 790), QRect(0, 0, 949, 750)},
        {"a narrow laptop", QRect(0, 0, 1280, 720), QRect(317, 0, 963, 720), QRect(0, 0, 949, 720)},
        {"no room either side", QRect(0, 0, 1000, 768), QRect(30, 0, 963, 790), std::nullopt},
    };
    const QSize wanted(949, 750), minimum(700, 400);
    const int controlsLeft = 651, gap = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QRect> at =
            platform::placeByStandingDialog(c.room, c.dialog, controlsLeft, wanted, minimum, gap);
        ASSERT_EQ(at.has_value(), c.map.has_value());
        if (!at)
            continue;
        SCOPED_TRACE("map " + text(*at));
        EXPECT_EQ(*at, *c.map);
        EXPECT_TRUE(c.room.contains(*at));
        EXPECT_GE(at->width(), minimum.width());
        const QRect controls(c.dialog.x() + controlsLeft - gap, c.dialog.y(), c.dialog.width() - controlsLeft + gap,
                             c.dialog.height());
        EXPECT_FALSE(at->intersects(controls));
    }
}
