#pragma once

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport {

/// How long a wait for something that must happen may take before it counts as a hang.
/// Far beyond any figure measured on a loaded machine under a sanitizer (an export of the
/// plots took most of 38 s under ThreadSanitizer at load 12, so 30 s was not): it only
/// tells a hang from slowness, never how fast anything is.
constexpr int HangMs = 300000;

/// Runs `act` on the first modal window (or popup menu, when `popup`) of type T that
/// appears before HangMs, from the event loop of whatever is running modally then.
/// If none appears, nothing is done and `act` is never called.
template <typename T>
void whenShown(std::function<void(T*)> act, bool popup = false)
{
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act, popup] {
        QWidget* w = popup ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
        T* found = qobject_cast<T*>(w);
        if (found || clock->elapsed() > HangMs) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            if (found)
                act(found);
        }
    });
    timer->start(5);
}

/// The items of the context menu `widget` opens for a click at `at` (its own coordinates),
/// each as "text|shortcut", a separator as "-"; the menu is closed again.
inline QStringList contextMenuItems(QWidget* widget, QPoint at)
{
    QStringList items;
    whenShown<QMenu>(
        [&items](QMenu* menu) {
            for (QAction* a : menu->actions())
                items << (a->isSeparator() ? QStringLiteral("-") : a->text() + "|" + a->shortcut().toString());
            menu->close();
        },
        true);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    return items;
}

/// Processes events until `done` holds; false when it still does not after HangMs.
inline bool waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > HangMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

/// Processes events for about `ms` milliseconds, and for at least a few rounds however long
/// each takes: a chain of posted events (a chart's layouts) needs a round per link, and on
/// a loaded machine one round may take all of `ms`.
inline void pumpEvents(int ms)
{
    QElapsedTimer t;
    t.start();
    for (int rounds = 0; rounds < 10 || t.elapsed() < ms; ++rounds) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace testsupport
