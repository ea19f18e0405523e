// Every field given hostile text, alone and in the combinations that make the model
// produce NaN and infinities: nothing crashes or hangs, Stop and close work at once, the
// readouts stay numbers, and the user-interface thread keeps handling events (its gaps
// between events are measured by scripts/bench; here only a hang fails).
#include "app/keshdlg.h"
#include "motion/motionstate.h"
#include "platform/workerthread.h"
#include "res/resource.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Bounds that only tell a stuck user-interface thread or Stop from a slow machine; how
// long the gaps and Stop really are is measured by scripts/bench (bench/README.md).
constexpr qint64 HangGapMs = 5000;
constexpr qint64 HangStopMs = 20000;

const int fields[] = {IDC_MAXSPEED, IDC_BASEORBIT, IDC_MASS, IDC_AGILITY, IDC_TIMEFACTOR, IDC_DELTA, IDC_REFRESH};

struct Outcome {
    qint64 longestEventGapMs = 0;
    qint64 stopMs = 0;
};

/// Runs the dialog's fields as they are for `ms` milliseconds with a 1 ms probe timer,
/// then stops; reports the longest gap between probe events and how long Stop took.
Outcome runFor(CKeshDlg& dlg, int ms)
{
    Outcome out;
    QElapsedTimer sinceLast;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        out.longestEventGapMs = std::max(out.longestEventGapMs, sinceLast.restart());
    });
    dlg.OnBnClickedStart();
    sinceLast.start();
    probe.start(1);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    probe.stop();
    QElapsedTimer stop;
    stop.start();
    dlg.OnBnClickedStart();
    out.stopMs = stop.elapsed();
    return out;
}

void expectNumericReadouts(CKeshDlg& dlg)
{
    for (int id : {IDC_FRAMES_SKIPPED, IDC_SPEED, IDC_DISTANCE}) {
        const QString text = dlg.GetDlgItemText(id);
        if (text.isEmpty())
            continue; // nothing drawn yet
        bool ok = false;
        text.toInt(&ok);
        EXPECT_TRUE(ok) << id << ": " << text.toStdString();
    }
}

} // namespace

TEST(HostileInput, EveryFieldTakesAnyText)
{
    const std::string longText(32767, '9');
    const std::vector<std::string> texts = {"",      "letters", "0",      "-1",   "1e999", "-1e999",
                                            "1e-320", " 2.5e1x", "1,5",    "0x10", longText};
    CKeshDlg dlg;
    dlg.show();
    const int runMs = 25;
    Outcome worst;
    for (int field : fields) {
        const QString before = dlg.GetDlgItemText(field);
        for (const std::string& text : texts) {
            SCOPED_TRACE(std::to_string(field) + " = \"" + text.substr(0, 12) + "\"");
            dlg.SetDlgItemText(field, QString::fromStdString(text));
            const Outcome o = runFor(dlg, runMs);
            worst.longestEventGapMs = std::max(worst.longestEventGapMs, o.longestEventGapMs);
            worst.stopMs = std::max(worst.stopMs, o.stopMs);
            EXPECT_EQ(platform::WorkerThread::liveCount(), 0);
            expectNumericReadouts(dlg);
        }
        dlg.SetDlgItemText(field, before);
    }
    EXPECT_LE(worst.longestEventGapMs, HangGapMs);
    EXPECT_LT(worst.stopMs, HangStopMs);
    std::printf("longest gap between events %lld ms, longest Stop %lld ms\n",
                static_cast<long long>(worst.longestEventGapMs), static_cast<long long>(worst.stopMs));
}

TEST(HostileInput, FiguresThatMakeNaNAndInfinitiesStillStopAndClose)
{
    struct Combo {
        const char* name;
        std::vector<std::pair<int, const char*>> fields;
    };
    const Combo combos[] = {
        {"BaseOrbit 0", {{IDC_BASEORBIT, "0"}}},
        {"Mass 0", {{IDC_MASS, "0"}}},
        {"Agility 0, Delta 0", {{IDC_AGILITY, "0"}, {IDC_DELTA, "0"}}},
        {"negative time constant, fast", {{IDC_MASS, "-1"}, {IDC_TIMEFACTOR, "150"}, {IDC_REFRESH, "2000"}}},
        {"MaxSpeed 1e308", {{IDC_MAXSPEED, "1e308"}, {IDC_TIMEFACTOR, "150"}}},
        {"everything infinite", {{IDC_MAXSPEED, "1e999"}, {IDC_BASEORBIT, "-1e999"}, {IDC_MASS, "1e999"},
                                 {IDC_AGILITY, "1e999"}, {IDC_DELTA, "1e999"}, {IDC_TIMEFACTOR, "1e999"}}},
        {"tiny orbit, huge scale", {{IDC_BASEORBIT, "1e-320"}, {IDC_TIMEFACTOR, "100"}}},
    };
    for (const Combo& c : combos) {
        SCOPED_TRACE(c.name);
        auto dlg = std::make_unique<CKeshDlg>();
        dlg->show();
        for (const auto& [field, text] : c.fields)
            dlg->SetDlgItemText(field, text);
        const Outcome o = runFor(*dlg, 150);
        EXPECT_LE(o.longestEventGapMs, HangGapMs);
        EXPECT_LT(o.stopMs, HangStopMs);
        expectNumericReadouts(*dlg);

        dlg->OnBnClickedStart(); // and close mid-run
        QElapsedTimer close;
        close.start();
        dlg->reject();
        EXPECT_LT(close.elapsed(), HangStopMs);
        EXPECT_EQ(platform::WorkerThread::liveCount(), 0);
    }
}
