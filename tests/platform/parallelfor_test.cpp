#include "platform/parallelfor.h"
#include "tests/support/startingonly.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using testsupport::startingOnly;

const std::system_error noThread = testsupport::noThreadLeft();

} // namespace

TEST(ParallelFor, EveryIndexOnceWhateverTheThreadsThatCouldBeStarted)
{
    struct Case {
        unsigned jobs;
        int allowed; // helpers the starter gives
        bool noMemory;
        unsigned threads, notStarted;
    };
    const Case cases[] = {
        {1, 0, false, 1, 0},  // one job: no helper asked for, none needed
        {4, 3, false, 4, 0},  {4, 1, false, 2, 2}, {4, 0, false, 1, 3}, // none at all: inline
        {4, 1, true, 2, 2},   {200, 0, true, 1, 199},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.jobs << " jobs, " << c.allowed << " allowed");
        std::vector<std::atomic<int>> seen(1000);
        const auto count = [&](std::uint64_t i) { ++seen[i]; };
        const platform::ParallelRun ran =
            c.noMemory ? platform::parallelFor(seen.size(), c.jobs, count, nullptr, startingOnly(c.allowed, std::bad_alloc()))
                       : platform::parallelFor(seen.size(), c.jobs, count, nullptr, startingOnly(c.allowed, noThread));
        EXPECT_EQ(ran.threads, c.threads);
        EXPECT_EQ(ran.notStarted, c.notStarted);
        for (const auto& n : seen)
            ASSERT_EQ(n.load(), 1);
    }
}

TEST(ParallelFor, OneJobRunsOnTheCallingThread)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::thread::id> where;
    const platform::ParallelRun ran = platform::parallelFor(
        5, 1, [&](std::uint64_t) { where.push_back(std::this_thread::get_id()); }, nullptr,
        startingOnly(0, noThread));
    EXPECT_EQ(ran.threads, 1u);
    ASSERT_EQ(where.size(), 5u);
    for (const auto& id : where)
        EXPECT_EQ(id, caller);
}

// The first failure on any thread reaches the caller, and the others stop taking work.
TEST(ParallelFor, TheFirstExceptionOfAnyThreadReachesTheCaller)
{
    for (const unsigned jobs : {1u, 3u}) {
        SCOPED_TRACE(jobs);
        std::atomic<int> calls{0};
        EXPECT_THROW(platform::parallelFor(100000, jobs,
                                           [&](std::uint64_t i) {
                                               ++calls;
                                               if (i == 7)
                                                   throw std::bad_alloc();
                                           }),
                     std::bad_alloc);
        EXPECT_LT(calls.load(), 100000);
        if (jobs == 1) {
            EXPECT_EQ(calls.load(), 8); // nothing after the failure
        }
    }
    EXPECT_THROW(platform::parallelFor(10, 2, [](std::uint64_t) { throw std::runtime_error("x"); }),
                 std::runtime_error);
}

TEST(ParallelFor, StopsTakingIndicesWhenCancelled)
{
    const std::atomic<bool> cancel{true};
    std::atomic<int> calls{0};
    platform::parallelFor(100, 4, [&](std::uint64_t) { ++calls; }, &cancel);
    EXPECT_EQ(calls.load(), 0);
}
