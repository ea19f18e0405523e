// SPDX-License-Identifier: MIT
#pragma once

#include "platform/waitclock.h"

#include <functional>
#include <thread>

namespace platform {

/// One worker thread with its own wakeable clock. Owned and driven by one thread (the
/// user-interface thread); the worker itself sees only the clock.
class WorkerThread {
public:
    WorkerThread() = default;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    /// Wakes and joins a worker that is still there.
    ~WorkerThread();

    /// Runs body(clock) on a new thread at once. False when no thread could be started.
    bool start(std::function<void(WaitClock&)> body);
    /// Cuts the worker's current and later sleeps short.
    void wake() { clock_.wake(); }
    /// Waits until the worker has returned; does nothing when none was started.
    void join();

    /// How many workers of the process have been started and not yet joined. Any thread.
    static int liveCount();

private:
    SystemClock clock_;
    std::thread thread_;
};

} // namespace platform
