#include "analysis/csv.h"
#include "tests/support/startingonly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using testsupport::startingOnly;

/// A sink that keeps what it is given and fails (returns false) from call `failAt` on.
struct Kept {
    explicit Kept(int failAt = -1) : failAt(failAt) {}
    std::string text;
    int calls = 0;
    int failAt;
    analysis::Sink sink()
    {
        return [this](std::string_view t) {
            if (calls++ == failAt)
                return false;
            text += t;
            return true;
        };
    }
};

const motion::ShipFigures Ship{};
constexpr std::uint64_t TraceFrames = 20000, Every = 3; // 6667 rows: several blocks with many jobs

std::string traceText(unsigned jobs, const platform::ThreadStarter& start = platform::startThread)
{
    Kept k;
    EXPECT_TRUE(analysis::writeTraceCsv(Ship, TraceFrames, Every, k.sink(), jobs, start));
    return k.text;
}

motion::ShipFigures sweep(std::uint64_t i)
{
    return motion::ShipFigures{.agility = 0.5 + 0.25 * static_cast<double>(i)};
}
const analysis::Horizon Short{.frames = 2000, .cap = 1'000'000, .lapsAfterSettled = 0, .cancel = nullptr};
constexpr std::uint64_t Runs = 12;

std::string summaryText(unsigned jobs, const platform::ThreadStarter& start = platform::startThread)
{
    Kept k;
    EXPECT_TRUE(analysis::writeSummaryCsv(Runs, sweep, Short, true, k.sink(), jobs, {}, start));
    return k.text;
}

} // namespace

TEST(CsvWriters, GiveTheSameTextForAnyJobsOrThreads)
{
    const std::string trace = traceText(1);
    ASSERT_EQ(trace.rfind("frame,x,y,vx,vy\n0,", 0), 0u);
    EXPECT_NE(trace.find("\n19998,"), std::string::npos);
    EXPECT_EQ(trace.find("\n19999,"), std::string::npos);
    std::string summary = analysis::summaryHeader() + "\n";
    for (std::uint64_t i = 0; i < Runs; ++i)
        summary += analysis::summaryRow(analysis::analyse(sweep(i), Short)) + "\n";
    EXPECT_EQ(summaryText(1), summary);
    for (unsigned jobs : {2u, 3u, 64u}) {
        SCOPED_TRACE(jobs);
        EXPECT_EQ(traceText(jobs), trace);
        EXPECT_EQ(summaryText(jobs), summary);
        EXPECT_EQ(traceText(jobs, startingOnly(1)), trace);
        EXPECT_EQ(summaryText(jobs, startingOnly(1)), summary);
    }
    Kept none;
    EXPECT_TRUE(analysis::writeTraceCsv(Ship, 0, 1, none.sink()));
    EXPECT_EQ(none.text, "frame,x,y,vx,vy\n");
}

TEST(CsvWriters, NoThreadForMoreJobsIsAnErrorButOneJobNeedsNone)
{
    EXPECT_THROW(traceText(64, startingOnly(0)), analysis::NoThread); // 64 jobs: 4 blocks
    EXPECT_THROW(summaryText(4, startingOnly(0)), analysis::NoThread);
    EXPECT_EQ(traceText(1, startingOnly(0)), traceText(1));
    EXPECT_EQ(summaryText(1, startingOnly(0)), summaryText(1));
}

TEST(CsvWriters, AFailedWriteStopsTheWriterOnAnyThread)
{
    // Enough rows that either writer writes more than three times with any of these jobs
    // (the summary writer may gather a window of rows, 4096 with 64 jobs, into one write).
    const std::uint64_t frames = 200'000, manyRuns = 20'000;
    const analysis::Horizon few{.frames = 10, .cap = 1'000'000, .lapsAfterSettled = 0, .cancel = nullptr};
    for (unsigned jobs : {1u, 3u, 64u}) {
        for (int failAt : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << jobs << " jobs, failing at write " << failAt);
            Kept trace(failAt);
            EXPECT_FALSE(analysis::writeTraceCsv(Ship, frames, 1, trace.sink(), jobs));
            EXPECT_EQ(trace.calls, failAt + 1); // nothing more is written once a write failed
            Kept summary(failAt);
            EXPECT_FALSE(analysis::writeSummaryCsv(manyRuns, sweep, few, true, summary.sink(), jobs));
            EXPECT_EQ(summary.calls, failAt + 1);
        }
    }
}

TEST(CsvWriters, TheFirstFailureOfAnyThreadReachesTheCaller)
{
    for (unsigned jobs : {1u, 4u, 64u}) {
        SCOPED_TRACE(jobs);
        int calls = 0;
        const analysis::Sink throwing = [&calls](std::string_view) -> bool {
            if (++calls == 2)
                throw std::runtime_error("sink");
            return true;
        };
        EXPECT_THROW(analysis::writeTraceCsv(Ship, TraceFrames, Every, throwing, jobs), std::runtime_error);
        const auto failing = [](std::uint64_t i) {
            if (i == 5)
                throw std::runtime_error("figures");
            return sweep(i);
        };
        EXPECT_THROW(analysis::writeSummaryCsv(Runs, failing, Short, true, Kept{}.sink(), jobs), std::runtime_error);
    }
}

TEST(CsvWriters, ProgressCountsTheRowsWrittenUpToAll)
{
    for (unsigned jobs : {1u, 3u}) {
        SCOPED_TRACE(jobs);
        std::vector<std::uint64_t> seen;
        Kept k;
        ASSERT_TRUE(analysis::writeSummaryCsv(Runs, sweep, Short, false, k.sink(), jobs,
                                              [&seen](std::uint64_t n) { seen.push_back(n); }));
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen.front(), 0u);
        EXPECT_EQ(seen.back(), Runs);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_EQ(k.text.rfind(analysis::summaryHeader(), 0), std::string::npos); // no header asked for
    }
}
