// SPDX-License-Identifier: MIT
#pragma once

#include "motion/motionstate.h"
#include "platform/workerthread.h"

#include <cstdint>

namespace motion {

/// The worker of one run: MotionThreadProc on a thread of its own.
///
/// Ending it is one operation that cannot be left half-done: stop() (and the destructor)
/// sets the stop flag, wakes a pacing wait and joins, so the worker has always returned
/// once its owner is gone, whichever way the owner went. Owned and driven by one thread
/// (the user-interface thread).
class MotionWorker {
public:
    /// A worker for the ship in `state`, which must outlive this object. Not started yet.
    explicit MotionWorker(MotionState& state = motionState) : state_(state) {}
    /// Stops the worker and waits for it to return.
    ~MotionWorker() { stop(); }
    MotionWorker(const MotionWorker&) = delete;
    MotionWorker& operator=(const MotionWorker&) = delete;

    /// Starts MotionThreadProc(stepMs) at once; the stop flag must have been cleared.
    /// False when no thread could be started.
    bool start(std::int32_t stepMs);
    /// Asks the worker to return at its next publication and ends any wait it is in now.
    /// Sets the stop flag even when no worker was started.
    void requestStop();
    /// requestStop(), then waits until the worker has returned.
    void stop();

private:
    MotionState& state_;
    platform::WorkerThread thread_;
};

} // namespace motion
