#include "motion/integrator.h"
#include "motion/motionworker.h"
#include "platform/workerthread.h"
#include "tests/support/fakeclock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <thread>
#include <vector>

using motion::MotionState;
using testsupport::FakeClock;

namespace {

void setUpDefaults(MotionState& s)
{
    motion::setUpShip(s);
    ASSERT_TRUE(s.stateLock.initialize(1024));
    motion::clearStopRequest(s);
}

/// Stops the worker once frame `lastFrame` has been published.
void stopAfter(FakeClock& clock, std::int32_t lastFrame)
{
    clock.onReading = [lastFrame](FakeClock& c) {
        if (motion::takeSnapshot(c.state()).step >= lastFrame)
            motion::requestStop(c.state());
    };
}

/// The clock time at which each frame was first seen published.
std::map<std::int32_t, std::uint32_t> publishTimes(const FakeClock& clock)
{
    std::map<std::int32_t, std::uint32_t> times;
    for (const auto& r : clock.readings)
        times.emplace(r.shownStep, r.time);
    return times;
}

} // namespace

TEST(WorkerPacing, FollowsAnAbsoluteScheduleInHalfStepSleeps)
{
    for (int stepMs : {1, 100}) {
        SCOPED_TRACE(stepMs);
        MotionState s;
        setUpDefaults(s);
        FakeClock clock(s);
        stopAfter(clock, 30);
        EXPECT_EQ(motion::MotionThreadProc(stepMs, clock, s), 0);
        EXPECT_EQ(motion::takeSnapshot(s).step, 31); // the frame that read the flag

        ASSERT_FALSE(clock.sleeps.empty());
        for (int ms : clock.sleeps)
            EXPECT_EQ(ms, stepMs / 2);

        // Frames 0 and 1 at once, then frame n no earlier than (n - 1) * stepMs, and, with
        // a clock that advances only by sleeping, exactly then.
        const auto times = publishTimes(clock);
        EXPECT_EQ(times.at(0), 0u);
        EXPECT_EQ(times.at(1), 0u);
        for (std::int32_t n = 2; n <= 30; ++n)
            EXPECT_EQ(times.at(n), static_cast<std::uint32_t>((n - 1) * stepMs)) << n;
    }
}

TEST(WorkerPacing, AZeroStepTimeNeverSleepsNorReadsTheClockAgain)
{
    MotionState s;
    setUpDefaults(s);
    FakeClock clock(s);
    std::thread worker([&] { motion::MotionThreadProc(0, clock, s); });
    while (motion::takeSnapshot(s).step < 1000)
        std::this_thread::yield();
    motion::requestStop(s);
    worker.join();
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_EQ(clock.readings.size(), 1u); // the start reading only
}

TEST(WorkerPacing, BehindScheduleRunsBackToBackWithoutSkipping)
{
    MotionState s;
    setUpDefaults(s);
    FakeClock clock(s);
    bool stalled = false;
    clock.onReading = [&stalled](FakeClock& c) {
        const auto step = motion::takeSnapshot(c.state()).step;
        if (step == 3 && !stalled) {
            stalled = true;
            c.now += 1000; // the machine was busy for a second
        }
        if (step >= 30)
            motion::requestStop(c.state());
    };
    motion::MotionThreadProc(100, clock, s);

    std::int32_t previous = -1;
    for (const auto& r : clock.readings) {
        EXPECT_LE(r.shownStep - previous, 1) << "a frame was skipped";
        previous = r.shownStep;
    }
    // Frame 3 was published at 200 ms; the stall put the clock at 1200, so frames 4 to 13
    // (deadlines up to 1200) come back to back and the schedule is not moved.
    const auto times = publishTimes(clock);
    for (std::int32_t n = 4; n <= 13; ++n)
        EXPECT_EQ(times.at(n), 1200u) << n;
    EXPECT_EQ(times.at(14), 1300u);
}

TEST(WorkerStop, AStopSeenWhileComputingEndsWithoutWaiting)
{
    MotionState s;
    setUpDefaults(s);
    motion::requestStop(s);
    FakeClock clock(s);
    EXPECT_EQ(motion::MotionThreadProc(100, clock, s), 0);
    EXPECT_EQ(motion::takeSnapshot(s).step, 0);
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_EQ(clock.readings.size(), 1u); // only the start reading
}

