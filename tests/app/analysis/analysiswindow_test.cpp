/*
 * Tests the orbit analysis window that CKeshDlg opens, driving it only through the dialog's fields
 * and its own save and compute hooks. Each fixture test shows the dialog, opens the analysis and
 * waits until the first analysis is shown and idle. A test then types into a field one keystroke
 * at a time and polls, with waitUntil, the window's shown figures, figure texts, cursor time or
 * failure text. Saves are started through a pointer to a save member, and their end is seen
 * through the saveFinished signal, whose second argument carries the error text. Exports are
 * compared byte for byte with trevalo-trace's output.
 */
#include "app/analysis/analysiswindow.h"
#include "app/workbench/pathplot.h"
#include "app/workbench/workbenchcontroller.h"
#include "app/keshdlg.h"
#include "motion/motionstate.h"
#include "res/resource.h"
#include "tests/support/modal.h"
#include "trace/trace.h"

#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/roundaxes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::waitUntil;

namespace {

// Fixture that shares one dialog and its analysis window across the steps of a test.
class Analysis : public ::testing::Test {
protected:
    void SetUp() override
    {
        dlg.show();
        // analysisWindow() is read only after openAnalysis(), and the ASSERT ends the test before
        // any step can use a null window.
        dlg.openAnalysis();
        win = dlg.analysisWindow();
        ASSERT_NE(win, nullptr);
        // Waiting here means every test starts from the figures of the dialog's default fields,
        // not from an analysis still running.
        ASSERT_TRUE(settled());
    }
    // Closes the dialog after each test, including tests that closed the analysis window
    // themselves.
    void TearDown() override { dlg.reject(); }

    /// Waits until the window shows the analysis of what the fields say now.
    bool settled()
    {
        // Needs a shown result and no analysis pending, so a figure typed just before is either
        // analysed or still counted as busy; false when waitUntil gives up.
        return waitUntil([this] { return win->shown() && !win->busy(); });
    }
    void type(int id, const char* text)
    {
        auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(id));
        // Selecting first makes the typed text replace the field's contents instead of adding to
        // them.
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
        // trace::parseOptions takes string views, so the arguments are first copied into strings
        // that outlive the views and the parse.
        for (const QString& a : args)
            text.push_back(a.toStdString());
        const std::vector<std::string_view> views(text.begin(), text.end());
        const trace::ParsedOptions parsed = trace::parseOptions(views);
        EXPECT_TRUE(parsed.error.empty()) << parsed.error;
        char* data = nullptr;
        std::size_t size = 0;
        std::FILE* f = open_memstream(&data, &size);
        // The --summary option picks which writer runs, the same choice the tool's main makes.
        EXPECT_TRUE(parsed.options.summary ? trace::writeSummaries(parsed.options, f, 2)
                                           : trace::writeTrace(parsed.options, f, 2));
        std::fclose(f);
        QByteArray out(data, static_cast<qsizetype>(size));
        // open_memstream's buffer is allocated with malloc, so it is released with free once
        // copied.
        std::free(data);
        return out;
#endif
        QProcess p;
        // TREVALO_TRACE is the tool's path, given to the build; its standard error is printed only
        // when the exit code is not 0.
        p.start(QStringLiteral(TREVALO_TRACE), args);
        EXPECT_TRUE(p.waitForFinished(testsupport::HangMs));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return p.readAllStandardOutput();
    }
    QByteArray saved(void (AnalysisWindow::*save)(const QString&), const QString& path, QString* error = nullptr)
    {
        // The spy exists before the save starts, so a saveFinished emitted at once, inside the
        // call, is still recorded.
        QSignalSpy spy(win, &AnalysisWindow::saveFinished);
        (win->*save)(path);
        EXPECT_TRUE(waitUntil([&spy] { return !spy.isEmpty(); }));
        // The error is taken only when the caller asked for it and a signal arrived; an empty
        // string in that slot means success.
        if (error && !spy.isEmpty())
            *error = spy.front().at(1).toString();
        QFile f(path);
        // A file that cannot be opened reads as empty, so a failed save that left no file gives an
        // empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    /// Saves with `save` to `path`, expecting it to fail: the error and the message shown.
    std::pair<QString, QString> failedSave(void (AnalysisWindow::*save)(const QString&), const QString& path)
    {
        QString message;
        // Registered before the save so the message box the failure raises is read and accepted,
        // not left open blocking the test.
        testsupport::whenShown<QMessageBox>([&message](QMessageBox* box) {
            message = box->text();
            box->accept();
        });
        QSignalSpy spy(win, &AnalysisWindow::saveFinished);
        (win->*save)(path);
        // Both must arrive: the signal with its error and the box with its message, in whichever
        // order.
        EXPECT_TRUE(waitUntil([&] { return !spy.isEmpty() && !message.isEmpty(); }));
        // An error is returned empty if no signal came, so the caller's expectation on it fails.
        return {spy.isEmpty() ? QString() : spy.front().at(1).toString(), message};
    }
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // Constructed before win and destroyed after it; win is filled in by SetUp.
    CKeshDlg dlg;
    AnalysisWindow* win = nullptr;
};

// Contents written before a save, to tell a file that was replaced from one left untouched.
const QByteArray Old = "old contents\n";

} // namespace

