#include "platform/placement.h"

#include "platform/surfacewindow.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace platform {

Placement placeBeside(const QRect& room, const QRect& dialog, int controlsLeft, QSize wanted, QSize minimum,
                      int gap)
{
    const QSize size = wanted.boundedTo(room.size()).expandedTo(minimum.boundedTo(room.size()));
    // The highest top at or below `y` that keeps `height` on the screen.
    const auto fitTop = [&](int y, int height) {
        return std::clamp(y, room.top(), std::max(room.top(), room.bottom() + 1 - height));
    };
    const auto placed = [&](QPoint dialogAt, int x, int width) {
        return Placement{dialogAt, QRect(x, fitTop(dialogAt.y(), size.height()), width, size.height())};
    };
    const QPoint dialogAt(dialog.left(), fitTop(dialog.top(), dialog.height()));

    // Where the dialog stands, if the window fits to its right or its left.
    if (dialog.right() + gap + size.width() <= room.right())
        return placed(dialogAt, dialog.right() + 1 + gap, size.width());
    if (dialog.left() - gap - size.width() >= room.left())
        return placed(dialogAt, dialog.left() - gap - size.width(), size.width());

    // The pair fits side by side once the dialog moves, the window narrowed to what the
    // screen leaves but not below `minimum`: centred, the window at the right.
    const int width = std::min(size.width(), room.width() - dialog.width() - gap);
    if (width >= minimum.width()) {
        const int left = room.left() + (room.width() - (dialog.width() + gap + width)) / 2;
        return placed({left, dialogAt.y()}, left + dialog.width() + gap, width);
    }

    // Too small for both: the dialog at the right edge, the window from the left edge up
    // to the dialog's controls (over its graph area only).
    const int right = std::max(room.left(), room.right() + 1 - dialog.width());
    const int reach = right + controlsLeft - gap - room.left();
    return placed({right, dialogAt.y()}, room.left(),
                  std::clamp(reach, std::min(minimum.width(), room.width()), size.width()));
}

std::optional<QRect> placeByStandingDialog(const QRect& room, const QRect& dialog, int controlsLeft, QSize wanted,
                                           QSize minimum, int gap)
{
    const QSize size = wanted.boundedTo(room.size()).expandedTo(minimum.boundedTo(room.size()));
    const int top = std::clamp(dialog.top(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height()));
    // The widths the room leaves to the dialog's right, and to its left up to its controls.
    const int right = room.right() - dialog.right() - gap;
    const int left = dialog.left() + controlsLeft - gap - room.left();
    const auto onTheRight = [&](int width) { return QRect(dialog.right() + 1 + gap, top, width, size.height()); };
    const auto onTheLeft = [&](int width) {
        // Clear of the whole dialog where it fits there, else ending before its controls.
        return QRect(std::max(room.left(), dialog.left() - gap - width), top, width, size.height());
    };
    if (right >= size.width())
        return onTheRight(size.width());
    if (dialog.left() - gap - size.width() >= room.left())
        return onTheLeft(size.width());
    if (std::max(left, right) < minimum.width())
        return std::nullopt;
    return right >= left ? onTheRight(std::min(size.width(), right)) : onTheLeft(std::min(size.width(), left));
}

PanelPlacement placeWithPanel(const QRect& room, const QRect& dialog, int controlsLeft, QSize wanted, QSize open,
                              QSize folded, int gap)
{
    const Placement wide = placeBeside(room, dialog, controlsLeft, wanted.expandedTo(open), open, gap);
    const Placement narrow = placeBeside(room, dialog, controlsLeft, wanted, folded, gap);
    // The dialog's controls where it stands then, the gap before them included.
    const QRect controls(wide.dialog + QPoint(controlsLeft - gap, 0), dialog.size() - QSize(controlsLeft - gap, 0));
    const auto besideDialog = [&](const Placement& p) { return !p.window.intersects(QRect(p.dialog, dialog.size())); };
    // The panel never costs the sight of the flight: it opens over the dialog's drawing only
    // where the folded window would cover that drawing too.
    if (wide.window.width() >= open.width() && room.contains(wide.window) && !wide.window.intersects(controls) &&
        (besideDialog(wide) || !besideDialog(narrow)))
        return {wide, true};
    return {narrow, false};
}

Placement widenBeside(const QRect& room, const QRect& dialog, int controlsLeft, const QRect& window, int extra,
                      int least, int gap)
{
    // The dialog's controls with the gap kept on either side of them.
    const QRect controls(QPoint(dialog.left() + controlsLeft - gap, dialog.top()),
                         QPoint(dialog.right() + gap, dialog.bottom()));
    const bool level = window.top() <= controls.bottom() && window.bottom() >= controls.top();
    int leftmost = room.left();
    int rightmost = room.right();
    if (level && window.left() > controls.right())
        leftmost = std::max(leftmost, controls.right() + 1);
    else if (level && window.right() < controls.left())
        rightmost = std::min(rightmost, controls.left() - 1);
    else if (level)
        rightmost = leftmost = window.left(); // over the controls already: the user put it there
    const int left = std::clamp(window.left() - leftmost, 0, std::max(0, extra));
    const int right = std::clamp(rightmost - window.right(), 0, std::max(0, extra - left));
    const Placement inPlace{dialog.topLeft(), window.adjusted(-left, 0, right, 0)};
    if (left + right >= extra)
        return inPlace;

    // The dialog is moved only for `least` at the least, and for more than staying gives.
    const QSize wanted(window.width() + extra, window.height());
    const QSize leastWidened(window.width() + std::max(least, 1), window.height());
    const Placement moved = placeBeside(room, dialog, controlsLeft, wanted, leastWidened, gap);
    const QRect movedControls = controls.translated(moved.dialog - dialog.topLeft());
    if (moved.window.width() >= leastWidened.width() && moved.window.width() > inPlace.window.width() &&
        room.contains(moved.window) && !moved.window.intersects(movedControls))
        return moved;
    return inPlace;
}

std::optional<DialogFrame> dialogFrame(const QWidget& dialog)
{
    const QScreen* screen = dialog.screen();
    if (!screen)
        return std::nullopt;
    DialogFrame d{screen->availableGeometry(), dialog.frameGeometry(), dialog.width(), {}};
    d.margins = d.frame.size() - dialog.geometry().size();
    for (const QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<const SurfaceWindow*>(child) && !child->isWindow())
            d.controlsLeft = std::min(d.controlsLeft, child->x());
    d.controlsLeft += dialog.geometry().left() - d.frame.left();
    return d;
}

} // namespace platform
