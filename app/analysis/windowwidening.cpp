/*
 * Widens a shown, unmaximized window beside the dialog through platform::widenBeside and records
 * the geometry before and after, so that giveBack can put both back, but only while the window
 * still has the size it was widened to.
 */
#include "app/analysis/windowwidening.h"

#include "platform/placement.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <utility>

int WindowWidening::widen(QWidget* window, QWidget* dialog, int extra, int least)
{
    // Cleared first, so a call that gains nothing leaves giveBack nothing to restore.
    before_.reset();
    const QScreen* screen = window->screen();
    const std::optional<platform::DialogFrame> d = dialog ? platform::dialogFrame(*dialog) : std::nullopt;
    if (!screen || !d || extra <= 0 || !window->isVisible() ||
        (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return 0;
    const QRect frame = window->frameGeometry();
    const QSize margins = frame.size() - window->size();
    const platform::Placement p = platform::widenBeside(screen->availableGeometry(), d->frame, d->controlsLeft, frame,
                                                        extra, least, BesideGap);
    // An unchanged frame means there was no room; nothing is moved or recorded then.
    if (p.window == frame)
        return 0;
    const QPoint dialogWas = dialog->pos();
    dialog->move(p.dialog);
    window->resize(p.window.size() - margins);
    window->move(p.window.topLeft());
    // Recorded after the moves, so giveBack can tell a later resize by the user from the widened
    // size.
    before_ = Before{frame, dialogWas, window->size(), dialog->pos()};
    return p.window.width() - frame.width();
}

void WindowWidening::giveBack(QWidget* window, QWidget* dialog)
{
    // Taken and cleared at once, so a second giveBack does nothing.
    const std::optional<Before> before = std::exchange(before_, std::nullopt);
    if (!before || window->size() != before->widened || !window->isVisible() ||
        (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QSize margins = window->frameGeometry().size() - window->size();
    if (!dialog || dialog->pos() == before->dialogNow) {
        if (dialog)
            dialog->move(before->dialog);
        window->resize(before->window.size() - margins);
        window->move(before->window.topLeft());
        return;
    }
    // The user has moved the dialog since: the window narrows where it stands, which covers
    // nothing it did not cover already.
    const QRect now = window->frameGeometry();
    window->resize(before->window.size() - margins);
    // Keeps the current right edge: the new left is right + 1 minus the old width, so a right edge
    // at 1499 and an old width of 900 give x 600.
    window->move(now.right() + 1 - before->window.width(), now.top());
}
