// SPDX-License-Identifier: MIT
#include "motion/motionworker.h"

#include "motion/integrator.h"

namespace motion {

bool MotionWorker::start(std::int32_t stepMs)
{
    MotionState& s = state_;
    return thread_.start([stepMs, &s](platform::WaitClock& clock) { MotionThreadProc(stepMs, clock, s); });
}

void MotionWorker::requestStop()
{
    motion::requestStop(state_);
    thread_.wake(); // a pacing wait ends now instead of after half a step
}

void MotionWorker::stop()
{
    requestStop();
    thread_.join();
}

} // namespace motion
