#include "platform/waitclock.h"
#include "platform/workerthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(SystemClock, SleepsRoughlyAsLongAsAsked)
{
    platform::SystemClock clock;
    const std::uint32_t before = clock.tickCount();
    EXPECT_TRUE(clock.sleep(20));
    EXPECT_GE(clock.tickCount() - before, 19u);
    EXPECT_TRUE(clock.sleep(0));
}

TEST(SystemClock, AWakeUpEndsTheSleepAndLatches)
{
    platform::SystemClock clock;
    std::thread waker([&clock] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        clock.wake();
    });
    EXPECT_FALSE(clock.sleep(-1)); // would never end without the wake-up
    waker.join();
    EXPECT_FALSE(clock.sleep(100000));
    EXPECT_FALSE(clock.sleep(0));
}

TEST(WorkerThread, RunsTheBodyAndJoins)
{
    std::atomic<bool> ran{false};
    {
        platform::WorkerThread worker;
        ASSERT_TRUE(worker.start([&ran](platform::WaitClock& clock) {
            clock.sleep(-1); // until the owner wakes it on destruction
            ran = true;
        }));
    }
    EXPECT_TRUE(ran);
}
