/*
 * Tests the analysis window that the dialog opens. The Analysis fixture shows a dialog, opens its
 * window and waits until it settles. Tests then type into the dialog's fields a keystroke at a
 * time and wait until the window's shown figures match before checking its figure texts. Exports
 * are compared byte for byte with trevalo-trace's output for the same options, run as a child
 * process or, under ThreadSanitizer, in this process. The AnalysisLifetime tests build their own
 * dialog to close it mid-computation or to open the window during a run.
 */
#include "app/workbench/analysiswindow.h"
#include "app/keshdlg.h"
#include "motion/motionstate.h"
#include "res/resource.h"
#include "tests/support/modal.h"
#include "trace/trace.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using testsupport::waitUntil;

namespace {

// Each test gets a fresh dialog member, shown and with its analysis window open and settled before
// the test body runs.
class Analysis : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dialog is shown and the analysis opened before win is read from it; a fatal ASSERT
        // here leaves win null and gtest skips the test body.
        dlg.show();
        dlg.openAnalysis();
        win = dlg.analysisWindow();
        ASSERT_NE(win, nullptr);
        ASSERT_TRUE(settled());
    }
    // The dialog is rejected after each test, before the member itself is destroyed.
    void TearDown() override { dlg.reject(); }

    /// Waits until the window shows the analysis of what the fields say now.
    bool settled()
    {
        // Returns false if waitUntil gives up; callers ASSERT on it. shown() must hold a result
        // and busy() must be false at the same moment.
        return waitUntil([this] { return win->shown() && !win->busy(); });
    }
    void type(int id, const char* text)
    {
        // id must name a QLineEdit, since the cast's result is used unchecked.
        auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(id));
        // Selecting everything first makes the keystrokes replace the field's text instead of
        // adding to it.
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(text)); // as typed, a keystroke at a time
    }
    /// trevalo-trace's standard output for `args`.
    static QByteArray traceOutput(const QStringList& args)
    {
#if defined(__SANITIZE_THREAD__)
        // ThreadSanitizer cannot start a process from a threaded one: run what the tool's
        // main runs, in this process.
        std::vector<std::string> text;
        // The strings are kept in `text` so the string_views built from them stay valid while
        // parseOptions reads them.
        for (const QString& a : args)
            text.push_back(a.toStdString());
        const std::vector<std::string_view> views(text.begin(), text.end());
        const trace::ParsedOptions parsed = trace::parseOptions(views);
        EXPECT_TRUE(parsed.error.empty()) << parsed.error;
        char* data = nullptr;
        std::size_t size = 0;
        // open_memstream gathers the writes into a heap buffer whose data and size are settled by
        // fclose, so the QByteArray copy is made only after fclose, and the buffer is released
        // with free.
        std::FILE* f = open_memstream(&data, &size);
        // --summary picks writeSummaries, otherwise writeTrace, as the tool's main chooses.
        EXPECT_TRUE(parsed.options.summary ? trace::writeSummaries(parsed.options, f, 2)
                                           : trace::writeTrace(parsed.options, f, 2));
        std::fclose(f);
        QByteArray out(data, static_cast<qsizetype>(size));
        std::free(data);
        return out;
#endif
        // Reached only without ThreadSanitizer, since that branch returns; the test fails, not
        // hangs, if the tool outlives HangMs, and its stderr is shown on a nonzero exit.
        QProcess p;
        p.start(QStringLiteral(TREVALO_TRACE), args);
        EXPECT_TRUE(p.waitForFinished(testsupport::HangMs));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return p.readAllStandardOutput();
    }
    // Calls the given save member, waits for saveFinished, copies that signal's second argument
    // into error when asked, and returns the file's bytes, or empty if it cannot be opened.
    QByteArray saved(void (AnalysisWindow::*save)(const QString&), const QString& path, QString* error = nullptr)
    {
        // The spy exists before the call so a signal emitted during the save itself is still
        // caught.
        QSignalSpy spy(win, &AnalysisWindow::saveFinished);
        (win->*save)(path);
        EXPECT_TRUE(waitUntil([&spy] { return !spy.isEmpty(); }));
        if (error && !spy.isEmpty())
            *error = spy.front().at(1).toString();
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    CKeshDlg dlg;
    AnalysisWindow* win = nullptr;
};

} // namespace