TEST(WorkerStop, AWakeUpEndsTheWaitThenOneMoreFrameIsPublished)
{
    for (int stepMs : {100, -1}) {
        SCOPED_TRACE(stepMs);
        MotionState s;
        setUpDefaults(s);
        FakeClock clock(s);
        clock.onSleep = [](FakeClock& c, int ms) {
            if (ms >= 0 && motion::takeSnapshot(c.state()).step < 5)
                return true;
            motion::requestStop(c.state());
            return false;
        };
        EXPECT_EQ(motion::MotionThreadProc(stepMs, clock, s), 0);
        const std::int32_t stoppedAt = motion::takeSnapshot(s).step;
        // A negative step time stands still after frame 0 until woken.
        EXPECT_EQ(stoppedAt, stepMs < 0 ? 1 : 6);
        EXPECT_EQ(clock.sleeps.back(), stepMs < 0 ? -1 : 50);
    }
}

TEST(WorkerStop, ALongRealWaitEndsAtOnceWhenWoken)
{
    MotionState s;
    setUpDefaults(s);
    auto worker = std::make_unique<platform::WorkerThread>();
    ASSERT_TRUE(worker->start([&s](platform::WaitClock& clock) { motion::MotionThreadProc(100000, clock, s); }));
    // Frames 0 and 1 come at once; then the worker sleeps in 50-second pieces.
    while (motion::takeSnapshot(s).step < 1)
        std::this_thread::yield();

    motion::requestStop(s);
    worker->wake();
    auto joined = std::async(std::launch::async, [&worker] { worker->join(); });
    ASSERT_EQ(joined.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the wait did not end";
    EXPECT_EQ(motion::takeSnapshot(s).step, 2);
}

TEST(WorkerPublication, AReaderNeverSeesPartsOfDifferentFrames)
{
    MotionState s;
    setUpDefaults(s);
    // The reader recomputes the frames itself, forward to each number it sees published.
    MotionState replay;
    motion::setUpShip(replay);
    int replayFrameInTick = 0;
    std::int32_t replayStep = -1;
    motion::Frame expected;

    platform::WorkerThread worker;
    ASSERT_TRUE(worker.start([&s](platform::WaitClock& clock) { motion::MotionThreadProc(0, clock, s); }));
    // However the checks end, the worker must be told to stop before it is joined.
    struct StopOnExit {
        MotionState& s;
        ~StopOnExit() { motion::requestStop(s); }
    } stopOnExit{s};

    // Look for a while, and at least until one frame has been checked (a worker not yet
    // scheduled has published nothing); the hang bound only tells a stuck worker.
    int checked = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [start] { return std::chrono::steady_clock::now() - start; };
    while (checked < 2000 && (checked == 0 || elapsed() < std::chrono::milliseconds(300))) {
        ASSERT_LT(elapsed(), std::chrono::seconds(30)) << "no frame was published";
        const motion::Snapshot snap = motion::takeSnapshot(s);
        if (snap.step == 0 && snap.position.x == 0)
            continue; // frame 0 is not published yet: the record still holds zeros
        ASSERT_GE(snap.step, replayStep);
        while (replayStep < snap.step) {
            expected = motion::computeFrame(replay, replayFrameInTick);
            ++replayStep;
        }
        ASSERT_EQ(std::memcmp(&snap.position, &expected.position, sizeof expected.position), 0) << snap.step;
        ASSERT_EQ(std::memcmp(&snap.velocity, &expected.velocity, sizeof expected.velocity), 0) << snap.step;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST(MotionWorker, DestroyingARunningWorkerStopsAndJoinsIt)
{
    // Unpaced, paced, and standing still until woken: none may outlive its owner.
    for (std::int32_t stepMs : {0, 100, 100000, -1}) {
        SCOPED_TRACE(stepMs);
        MotionState s;
        setUpDefaults(s);
        {
            motion::MotionWorker worker(s);
            ASSERT_TRUE(worker.start(stepMs));
            EXPECT_EQ(platform::WorkerThread::liveCount(), 1);
            while (motion::takeSnapshot(s).position.x == 0) // frame 0 not published yet
                std::this_thread::yield();
        } // no stop request: the destructor alone must end it
        EXPECT_EQ(platform::WorkerThread::liveCount(), 0);
        EXPECT_NE(s.stopRequested, 0);
    }
}