TEST_F(Analysis, OpensFromTheMenuAboveAboutWithItsShortcutShown)
{
    EXPECT_EQ(win->windowTitle(), "Orbit analysis");
    EXPECT_TRUE(win->isVisible());
    // The last three entries are the analysis item with its shortcut after the bar, a separator,
    // then About.
    const QStringList items = testsupport::contextMenuItems(&dlg, QPoint(700, 100));
    ASSERT_GE(items.size(), 4);
    EXPECT_EQ(items[items.size() - 3], "Orbit &analysis...|Ctrl+Shift+A");
    EXPECT_EQ(items[items.size() - 2], "-");
    EXPECT_TRUE(items.back().startsWith("&About Trevalo..."));

    win->close();
    // The dialog is made active so the shortcut sequence reaches it after the analysis window was
    // closed.
    QApplication::setActiveWindow(&dlg);
    QTest::keySequence(&dlg, CKeshDlg::analysisShortcut());
    EXPECT_TRUE(win->isVisible());
}

TEST_F(Analysis, ShowsWhereTheTypedShipSettlesAndFollowsTheTyping)
{
    // The dialog's own figures: a loop between 12,083 and 12,105, 124 frames a lap.
    EXPECT_EQ(win->figureText("period"), "12.4 s");
    EXPECT_TRUE(win->figureText("distance").startsWith("12082.84 /\n12094.77 /\n12105.18")) << win->figureText("distance").toStdString();
    EXPECT_EQ(win->figureText("laps"), "7");

    type(IDC_DELTA, "0.1"); // read as Start reads it
    ASSERT_TRUE(waitUntil([this] { return win->shown()->figures.delta == 0.1 && !win->busy(); }));
    EXPECT_TRUE(win->figureText("distance").contains("9274.3")) << win->figureText("distance").toStdString();

    // The expected result is a Delta of exactly 1, so the field reads this text as the number 1.
    type(IDC_DELTA, "1d0");
    ASSERT_TRUE(waitUntil([this] { return win->shown()->figures.delta == 1 && !win->busy(); }));
    EXPECT_EQ(win->figureText("period"), "12.4 s");
}

