#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>

class QWidget;

namespace platform {

/// Spreads a change's work and the repaints of a window's costly widgets over event-loop
/// turns. A change that touches several of them would otherwise paint them all in one
/// stretch (each chart scene that flushes its changes paints the whole window at once),
/// keeping the user's keys and clicks waiting for the sum. hold() stops their painting
/// while they are changed; they are then let paint one a turn, in the order they were
/// added, keeping what they showed until then.
class PaintPacer : public QObject {
    Q_OBJECT
public:
    explicit PaintPacer(QObject* parent = nullptr);

    /// Paces `widget` too; it is let paint after those added before it.
    void add(QWidget* widget);
    /// Holds every paced widget's painting from now; lets them paint one a turn after the
    /// current event. `then`, when given, runs first, on a turn of its own (after the work
    /// given to earlier holds).
    void hold(std::function<void()> then = {});
    /// Whether work waits or a paced widget is held still.
    bool holding() const { return !work_.empty() || next_ < widgets_.size(); }

private:
    void releaseNext();

    std::deque<std::function<void()>> work_;
    QList<QPointer<QWidget>> widgets_;
    qsizetype next_ = 0;
    QTimer release_;
};

} // namespace platform
