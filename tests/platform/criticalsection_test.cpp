#include "platform/criticalsection.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(CriticalSection, ExcludesEveryOtherHolder)
{
    for (int spin : {0, 1024}) {
        SCOPED_TRACE(spin);
        platform::CriticalSection cs;
        ASSERT_TRUE(cs.initialize(spin));
        long long counter = 0; // plain on purpose: only the lock orders the increments
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 100000; ++i) {
                    platform::Locker hold(cs);
                    ++counter;
                }
            });
        for (auto& th : threads)
            th.join();
        EXPECT_EQ(counter, 400000);
        cs.destroy();
        EXPECT_FALSE(cs.isValid());
    }
}

TEST(CriticalSection, CreationCanBeMadeToFail)
{
    platform::CriticalSection cs;
    platform::CriticalSection::failCreationForTesting(true);
    EXPECT_FALSE(cs.initialize(1024));
    EXPECT_FALSE(cs.isValid());
    platform::CriticalSection::failCreationForTesting(false);
    EXPECT_TRUE(cs.initialize(1024));
    EXPECT_TRUE(cs.isValid());
}
