#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

/// Pixels between the dialog and a window beside it.
constexpr int BesideGap = 8;

/// Widens a window standing beside the dialog for a panel opened at its left edge, within
/// the screen's available room and never over the dialog's controls (platform::widenBeside,
/// which may move the dialog), and gives the width back when the panel folds, unless the
/// window was resized meanwhile. User-interface thread only.
class WindowWidening {
public:
    /// Widens `window` by `extra` pixels where there is room, less where there is less (the
    /// dialog moved only for `least` at the least), not at all where there is none or the
    /// window is maximized or not shown. Returns the pixels it gained.
    int widen(QWidget* window, QWidget* dialog, int extra, int least);
    /// Puts the window back as it was before widen() (the dialog too, where it was moved
    /// and has not been moved since); keeps the right edge where the dialog has been moved.
    /// Nothing when the window's size has changed since, or nothing was widened.
    void giveBack(QWidget* window, QWidget* dialog);
    /// Takes a window placed widened (its frame `window` and the dialog's at `dialog` before,
    /// its size `widened` and the dialog at `dialogNow` after) as widen() had widened it.
    void remember(const QRect& window, QPoint dialog, QSize widened, QPoint dialogNow)
    {
        before_ = Before{window, dialog, widened, dialogNow};
    }
    /// Forgets the width given: the window has been placed afresh.
    void forget() { before_.reset(); }

private:
    struct Before {
        QRect window;     ///< the window's frame before
        QPoint dialog;    ///< the dialog's frame's top-left before
        QSize widened;    ///< the window's size (not its frame's) once widened
        QPoint dialogNow; ///< where the dialog was put when widened
    };
    std::optional<Before> before_;
};
