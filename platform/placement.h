#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace platform {

/// Where the dialog and a window opened beside it go on the screen.
struct Placement {
    QPoint dialog; ///< the dialog's frame's top-left
    QRect window;  ///< the window's frame
};

/// Places a window of frame size `wanted` beside the dialog whose frame is `dialog`, within
/// `room` (the screen's available area), so that neither covers the other's controls:
/// - side by side where the window fits beside the dialog as it stands; else the pair
///   moved together and centred, the window narrowed to what the screen leaves, but not
///   below `minimum`'s width;
/// - on a screen too small for that, they share it: the dialog at the right edge, the
///   window (at least `minimum` wide, never wider than wanted or the room) ending `gap`
///   before the dialog's controls, which start `controlsLeft` pixels inside the dialog's
///   frame, so only the graph area can lie under it.
/// The window keeps `wanted` height, bounded by the room's. Pure: tests give any screen.
Placement placeBeside(const QRect& room, const QRect& dialog, int controlsLeft, QSize wanted, QSize minimum,
                      int gap);

/// Where a window goes beside the dialog without moving it (placed already, another window
/// beside it): to its right or its left where it fits whole; else narrowed to the side that
/// leaves the more room, its left side up to the controls (over the graph area only), but not
/// below `minimum`'s width. Nothing where neither side leaves that. Arguments as above.
std::optional<QRect> placeByStandingDialog(const QRect& room, const QRect& dialog, int controlsLeft, QSize wanted,
                                           QSize minimum, int gap);

/// Where a window with a side panel goes beside the dialog, and whether the panel starts
/// open: open where the window, at least `open` wide (its least with the panel open),
/// stands beside the dialog, or over its graph area only where the folded window would
/// cover that area as well; else placed for `folded` (its least with the panel folded
/// away) with the panel folded. Other arguments as above.
struct PanelPlacement {
    Placement placement;
    bool panelOpen = false;
};
PanelPlacement placeWithPanel(const QRect& room, const QRect& dialog, int controlsLeft, QSize wanted, QSize open,
                              QSize folded, int gap);

/// Where a window standing beside the dialog goes to grow `extra` pixels wider (a panel
/// opened at its left edge), never over the dialog's controls nor off the room:
/// - where it stands, growing to the left first (what it showed stays where it was), then
///   to the right;
/// - else placed as placeBeside places a window up to that much wider, the dialog moved
///   where that makes room (on a screen too small for both side by side, over its graph area
///   only), where that widens it by `least` at the least and by more than staying would;
/// - else as much wider as it can grow where it stands (not at all where nothing allows it).
/// `window` is the window's frame, the other arguments as above; its height stays.
Placement widenBeside(const QRect& room, const QRect& dialog, int controlsLeft, const QRect& window, int extra,
                      int least, int gap);

/// The dialog as a window opened beside it is placed against.
struct DialogFrame {
    QRect room;           ///< the available area of the dialog's screen
    QRect frame;          ///< the dialog's frame
    int controlsLeft = 0; ///< where its controls start, from its frame's left edge
    QSize margins;        ///< what its frame adds to its size: a new window's frame is
                          ///< not known before it first shows, so one like this is allowed
};
/// `dialog`'s frame, its screen's room and where its controls start: at its leftmost child
/// but the graph surface, so that only the graph area may lie under a window beside it.
/// Nothing when it has no screen. User-interface thread only.
std::optional<DialogFrame> dialogFrame(const QWidget& dialog);

} // namespace platform
