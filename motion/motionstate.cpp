#include "motion/motionstate.h"

namespace motion {

MotionState motionState;

void clearStopRequest(MotionState& s)
{
    platform::Locker hold(s.stateLock);
    s.stopRequested = 0;
}

void requestStop(MotionState& s)
{
    platform::Locker hold(s.stateLock);
    s.stopRequested = 1;
}

int publishFrame(MotionState& s, const Frame& frame, std::int32_t frameNumber)
{
    platform::Locker hold(s.stateLock);
    int stop = s.stopRequested;
    s.shownVelocity = frame.velocity;
    s.shownStep = frameNumber;
    s.shownCourse = frame.course;
    s.shownPosition = frame.position;
    return stop;
}

Snapshot takeSnapshot(MotionState& s)
{
    platform::Locker hold(s.stateLock);
    return Snapshot{s.shownPosition, s.shownVelocity, s.shownCourse, s.shownStep};
}

} // namespace motion