// Beside the settled figures: r_mean and the capture time with Delta halved and doubled,
// as the summaries of those figures give them, following the typing.
TEST_F(Analysis, TheFrameRateCheckShowsTheOrbitAtHalfAndTwiceDelta)
{
    // The empty entry checks the default figures without typing; the second pass checks them after
    // Delta is changed to 0.2.
    for (const char* delta : {"", "0.2"}) {
        if (*delta) {
            type(IDC_DELTA, delta);
            ASSERT_TRUE(waitUntil([this] { return win->shown()->figures.delta == 0.2 && !win->busy(); }));
        }
        const motion::ShipFigures f = win->shown()->figures;
        // Each expected figure is analysed afresh from a copy with Delta scaled: at 0.2 the half
        // check uses 0.1 and the double check 0.4.
        for (const auto& [factor, suffix] : {std::pair{0.5, "Half"}, std::pair{2.0, "Double"}}) {
            motion::ShipFigures g = f;
            g.delta = f.delta * factor;
            const analysis::Summary s = analysis::analyse(g);
            ASSERT_TRUE(s.settled && s.settledLap && s.captureTime);
            // Seven significant digits, as the window is expected to format them.
            EXPECT_EQ(win->figureText(QStringLiteral("rmean") + suffix), QString::number(s.settledLap->rMean, 'g', 7));
            EXPECT_EQ(win->figureText(QStringLiteral("capture") + suffix),
                      QString::number(*s.captureTime, 'g', 7) + QStringLiteral(" s"));
        }
    }
}

TEST_F(Analysis, FieldsWithoutDigitsGiveNoOrbitRatherThanNumbers)
{
    // Text with no digits reads as 0, which leaves no base orbit to measure.
    type(IDC_BASEORBIT, "none");
    ASSERT_TRUE(waitUntil([this] { return win->shown()->figures.baseOrbit == 0 && !win->busy(); }));
    EXPECT_EQ(win->figureText("offset"), "no orbit");
    EXPECT_EQ(win->figureText("closest"), "no orbit");

    // BaseOrbit is set back to a number first, so only MaxSpeed 0 explains the unsettled figures
    // below.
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
    // The frame count of the shown result is handed to the tool so both outputs cover the same
    // frames; the summary needs none.
    const QString frames = QString::number(win->shown()->frames);
    EXPECT_EQ(data, traceOutput({"--agility", "0.5", "--frames", frames}));
    const QByteArray summary = saved(&AnalysisWindow::saveSummaryTo, dir.filePath("summary.csv"));
    EXPECT_EQ(summary, traceOutput({"--agility", "0.5", "--summary"}));

    const QByteArray png = saved(&AnalysisWindow::savePlotsTo, dir.filePath("plots.png"));
    QImage image;
    ASSERT_TRUE(image.loadFromData(png, "PNG"));
    EXPECT_GT(image.width(), 400);
}

TEST_F(Analysis, AFailedSaveSaysWhyAndLeavesNoFile)
{
    // One path in a folder where files cannot be created and one whose folder does not exist.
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
        ASSERT_TRUE(waitUntil([&message] { return !message.isEmpty(); }));
        EXPECT_TRUE(message.contains(path)) << message.toStdString();
        EXPECT_TRUE(message.contains(error));
        EXPECT_FALSE(QFile::exists(path));
        // Besides the target, no file with .csv in its name may be left in the folder, such as a
        // partial write kept under another name.
        EXPECT_TRUE(QDir(QFileInfo(path).path()).entryList({"*.csv*"}, QDir::Files).isEmpty());
    }
}

TEST_F(Analysis, ARunIsShownWithACursorAtTheFrameDrawnLast)
{
    // With TimeFactor 0.001 the run stays at its first frame, so the cursor moves only on the
    // frameDrawn signals the test emits.
    type(IDC_TIMEFACTOR, "0.001"); // the worker stands after frame 1: nothing moves by itself
    ASSERT_TRUE(settled());
    dlg.OnBnClickedStart();
    EXPECT_FALSE(win->fieldsDifferNoteShown());
    ASSERT_TRUE(waitUntil([this] { return win->cursorTime().has_value(); }));
    // The cursor's time is the last drawn step over 10, so step 42 below is expected at 4.2.
    EXPECT_EQ(*win->cursorTime(), motion::motionState.lastDrawnStep * 1.0 / 10);

    emit dlg.frameDrawn(42); // as the frame timer says when it draws frame 42
    ASSERT_TRUE(waitUntil([this] { return win->cursorTime() == 4.2; }));

    // Fields edited during the run wait for Stop, and a note says so.
    type(IDC_MAXSPEED, "5000");
    EXPECT_TRUE(win->fieldsDifferNoteShown());
    // Still 9870, the value from before the edit, because the shown analysis is the one of the
    // running figures.
    EXPECT_EQ(win->shown()->figures.maxSpeed, 9870);
    // A second click stops the run: the note and the cursor go, and the edited MaxSpeed is
    // analysed.
    dlg.OnBnClickedStart();
    EXPECT_FALSE(win->fieldsDifferNoteShown());
    EXPECT_FALSE(win->cursorTime());
    ASSERT_TRUE(waitUntil([this] { return win->shown()->figures.maxSpeed == 5000 && !win->busy(); }));
}

