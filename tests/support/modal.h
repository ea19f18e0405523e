#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport {

/// How long a wait for something that must happen may take before it counts as a hang.
/// Far beyond any figure measured on a loaded machine under a sanitizer: it only tells a
/// hang from slowness, never how fast anything is.
constexpr int HangMs = 30000;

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

/// Processes events for about `ms` milliseconds.
inline void pumpEvents(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace testsupport
