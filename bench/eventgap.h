#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <ctime>

/// The longest gap between the firings of a 1 ms timer on the user-interface thread, from
/// its making until it goes: how long the thread was kept from its events. Also the most
/// processor time the thread spent between two firings: the same gap without the time other
/// programs held the processor, which on shared cores is most of a wall-clock gap.
class EventGapProbe {
public:
    EventGapProbe()
    {
        probe_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe_, &QTimer::timeout, [this] {
            longestMs_ = std::max(longestMs_, sinceLast_.nsecsElapsed() / 1e6);
            sinceLast_.restart();
            const double cpu = threadCpuMs();
            longestCpuMs_ = std::max(longestCpuMs_, cpu - lastCpuMs_);
            lastCpuMs_ = cpu;
        });
        sinceLast_.start();
        lastCpuMs_ = threadCpuMs();
        probe_.start(1);
    }
    void stop() { probe_.stop(); }
    double longestMs() const { return longestMs_; }
    double longestCpuMs() const { return longestCpuMs_; }

    /// Processor time of the calling thread, milliseconds.
    static double threadCpuMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }

private:
    QTimer probe_;
    QElapsedTimer sinceLast_;
    double longestMs_ = 0;
    double lastCpuMs_ = 0;
    double longestCpuMs_ = 0;
};