TEST(AnalysisLifetime, ClosingTheDialogMidComputationIsSafe)
{
    // Held in a unique_ptr so the dialog can be destroyed while the analysis it started is still
    // running.
    auto dlg = std::make_unique<CKeshDlg>();
    dlg->show();
    dlg->openAnalysis();
    dlg->SetDlgItemText(IDC_MASS, "-1"); // never settles: a million frames
    testsupport::pumpEvents(200);        // past the debounce: the computation is under way
    dlg->reject();
    dlg.reset();
    // Events queued for the destroyed dialog and window are delivered here; the test passes if
    // nothing crashes.
    testsupport::pumpEvents(50);
}

TEST(AnalysisLifetime, OpenedDuringARunItShowsThatRun)
{
    CKeshDlg dlg;
    dlg.show();
    dlg.SetDlgItemText(IDC_TIMEFACTOR, "0.001");
    dlg.SetDlgItemText(IDC_AGILITY, "1");
    dlg.OnBnClickedStart();
    // The run keeps Agility 1, so the window opened afterwards must show 1 and note that the
    // fields now differ.
    dlg.SetDlgItemText(IDC_AGILITY, "3"); // edited after Start
    dlg.openAnalysis();
    AnalysisWindow* win = dlg.analysisWindow();
    ASSERT_TRUE(waitUntil([win] { return win->shown() && win->cursorTime(); }));
    EXPECT_EQ(win->shown()->figures.agility, 1);
    EXPECT_TRUE(win->fieldsDifferNoteShown());
    dlg.reject();
}

TEST_F(Analysis, ASaveOverAFileKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("summary.csv");
    write(path, Old);
    ASSERT_EQ(::chmod(QFile::encodeName(path), 0600), 0);
    const QByteArray summary = saved(&AnalysisWindow::saveSummaryTo, path);
    EXPECT_TRUE(summary.startsWith("maxspeed,")) << summary.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path), &st), 0);
    // Only permission bits are compared, masked with 07777, against the 0600 given before the
    // save.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Hidden files are counted too, so no side file is left next to the saved one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(Analysis, ASaveThroughASymbolicLinkWritesItsTargetAndKeepsTheLink)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("target.csv"), link = dir.filePath("link.csv");
    write(target, Old);
    ASSERT_TRUE(QFile::link(target, link));
    const QByteArray summary = saved(&AnalysisWindow::saveSummaryTo, link);
    EXPECT_TRUE(summary.startsWith("maxspeed,"));
    // The link must still be a link after the save, and its target must hold exactly what reading
    // through the link gave.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(target), summary);
}

