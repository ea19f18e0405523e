#include "platform/paintpacer.h"

#include <QWidget>

namespace platform {

PaintPacer::PaintPacer(QObject* parent)
    : QObject(parent)
{
    // A turn later, and after the timers already due (a zero timer would go before them).
    release_.setSingleShot(true);
    release_.setTimerType(Qt::PreciseTimer);
    release_.setInterval(1);
    connect(&release_, &QTimer::timeout, this, &PaintPacer::releaseNext);
}

void PaintPacer::add(QWidget* widget)
{
    widgets_.append(widget);
    next_ = widgets_.size();
}

void PaintPacer::hold(std::function<void()> then)
{
    if (then)
        work_.push_back(std::move(then));
    // Updates disabled, a widget's changes mark nothing to paint; enabled again, it is
    // painted whole once.
    for (const QPointer<QWidget>& w : widgets_)
        if (w)
            w->setUpdatesEnabled(false);
    next_ = 0;
    release_.start();
}

void PaintPacer::releaseNext()
{
    if (!work_.empty()) {
        const std::function<void()> work = std::move(work_.front());
        work_.pop_front();
        work();
        release_.start();
        return;
    }
    while (next_ < widgets_.size()) {
        const QPointer<QWidget> w = widgets_[next_++];
        if (w && !w->updatesEnabled()) {
            w->setUpdatesEnabled(true);
            break;
        }
    }
    if (holding())
        release_.start();
}

} // namespace platform
