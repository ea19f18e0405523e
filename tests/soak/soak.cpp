// A long run at TimeFactor 100 and Refresh 1000, with and without clearing each frame:
// resident memory must stay flat after the first minute, and Stop must leave no worker,
// timer, window or thread behind. SOAK_SECONDS sets the length of each run (default 300).
#include "app/keshdlg.h"
#include "motion/motionstate.h"
#include "platform/workerthread.h"
#include "res/resource.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

/// A number from /proc/self/status: "VmRSS" in KiB, "Threads", ...; -1 when missing.
long processStatus(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    // A prefix match on "Field:". std::stol skips the spaces after the colon and stops at a
    // trailing " kB".
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

long residentKiB()
{
    return processStatus("VmRSS");
}

long threadCount()
{
    return processStatus("Threads");
}

// Each round runs events for at most 5 ms, so timers and queued signals keep being delivered
// throughout the wait.
void pump(qint64 ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

class Soak : public ::testing::TestWithParam<bool> {};

} // namespace

TEST_P(Soak, MemoryStaysFlatAndStopLeavesNothingBehind)
{
    const bool clearEachFrame = GetParam();
    // An unset, zero or negative SOAK_SECONDS gives the default of 300 seconds.
    const qint64 seconds = qEnvironmentVariableIntValue("SOAK_SECONDS") > 0 ? qEnvironmentVariableIntValue("SOAK_SECONDS") : 300;
    // The warm-up is capped at half the run, so a short run still has a measured span; with
    // SOAK_SECONDS=30 it warms up for 15 s and measures 15 s.
    const qint64 warmUp = std::min<qint64>(60, seconds / 2);

    CKeshDlg dlg;
    dlg.show();
    dlg.SetDlgItemText(IDC_TIMEFACTOR, "100");
    dlg.SetDlgItemText(IDC_REFRESH, "1000");
    qobject_cast<QCheckBox*>(dlg.GetDlgItem(IDC_CLEAR_EACH_FRAME))->setChecked(clearEachFrame);
    pump(100);
    // The pool's threads are let finish first, so the baseline thread count does not include
    // transient ones.
    QThreadPool::globalInstance()->waitForDone();
    const long threadsBefore = threadCount();
    const int widgetsBefore = static_cast<int>(QApplication::allWidgets().size());

    dlg.OnBnClickedStart();
    pump(warmUp * 1000);
    const long afterWarmUp = residentKiB();
    pump((seconds - warmUp) * 1000);
    const long atEnd = residentKiB();
    // The frame count is read while the run is still going.
    const std::int32_t frames = motion::takeSnapshot(motion::motionState).step;
    // The same button is clicked a second time, and the checks below expect the run to have
    // stopped.
    dlg.OnBnClickedStart();

    pump(100);
    QThreadPool::globalInstance()->waitForDone();
    std::printf("clear %d: %lld s, %d frames, %d drawn; resident %ld KiB after %lld s, %ld KiB at the end (%+ld KiB)\n",
                clearEachFrame, static_cast<long long>(seconds), frames, motion::motionState.lastDrawnStep,
                afterWarmUp, static_cast<long long>(warmUp), atEnd, atEnd - afterWarmUp);
    // Growth after warm-up must stay under 1024 KiB.
    EXPECT_LT(atEnd - afterWarmUp, 1024);
    EXPECT_EQ(platform::WorkerThread::liveCount(), 0);
    EXPECT_EQ(dlg.activeTimerCount(), 0);
    EXPECT_EQ(static_cast<int>(QApplication::allWidgets().size()), widgetsBefore);
    EXPECT_EQ(threadCount(), threadsBefore);
    dlg.reject();
}

// Each run happens twice: without and with clearing each frame.
INSTANTIATE_TEST_SUITE_P(ClearEachFrame, Soak, ::testing::Bool());