TEST_F(Analysis, ASaveOverAWritableFileInAFolderThatCannotBeWrittenWritesTheFileInPlace)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("locked"), path = folder + "/summary.csv";
    ASSERT_TRUE(QDir().mkdir(folder));
    write(path, Old);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path), 0666), 0);
    // The file stays writable while the folder becomes read-only, so nothing new can be created
    // beside it; the parent is 0755 so the file can still be reached.
    ASSERT_EQ(::chmod(QFile::encodeName(folder), 0555), 0);
    // Root writes into any folder: as root, save as nobody, whom the permissions bind.
    // glibc's seteuid changes every thread's, the saver's included.
    struct Restore {
        QString folder;
        bool asRoot = ::geteuid() == 0;
        // Runs on every exit from the test: it returns to root before anything else and unlocks
        // the folder so the temporary directory can be removed.
        ~Restore()
        {
            if (asRoot && ::geteuid() != 0 && ::seteuid(0) != 0)
                std::abort(); // the rest of the tests must not run as another user
            ::chmod(QFile::encodeName(folder), 0755);
        }
    } restore{folder};
    if (restore.asRoot && ::seteuid(65534) != 0)
        GTEST_SKIP() << "running as root and cannot act as another user, so no folder is unwritable here";
    // AT_EACCESS checks with the effective user, so this confirms the lowered identity really
    // cannot write into the folder.
    ASSERT_NE(::faccessat(AT_FDCWD, QFile::encodeName(folder), W_OK, AT_EACCESS), 0) << "the folder is writable after all";
    ASSERT_EQ(::faccessat(AT_FDCWD, QFile::encodeName(path), W_OK, AT_EACCESS), 0);
    const QByteArray summary = saved(&AnalysisWindow::saveSummaryTo, path);
    EXPECT_TRUE(summary.startsWith("maxspeed,")) << summary.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"summary.csv"});
}

TEST_F(Analysis, ASaveTakesANameOfTheLongestLength)
{
    QTemporaryDir dir;
    // 251 letters plus ".csv" make 255 bytes; the loop saves the name once new and once over an
    // existing file.
    const QString path = dir.filePath(QString(251, 'a') + ".csv"); // 255 bytes, NAME_MAX
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over a file" : "a new file");
        if (existing)
            write(path, Old);
        EXPECT_TRUE(saved(&AnalysisWindow::saveSummaryTo, path).startsWith("maxspeed,"));
    }
}

TEST_F(Analysis, ADataExportWhoseWritesFailSaysWhyAndChangesNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("data.csv");
    write(file, Old);
    const QString fifo = dir.filePath("pipe"); // with no reader, opening it once hung the save
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        const char* what;
        QString path;
        // RLIM_INFINITY leaves the limit unchanged; 4096 is smaller than the data export, so its
        // writes fail part way through.
        rlim_t sizeLimit; // for files this process writes, bytes
    };
    for (const Case& c : {Case{"a device that is always full", QStringLiteral("/dev/full"), RLIM_INFINITY},
                          Case{"a file that outgrows the size allowed", file, 4096},
                          Case{"a pipe nobody reads", fifo, RLIM_INFINITY}}) {
        SCOPED_TRACE(c.what);
        rlimit before {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
        // Ignoring SIGXFSZ keeps a write past the size limit from ending the process; the write
        // returns an error that the save must report.
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead
        rlimit limit = before;
        // The soft limit may not exceed the hard one, so the case's limit is capped by rlim_max.
        limit.rlim_cur = std::min(c.sizeLimit, before.rlim_max);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        const auto [error, message] = failedSave(&AnalysisWindow::saveDataTo, c.path);
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldSignal);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(message.contains(c.path) && message.contains(error)) << message.toStdString();
    }
    // The failed save into the size-limited file must leave its old contents.
    EXPECT_EQ(contents(file), Old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"data.csv"});
    // The pipe is still a pipe, so the save did not replace it with a file.
    EXPECT_FALSE(QFileInfo(fifo).isFile());
    QFileInfo full("/dev/full");
    EXPECT_FALSE(full.isFile()); // still the device, not a file put in its place
}

