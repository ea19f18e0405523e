#pragma once

#include "motion/motionstate.h"
#include "platform/waitclock.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace testsupport {

/// A manual clock for driving the worker's pacing on the test's own thread.
/// Every sleep advances the time by its length (a yield by 1 ms) and is recorded; every
/// clock reading records which frame had been published by then.
class FakeClock : public platform::WaitClock {
public:
    explicit FakeClock(motion::MotionState& s) : state_(s) {}

    struct Reading {
        std::uint32_t time;
        std::int32_t shownStep;
    };

    std::uint32_t now = 0;
    std::vector<int> sleeps;
    std::vector<Reading> readings;
    /// Called at each reading, before it is recorded; may move `now` or request a stop.
    std::function<void(FakeClock&)> onReading;
    /// Called at each sleep; returning false reports a wake-up.
    std::function<bool(FakeClock&, int)> onSleep;

    std::uint32_t tickCount() override
    {
        if (onReading)
            onReading(*this);
        readings.push_back({now, motion::takeSnapshot(state_).step});
        return now;
    }

    bool sleep(int ms) override
    {
        sleeps.push_back(ms);
        if (onSleep && !onSleep(*this, ms))
            return false;
        now += ms > 0 ? static_cast<std::uint32_t>(ms) : 1u;
        return true;
    }

    motion::MotionState& state() { return state_; }

private:
    motion::MotionState& state_;
};

} // namespace testsupport