TEST_F(Analysis, OpensFromTheMenuAboveAboutWithItsShortcutShown)
{
    EXPECT_EQ(win->windowTitle(), "Orbit analysis");
    EXPECT_TRUE(win->isVisible());
    QStringList items;
    // The handler is registered before the event is sent because the menu blocks while open; it
    // records each item as text|shortcut, or "-" for a separator, then closes the menu.
    testsupport::whenShown<QMenu>(
        [&](QMenu* menu) {
            for (QAction* a : menu->actions())
                items << (a->isSeparator() ? QStringLiteral("-") : a->text() + "|" + a->shortcut().toString());
            menu->close();
        },
        true);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(700, 100), dlg.mapToGlobal(QPoint(700, 100)));
    QApplication::sendEvent(&dlg, &event);
    // The last three items must be the analysis entry, a separator and About.
    ASSERT_GE(items.size(), 4);
    EXPECT_EQ(items[items.size() - 3], "Orbit &analysis...|Ctrl+Shift+A");
    EXPECT_EQ(items[items.size() - 2], "-");
    EXPECT_TRUE(items.back().startsWith("&About Trevalo..."));

    // After closing, the shortcut on the active dialog must bring the window back.
    win->close();
    QApplication::setActiveWindow(&dlg);
    QTest::keySequence(&dlg, CKeshDlg::analysisShortcut());
    EXPECT_TRUE(win->isVisible());
}

TEST_F(Analysis, ShowsWhereTheTypedShipSettlesAndFollowsTheTyping)
{
    // The dialog's own figures: a loop between 12,083 and 12,105, 124 frames a lap.
    EXPECT_EQ(win->figureText("period"), "12.4 s");
    EXPECT_TRUE(win->figureText("distance").startsWith("12082.84 / 12094.77 / 12105.18")) << win->figureText("distance").toStdString();
    EXPECT_EQ(win->figureText("laps"), "7");

    type(IDC_DELTA, "0.1"); // read as Start reads it
    ASSERT_TRUE(waitUntil([this] { return win->shown()->figures.delta == 0.1 && !win->busy(); }));
    EXPECT_TRUE(win->figureText("distance").contains("9274.3")) << win->figureText("distance").toStdString();

    // Waiting for delta 1 makes sure "1d0" has been analysed as 1 before the period is compared
    // with the first figures.
    type(IDC_DELTA, "1d0");
    ASSERT_TRUE(waitUntil([this] { return win->shown()->figures.delta == 1 && !win->busy(); }));
    EXPECT_EQ(win->figureText("period"), "12.4 s");
}

// Beside the settled figures: r_mean and the capture time with Delta halved and doubled,
// as the summaries of those figures give them, following the typing.
TEST_F(Analysis, TheFrameRateCheckShowsTheOrbitAtHalfAndTwiceDelta)
{
    // The empty entry checks the figures as they start, without typing; the second pass types 0.2
    // first.
    for (const char* delta : {"", "0.2"}) {
        if (*delta) {
            type(IDC_DELTA, delta);
            ASSERT_TRUE(waitUntil([this] { return win->shown()->figures.delta == 0.2 && !win->busy(); }));
        }
        const motion::ShipFigures f = win->shown()->figures;
        // Each factor builds its own summary with analysis::analyse, and its text at 7 significant
        // digits must match the window's.
        for (const auto& [factor, suffix] : {std::pair{0.5, "Half"}, std::pair{2.0, "Double"}}) {
            motion::ShipFigures g = f;
            g.delta = f.delta * factor;
            const analysis::Summary s = analysis::analyse(g);
            // ASSERT rather than EXPECT, since settledLap and captureTime are dereferenced next.
            ASSERT_TRUE(s.settled && s.settledLap && s.captureTime);
            EXPECT_EQ(win->figureText(QStringLiteral("rmean") + suffix), QString::number(s.settledLap->rMean, 'g', 7));
            EXPECT_EQ(win->figureText(QStringLiteral("capture") + suffix),
                      QString::number(*s.captureTime, 'g', 7) + QStringLiteral(" s"));
        }
    }
}

TEST_F(Analysis, FieldsWithoutDigitsGiveNoOrbitRatherThanNumbers)
{
    type(IDC_BASEORBIT, "none");
    ASSERT_TRUE(waitUntil([this] { return win->shown()->figures.baseOrbit == 0 && !win->busy(); }));
    EXPECT_EQ(win->figureText("offset"), "no orbit");
    EXPECT_EQ(win->figureText("closest"), "no orbit");

    // Base orbit is restored first so that only max speed's "-" decides the next figures.
    type(IDC_BASEORBIT, "5000");
    type(IDC_MAXSPEED, "-");
    ASSERT_TRUE(waitUntil([this] { return win->shown()->figures.maxSpeed == 0 && !win->busy(); }));
    EXPECT_EQ(win->figureText("laps"), "not settled");
    EXPECT_EQ(win->figureText("capture"), "not settled");
    EXPECT_EQ(win->figureText("distance"), "no orbit");
    EXPECT_EQ(win->figureText("closest"), "20000 length units"); // it never leaves (-25000, 0)
}