TEST_F(Analysis, ANewerRequestCancelsTheAnalysisRunningNow)
{
    // The analysis of Agility 7 runs until it is cancelled.
    struct Seen {
        std::atomic<bool> waiting{false}, cancelled{false};
    };
    // Shared with the compute lambda, which the window holds and may call from its worker, so the
    // flags outlive any single scope.
    const auto seen = std::make_shared<Seen>();
    win->setCompute([seen](const motion::ShipFigures& figures, const std::atomic<bool>* cancel) {
        // Every other figure set is analysed normally, so only Agility 7 blocks.
        if (figures.agility != 7)
            return computeAnalysis(figures, cancel);
        seen->waiting = true;
        // Blocks until the window sets the cancel flag, which a newer request is expected to do.
        while (!cancel->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        seen->cancelled = true;
        AnalysisResult dropped;
        dropped.figures = figures;
        // Returns a result carrying only the figures, which the window must not show, as Agility 3
        // is awaited instead.
        return dropped;
    });
    type(IDC_AGILITY, "7");
    ASSERT_TRUE(waitUntil([&] { return seen->waiting.load(); }));
    type(IDC_AGILITY, "3");
    ASSERT_TRUE(waitUntil([this] { return win->shown()->figures.agility == 3 && !win->busy(); }));
    EXPECT_TRUE(seen->cancelled);
}

TEST_F(Analysis, AFailedAnalysisSaysWhyAndTheWindowGoesOn)
{
    win->setCompute([](const motion::ShipFigures& figures, const std::atomic<bool>* cancel) -> AnalysisResult {
        // The bad_alloc case must be reported as running out of memory; the runtime_error case
        // with its own message.
        if (figures.agility == 8)
            throw std::bad_alloc();
        if (figures.agility == 9)
            throw std::runtime_error("the model broke");
        return computeAnalysis(figures, cancel);
    });
    for (const auto& [agility, reason] : {std::pair{"8", "not enough memory"}, std::pair{"9", "the model broke"}}) {
        SCOPED_TRACE(agility);
        type(IDC_AGILITY, agility);
        ASSERT_TRUE(waitUntil([&] { return !win->busy() && win->failure().contains(QString::fromLatin1(reason)); }))
            << win->failure().toStdString();
    }
    type(IDC_AGILITY, "3");
    ASSERT_TRUE(waitUntil([this] { return win->shown()->figures.agility == 3 && !win->busy(); }));
    // A later successful analysis clears the failure text.
    EXPECT_TRUE(win->failure().isEmpty());
}

TEST_F(Analysis, AHiddenWindowAnalysesNothingAndCatchesUpWhenShown)
{
    win->close();
    // Counts analyses started so far, so any analysis started while hidden would show as a
    // difference.
    const std::uint64_t started = win->analysesStarted();
    type(IDC_MASS, "1.5");
    EXPECT_FALSE(win->busy()); // not even waiting for the typing to end
    testsupport::pumpEvents(300);
    EXPECT_EQ(win->analysesStarted(), started);

    dlg.openAnalysis();
    ASSERT_TRUE(waitUntil([this] { return win->shown()->figures.mass == 1.5 && !win->busy(); }));
    // Exactly one analysis on reopening, of the fields as they are now.
    EXPECT_EQ(win->analysesStarted(), started + 1);
}

TEST_F(Analysis, PlotsTickRoundAndShowWholeLegendsAndTheWindowFitsTheScreen)
{
    const QRect room = win->screen()->availableGeometry();
    // The frame geometry, title bar included, must lie within the screen's available area.
    EXPECT_TRUE(room.contains(win->frameGeometry())) << "window " << win->frameGeometry().width() << "x"
                                                     << win->frameGeometry().height() << " on " << room.width() << "x"
                                                     << room.height();
    for (const QSize size : {win->size(), QSize(1100, 720)}) { // as placed here, and as on a larger screen
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        win->resize(size);
        testsupport::pumpEvents(50);
        // The two plots against time; the workbench's path plot keeps equal scales instead.
        auto views = win->findChildren<QChartView*>();
        // Removed from the list because it keeps equal scales on both axes rather than round time
        // ticks.
        views.removeAll(win->workbench()->pathPlot());
        ASSERT_EQ(views.size(), 2);
        for (QChartView* view : views) {
            ASSERT_NO_FATAL_FAILURE(testsupport::expectRoundAxes(*view->chart(), 2, 10));
            for (QGraphicsItem* item : view->scene()->items()) {
                if (auto* text = dynamic_cast<QGraphicsTextItem*>(item)) {
                    // Qt marks elided text with an ellipsis, so any "..." means a title or label
                    // was cut short.
                    EXPECT_FALSE(text->toPlainText().contains("...")) << text->toPlainText().toStdString();
                }
            }
        }
    }
}