TEST_F(Analysis, ExportsAreTrevaloTracesOwnOutput)
{
    type(IDC_AGILITY, "0.5");
    ASSERT_TRUE(waitUntil([this] { return win->shown()->figures.agility == 0.5 && !win->busy(); }));
    QTemporaryDir dir;
    const QByteArray data = saved(&AnalysisWindow::saveDataTo, dir.filePath("data.csv"));
    // The trace is asked for as many frames as the window analysed, so both outputs cover the same
    // run.
    const QString frames = QString::number(win->shown()->frames);
    EXPECT_EQ(data, traceOutput({"--agility", "0.5", "--frames", frames}));
    const QByteArray summary = saved(&AnalysisWindow::saveSummaryTo, dir.filePath("summary.csv"));
    EXPECT_EQ(summary, traceOutput({"--agility", "0.5", "--summary"}));

    // The PNG is only decoded and checked for width, not compared.
    const QByteArray png = saved(&AnalysisWindow::savePlotsTo, dir.filePath("plots.png"));
    QImage image;
    ASSERT_TRUE(image.loadFromData(png, "PNG"));
    EXPECT_GT(image.width(), 400);
}

TEST_F(Analysis, AFailedSaveSaysWhyAndLeavesNoFile)
{
    // One folder exists but takes no files, the other does not exist at all.
    for (const QString& path : {QStringLiteral("/proc/trevalo-test.csv"), QDir::tempPath() + "/no/such/folder/x.csv"}) {
        SCOPED_TRACE(path.toStdString());
        QString message;
        testsupport::whenShown<QMessageBox>([&](QMessageBox* box) {
            message = box->text();
            box->accept();
        });
        QString error;
        saved(&AnalysisWindow::saveSummaryTo, path, &error);
        EXPECT_FALSE(error.isEmpty());
        // The box is waited for apart from saveFinished, as it may appear after the signal.
        ASSERT_TRUE(waitUntil([&message] { return !message.isEmpty(); }));
        EXPECT_TRUE(message.contains(path)) << message.toStdString();
        EXPECT_TRUE(message.contains(error));
        EXPECT_FALSE(QFile::exists(path));
        // No file matching *.csv* may remain in the target's folder.
        EXPECT_TRUE(QDir(QFileInfo(path).path()).entryList({"*.csv*"}, QDir::Files).isEmpty());
    }
}

TEST_F(Analysis, ARunIsShownWithACursorAtTheFrameDrawnLast)
{
    type(IDC_TIMEFACTOR, "0.001"); // the worker stands after frame 1: nothing moves by itself
    ASSERT_TRUE(settled());
    dlg.OnBnClickedStart();
    EXPECT_FALSE(win->fieldsDifferNoteShown());
    ASSERT_TRUE(waitUntil([this] { return win->cursorTime().has_value(); }));
    // The cursor's time is the last drawn step divided by 10: frame 42 gives 4.2 below.
    EXPECT_EQ(*win->cursorTime(), motion::motionState.lastDrawnStep * 1.0 / 10);

    emit dlg.frameDrawn(42); // as the frame timer says when it draws frame 42
    ASSERT_TRUE(waitUntil([this] { return win->cursorTime() == 4.2; }));

    // Fields edited during the run wait for Stop, and a note says so.
    type(IDC_MAXSPEED, "5000");
    EXPECT_TRUE(win->fieldsDifferNoteShown());
    EXPECT_EQ(win->shown()->figures.maxSpeed, 9870);
    // Start again stops the run: note and cursor go, and the edited figures are analysed.
    dlg.OnBnClickedStart();
    EXPECT_FALSE(win->fieldsDifferNoteShown());
    EXPECT_FALSE(win->cursorTime());
    ASSERT_TRUE(waitUntil([this] { return win->shown()->figures.maxSpeed == 5000 && !win->busy(); }));
}

TEST(AnalysisLifetime, ClosingTheDialogMidComputationIsSafe)
{
    auto dlg = std::make_unique<CKeshDlg>();
    dlg->show();
    dlg->openAnalysis();
    // The test has no expectations: it passes if destroying the dialog during the computation and
    // pumping events afterwards goes through.
    dlg->SetDlgItemText(IDC_MASS, "-1"); // never settles: a million frames
    testsupport::pumpEvents(200);        // past the debounce: the computation is under way
    dlg->reject();
    dlg.reset();
    testsupport::pumpEvents(50);
}

TEST(AnalysisLifetime, OpenedDuringARunItShowsThatRun)
{
    CKeshDlg dlg;
    dlg.show();
    dlg.SetDlgItemText(IDC_TIMEFACTOR, "0.001");
    dlg.SetDlgItemText(IDC_AGILITY, "1");
    dlg.OnBnClickedStart();
    // Agility is changed after Start, so the window must show the run's agility of 1 and the note
    // that the fields differ.
    dlg.SetDlgItemText(IDC_AGILITY, "3"); // edited after Start
    dlg.openAnalysis();
    AnalysisWindow* win = dlg.analysisWindow();
    ASSERT_TRUE(waitUntil([win] { return win->shown() && win->cursorTime(); }));
    EXPECT_EQ(win->shown()->figures.agility, 1);
    EXPECT_TRUE(win->fieldsDifferNoteShown());
    dlg.reject();
}
