#include "app/commandline.h"
#include "app/keshdlg.h"
#include "app/analysis/analysiswindow.h"
#include "app/workbench/comparisonview.h"
#include "app/workbench/entryseries.h"
#include "app/workbench/historyview.h"
#include "app/workbench/pathplot.h"
#include "app/workbench/pinoverlay.h"
#include "app/workbench/sessionstore.h"
#include "app/workbench/workbenchcontroller.h"
#include "res/resource.h"
#include "ship/shipfile.h"
#include "tuning/figurehelp.h"
#include "tests/support/analysisfixture.h"
#include "tests/support/modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

using testsupport::waitUntil;
using namespace std::chrono_literals;

namespace {

class Workbench : public testsupport::AnalysisFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(open());
        bench = win->workbench();
        ASSERT_NE(bench, nullptr);
        bench->setClock([this] { return now; });
        ASSERT_TRUE(settled());
        ASSERT_EQ(history().entries().size(), 1u); // the figures the dialog opened with
    }

    const tuning::History& history() const { return bench->history(); }
    /// Types `text` over the field, a keystroke at a time, and waits for its analysis.
    void type(int id, const char* text)
    {
        AnalysisFixture::type(id, text);
        ASSERT_TRUE(settled());
    }
    /// Presses `key` in the analysis window, as its shortcuts see it.
    void press(QKeyCombination key)
    {
        QApplication::setActiveWindow(win);
        QTest::keySequence(win, QKeySequence(key));
        ASSERT_TRUE(settled());
    }
    /// Three entries, each well apart from the one before: Agility 0.5, then Mass 2.
    void threeEntries()
    {
        now += 10s;
        type(IDC_AGILITY, "0.5");
        now += 10s;
        type(IDC_MASS, "2");
        ASSERT_EQ(history().entries().size(), 3u);
    }

    WorkbenchController* bench = nullptr;
    tuning::Time now{};
};

} // namespace

TEST_F(Workbench, TypingOneFieldMakesOneEntryAndAPauseMakesTheNext)
{
    now += 10s;
    type(IDC_AGILITY, "0.75"); // in one go: one analysis
    ASSERT_EQ(history().entries().size(), 2u);
    EXPECT_EQ(history().entries()[0].figures.agility, 0.75);
    EXPECT_EQ(history().entries()[0].label, "Agility 2.029725 -> 0.75");
    EXPECT_TRUE(history().entries()[0].summary.has_value());

    // Slowly, each keystroke analysed on its own ("1." is the same number as "1", so it
    // makes no analysis), but within 2 s of the one before.
    now += 10s;
    field(IDC_AGILITY)->selectAll();
    for (const char* key : {"1", ".", "2", "5"}) {
        QTest::keyClicks(field(IDC_AGILITY), QString::fromLatin1(key));
        ASSERT_TRUE(settled());
        now += 900ms;
    }
    ASSERT_EQ(history().entries().size(), 3u);
    EXPECT_EQ(history().entries()[0].figures.agility, 1.25);
    EXPECT_EQ(history().entries()[0].label, "Agility 0.75 -> 1.25");

    // Past the 2 s, and another field at once: new entries.
    now += 2500ms;
    type(IDC_AGILITY, "1.5");
    type(IDC_MASS, "2");
    ASSERT_EQ(history().entries().size(), 5u);
    EXPECT_EQ(history().entries()[0].label, "Mass 1.201179 -> 2");
    EXPECT_EQ(history().entries()[1].label, "Agility 1.25 -> 1.5");
    // The list shows them newest first, with their settled figures at a glance.
    auto* list = bench->historyView();
    ASSERT_EQ(list->count(), 5);
    EXPECT_TRUE(list->item(0)->text().startsWith("Mass 1.201179 -> 2\noffset ")) << list->item(0)->text().toStdString();
    EXPECT_TRUE(list->item(0)->text().contains("capture ")) << list->item(0)->text().toStdString();
}

TEST_F(Workbench, AValueTypedAndBackInTheFieldsLeavesNoNoChangeEntry)
{
    now += 10s;
    type(IDC_AGILITY, "0.5");
    ASSERT_EQ(history().entries().size(), 2u);
    const std::uint64_t kept = history().entries()[0].id;

    // A slip and its correction within 2 s: 0.7, then 0.5 again.
    now += 10s;
    type(IDC_AGILITY, "0.7");
    now += 1500ms;
    type(IDC_AGILITY, "0.5");
    ASSERT_EQ(history().entries().size(), 2u);
    EXPECT_EQ(history().entries()[0].id, kept);
    EXPECT_EQ(history().cursor(), 0u);
    EXPECT_EQ(bench->shownId(), kept);
    EXPECT_EQ(bench->historyView()->count(), 2);
    for (std::size_t i = 0; i + 1 < history().entries().size(); ++i)
        EXPECT_NE(history().entries()[i].figures, history().entries()[i + 1].figures) << "entry " << i;

    // The same after an undo: back where the undo left the fields.
    press(Qt::CTRL | Qt::Key_Z);
    ASSERT_EQ(field(IDC_AGILITY)->text(), "2.029725");
    now += 10s;
    type(IDC_MASS, "3");
    ASSERT_EQ(history().entries().size(), 3u);
    now += 500ms;
    type(IDC_MASS, "1.201179");
    ASSERT_EQ(history().entries().size(), 2u);
    EXPECT_EQ(history().cursor(), 1u);
    EXPECT_EQ(history().entries()[1].label, "First try");
}

TEST_F(Workbench, UndoRedoAndEnterPutAnEntrysFiguresIntoTheFields)
{
    threeEntries();
    press(Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(field(IDC_MASS)->text(), "1.201179");
    EXPECT_EQ(field(IDC_AGILITY)->text(), "0.5");
    press(Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(field(IDC_AGILITY)->text(), "2.029725");
    EXPECT_EQ(win->shown()->figures.agility, 2.029725);
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    EXPECT_EQ(field(IDC_AGILITY)->text(), "0.5");
    EXPECT_EQ(history().entries().size(), 3u); // stepping through the history adds nothing

    // Enter on the newest entry brings its figures back.
    auto* list = bench->historyView();
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(settled());
    EXPECT_EQ(field(IDC_MASS)->text(), "2");
    EXPECT_EQ(history().cursor(), 0u);
    EXPECT_EQ(history().entries().size(), 3u);
}

// The history and the table show a result a turn after the plots take it; an undo pressed in
// that turn steps back from the try the result recorded, as it would a moment later.
TEST_F(Workbench, AnUndoRightAfterAResultStepsBackFromItsTry)
{
    threeEntries();
    now += 10s;
    AnalysisFixture::type(IDC_MASS, "3");
    // The figures settle and their analysis starts (timers), then its result is delivered
    // (posted events only): the views' turn has not come yet.
    const std::uint64_t started = win->analysesStarted();
    QElapsedTimer t;
    t.start();
    while (win->analysesStarted() == started && t.elapsed() < 60'000)
        QApplication::processEvents(); // one round: it stops where the analysis starts
    while (!(win->shown() && win->shown()->figures.mass == 3) && t.elapsed() < 60'000) {
        QCoreApplication::sendPostedEvents();
        QThread::msleep(1);
    }
    ASSERT_EQ(win->shown()->figures.mass, 3);
    ASSERT_TRUE(win->busy());
    EXPECT_EQ(history().entries().size(), 4u);
    ASSERT_TRUE(bench->undo());
    ASSERT_TRUE(settled());
    EXPECT_EQ(field(IDC_MASS)->text(), "2");
    EXPECT_EQ(history().entries().size(), 4u);
    EXPECT_EQ(history().cursor(), 1u);
    ASSERT_TRUE(bench->redo());
    ASSERT_TRUE(settled());
    EXPECT_EQ(field(IDC_MASS)->text(), "3");
    EXPECT_EQ(history().entries().size(), 4u);
}

TEST_F(Workbench, SelectingAnEntryShowsItsAnalysisWithoutTouchingTheFields)
{
    threeEntries();
    bench->historyView()->setCurrentRow(2);
    ASSERT_TRUE(settled());
    EXPECT_EQ(win->shown()->figures.agility, 2.029725);
    EXPECT_EQ(field(IDC_AGILITY)->text(), "0.5");
    EXPECT_EQ(history().entries().size(), 3u);
    bench->setNameAndNote(2, "stock", "the dialog's own ship");
    EXPECT_TRUE(bench->historyView()->item(2)->text().startsWith("stock: "));
    EXPECT_EQ(bench->historyView()->item(2)->toolTip(), "the dialog's own ship");
}

TEST_F(Workbench, PinBaselineAndUnpinChangeThePlotsAndTheTable)
{
    threeEntries();
    // An entry's distances as a pin draws them: thinned to its chart's pixel columns over
    // the longest pin's run.
    const auto distanceOf = [this](std::size_t index) {
        double span = 0;
        for (std::size_t pin : history().pins())
            span = std::max(span, bench->seriesOf(history().entries()[pin].id)->end);
        return thinAcross(bench->seriesOf(history().entries()[index].id)->distance, span,
                          plotColumns(*bench->overlay()->distanceSeries()[0]->chart()));
    };
    const auto headers = [this] {
        QStringList titles;
        auto* table = bench->comparisonView();
        for (int c = 0; c < table->columnCount(); ++c)
            titles << table->horizontalHeaderItem(c)->text();
        return titles;
    };
    EXPECT_EQ(bench->overlay()->distanceSeries().size(), 0);
    EXPECT_EQ(headers(), QStringList{"Current"});

    // Ctrl+P pins the entry shown: the stock ship, selected; then the Agility 0.5 one.
    bench->historyView()->setCurrentRow(2);
    press(Qt::CTRL | Qt::Key_P);
    bench->historyView()->setCurrentRow(1);
    press(Qt::CTRL | Qt::Key_P);
    ASSERT_EQ(history().pins().size(), 2u);
    ASSERT_EQ(bench->overlay()->distanceSeries().size(), 2);
    ASSERT_EQ(bench->overlay()->speedSeries().size(), 2);
    ASSERT_EQ(bench->pathPlot()->pinSeries().size(), 2);
    EXPECT_EQ(bench->overlay()->distanceSeries()[0]->points(), distanceOf(2));
    EXPECT_EQ(bench->overlay()->distanceSeries()[1]->points(), distanceOf(1));
    EXPECT_EQ(bench->overlay()->distanceSeries()[1]->name(), "Agility 2.029725 -> 0.5");
    EXPECT_NE(bench->overlay()->distanceSeries()[0]->pen(), bench->overlay()->distanceSeries()[1]->pen());
    EXPECT_EQ(headers(), (QStringList{"Current", "First try\n(baseline)", "Agility 2.029725 -> 0.5"}))
        << headers().join("|").toStdString();

    bench->makeBaseline(1);
    EXPECT_TRUE(headers()[2].endsWith("(baseline)"));
    EXPECT_FALSE(headers()[1].endsWith("(baseline)"));

    bench->unpin(1);
    ASSERT_EQ(bench->overlay()->distanceSeries().size(), 1);
    EXPECT_EQ(bench->overlay()->distanceSeries()[0]->points(), distanceOf(2));
    EXPECT_EQ(bench->pathPlot()->pinSeries().size(), 1);
    EXPECT_EQ(headers().size(), 2);
    EXPECT_TRUE(headers()[1].endsWith("(baseline)")); // the one pin left

    // The path plot draws one length unit as long across as up.
    win->resize(1500, 900);
    QApplication::processEvents();
    const auto [x, y] = bench->pathPlot()->unitsPerPixel();
    EXPECT_NEAR(x / y, 1.0, 0.02);
}

TEST_F(Workbench, TheShipsNameIsEditedInTheWindowAndTravelsWithShipAndSessionFiles)
{
    QLineEdit* name = bench->shipNameEdit();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(win->windowTitle(), "Orbit analysis");
    EXPECT_FALSE(bench->unsaved());
    QTest::keyClicks(name, "Kestrel");
    EXPECT_EQ(bench->shipName(), "Kestrel");
    EXPECT_EQ(win->windowTitle(), "Kestrel - Orbit analysis");
    EXPECT_TRUE(bench->unsaved()); // a session saved before does not hold it
    // Its edit box undoes it; the figures' history is not touched.
    const auto entries = history().entries().size();
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(bench->shipName(), "");
    EXPECT_EQ(win->windowTitle(), "Orbit analysis");
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(bench->shipName(), "Kestrel");
    EXPECT_EQ(history().entries().size(), entries);
    EXPECT_EQ(history().cursor(), 0u);

    QTemporaryDir dir;
    const auto read = [](const QString& path) {
        std::string why;
        auto contents = ship::readFile(QFile::encodeName(path).toStdString(), why);
        EXPECT_TRUE(contents) << why;
        return contents;
    };
    // "Save figures as..." and "Save session as..." both write it.
    const QString shipPath = dir.filePath("kestrel.json");
    ASSERT_TRUE(dlg.saveFigures(shipPath));
    EXPECT_EQ(read(shipPath)->ship.name, "Kestrel");
    const QString sessionPath = dir.filePath("session.json");
    QString error;
    ASSERT_TRUE(bench->saveSessionTo(sessionPath, error)) << error.toStdString();
    EXPECT_EQ(read(sessionPath)->session->name, "Kestrel");
    EXPECT_FALSE(bench->unsaved());

    // Opening a ship file names the ship as the file does, and leaves nothing unsaved.
    ship::Ship osprey;
    osprey.name = "Osprey";
    osprey.figures.agility = 0.5;
    std::string why;
    const QString ospreyPath = dir.filePath("osprey.json");
    {
        QFile file(ospreyPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(*ship::writeShip(osprey, why)));
    }
    ASSERT_TRUE(dlg.openFile(ospreyPath));
    EXPECT_EQ(name->text(), "Osprey");
    EXPECT_EQ(win->windowTitle(), "Osprey - Orbit analysis");
    EXPECT_FALSE(bench->unsaved());
    ASSERT_TRUE(settled());
    ASSERT_TRUE(dlg.saveFigures(shipPath));
    EXPECT_EQ(read(shipPath)->ship.name, "Osprey");

    // And a session brings its own back (over the Osprey's entry, not kept).
    ASSERT_TRUE(bench->unsaved());
    testsupport::whenShown<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Discard)->click(); });
    ASSERT_TRUE(dlg.openFile(sessionPath));
    EXPECT_EQ(name->text(), "Kestrel");
    EXPECT_EQ(win->windowTitle(), "Kestrel - Orbit analysis");
}

TEST_F(Workbench, FieldsAndTheWindowsFiguresSayWhatTheyMeanInTheSameWords)
{
    // Each of the dialog's seven fields, in its own words and unit.
    for (const motion::FieldInfo& info : motion::Fields) {
        if (info.checkBox)
            continue;
        SCOPED_TRACE(std::string(info.label));
        const QString tip = dlg.GetDlgItem(info.id)->toolTip();
        EXPECT_TRUE(tip.contains(QString::fromUtf8(info.meaning.substr(1).data(),
                                                   static_cast<qsizetype>(info.meaning.size() - 1))))
            << tip.toStdString();
        if (!info.unit.empty()) {
            EXPECT_TRUE(tip.contains(QString::fromUtf8(info.unit.data(), static_cast<qsizetype>(info.unit.size()))))
                << tip.toStdString();
        }
    }
    // The comparison's rows: a figure's row says what its field says, below its whole
    // label (which a narrow table elides).
    ComparisonView* table = bench->comparisonView();
    const auto rowWords = [table](tuning::Row row) {
        const QTableWidgetItem* label = table->verticalHeaderItem(static_cast<int>(row));
        const QString tip = label->toolTip();
        EXPECT_EQ(tip.section('\n', 0, 0), label->text());
        return tip.section('\n', 1);
    };
    for (const tuning::RowRule& rule : tuning::rowRules()) {
        SCOPED_TRACE(std::string(rule.label));
        const QString words = rowWords(rule.row);
        EXPECT_FALSE(words.isEmpty());
        if (static_cast<int>(rule.row) < motion::FigureCount) {
            EXPECT_EQ(words, dlg.GetDlgItem(motion::infoOf(static_cast<motion::Figure>(rule.row)).id)->toolTip());
        }
    }
    // The settled figures beside the plots, each row with its words.
    int rows = 0;
    for (const char* key : {"laps", "capture", "period", "distance", "offset", "closest", "speed", "frames"}) {
        SCOPED_TRACE(key);
        auto* value = win->findChild<QLabel*>(QString::fromLatin1(key));
        ASSERT_NE(value, nullptr);
        EXPECT_FALSE(value->toolTip().isEmpty());
        EXPECT_EQ(value->toolTip(), QString::fromStdString(tuning::settledHelp(key)));
        ++rows;
    }
    EXPECT_EQ(rows, 8);
    EXPECT_EQ(rowWords(tuning::Row::CaptureTime), win->findChild<QLabel*>(QStringLiteral("capture"))->toolTip());
}

TEST_F(Workbench, CtrlShiftSAsksWhereToSaveTheSession)
{
    QString asked;
    testsupport::whenShown<QFileDialog>([&](QFileDialog* d) {
        asked = d->windowTitle();
        d->reject();
    });
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    EXPECT_EQ(asked, "Save session as");
}

TEST_F(Workbench, ASessionSavedHoldsTheHistoryNamesAndPins)
{
    threeEntries();
    bench->pin(1);
    bench->setNameAndNote(1, "slow turner", "half the agility");
    QTemporaryDir dir;
    const QString path = dir.filePath("tuning.json");
    QString error;
    ASSERT_TRUE(bench->saveSessionTo(path, error)) << error.toStdString();
    std::string why;
    const auto contents = ship::readFile(path.toStdString(), why);
    ASSERT_TRUE(contents && contents->session) << why;
    const ship::Session& session = *contents->session;
    ASSERT_EQ(session.history.size(), 3u);
    EXPECT_EQ(session.current.mass, 2);
    EXPECT_EQ(session.history[1].name, "slow turner");
    EXPECT_EQ(session.history[1].note, "half the agility");
    EXPECT_TRUE(session.history[1].pinned);
    EXPECT_TRUE(session.history[1].baseline);
    EXPECT_FALSE(session.history[0].pinned);

    EXPECT_FALSE(bench->saveSessionTo(dir.filePath("no/such/folder/x.json"), error));
    EXPECT_FALSE(error.isEmpty());
}

// Every entry the history shows survives Save session as, Open and the autosave, a try of
// 1e999 too (JSON has no number for it), with the fields' figures: none is left out, so
// none that follows reads "no change" when opened.
TEST_F(Workbench, EveryEntryShownSurvivesSavingAndOpeningAnInfiniteOneToo)
{
    threeEntries();
    for (const char* text : {"1e999", "9000", "-1e999"}) {
        now += 10s;
        type(IDC_MAXSPEED, text);
    }
    ASSERT_EQ(history().entries().size(), 6u);
    std::vector<std::string> labels;
    for (const tuning::Entry& e : history().entries())
        labels.push_back(e.label);
    EXPECT_EQ(labels[1], "MaxSpeed 1e999 -> 9000");
    const auto sameEntries = [&](const ship::Session& s) {
        ASSERT_EQ(s.history.size(), history().entries().size());
        for (std::size_t i = 0; i < s.history.size(); ++i)
            for (const motion::FieldInfo& info : motion::Fields)
                EXPECT_FALSE(ship::differs(s.history[i].figures, history().entries()[i].figures, info.field))
                    << "entry " << i << " " << info.label;
        EXPECT_EQ(s.current.maxSpeed, -std::numeric_limits<double>::infinity());
    };
    QTemporaryDir dir;

    // Save session as, then Open.
    const QString path = dir.filePath("tuning.json");
    QString error;
    ASSERT_TRUE(bench->saveSessionTo(path, error)) << error.toStdString();
    std::string why;
    const auto contents = ship::readFile(path.toStdString(), why);
    ASSERT_TRUE(contents && contents->session) << why;
    ASSERT_NO_FATAL_FAILURE(sameEntries(*contents->session));

    // The autosave, read back at the next start.
    const QString folder = dir.filePath("kept");
    {
        SessionStore store(folder);
        QStringList setAside;
        EXPECT_TRUE(store.claim(setAside).empty());
        store.settle({});
        store.setSource([this] { return bench->session(); });
        EXPECT_EQ(store.close(), QString());
    }
    SessionStore next(folder);
    QStringList setAside;
    const auto kept = next.claim(setAside);
    EXPECT_TRUE(setAside.isEmpty()) << setAside.join('\n').toStdString();
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_NO_FATAL_FAILURE(sameEntries(kept[0].session));

    bench->loadSession(*contents->session);
    std::vector<std::string> opened;
    for (const tuning::Entry& e : history().entries())
        opened.push_back(e.label);
    EXPECT_EQ(opened, labels);
}

TEST_F(Workbench, OpeningASessionBringsTheWorkbenchBack)
{
    threeEntries();
    bench->pin(2);
    bench->pin(1);
    bench->makeBaseline(1);
    bench->setNameAndNote(1, "slow turner", "half the agility");
    press(Qt::CTRL | Qt::Key_Z); // the fields hold the middle entry's figures
    QTemporaryDir dir;
    const QString path = dir.filePath("tuning.json");
    QString error;
    ASSERT_TRUE(bench->saveSessionTo(path, error)) << error.toStdString();

    // Opened from the dialog's menu once it shows, or given on the command line before
    // it opens (the analysis window then opens by itself once the dialog shows).
    for (const bool fromCommandLine : {false, true}) {
        SCOPED_TRACE(fromCommandLine ? "command line" : "Open...");
        CKeshDlg fresh;
        if (fromCommandLine) {
            const CommandLine command = parseCommandLine({"trevalo", path});
            ASSERT_FALSE(command.exitCode) << command.output.toStdString();
            fresh.setStartupFields(command.fields);
            fresh.show();
            ASSERT_TRUE(waitUntil([&] { return fresh.analysisWindow() && fresh.analysisWindow()->isVisible(); }));
        } else {
            fresh.show();
            ASSERT_TRUE(fresh.openFile(path));
        }
        AnalysisWindow* window = fresh.analysisWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isVisible());
        WorkbenchController* loaded = window->workbench();
        ASSERT_TRUE(waitUntil([&] { return window->shown() && !window->busy() && !loaded->recomputing(); }));

        const auto& before = history().entries();
        const auto& after = loaded->history().entries();
        ASSERT_EQ(after.size(), 3u); // the window's own analysis of the fields adds none
        for (std::size_t i = 0; i < after.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(after[i].label, before[i].label);
            EXPECT_EQ(after[i].name, before[i].name);
            EXPECT_EQ(after[i].note, before[i].note);
            EXPECT_EQ(after[i].pinned, before[i].pinned);
            EXPECT_TRUE(after[i].summary.has_value());
            // The model is deterministic: the series computed again are the ones saved from.
            ASSERT_NE(loaded->seriesOf(after[i].id), nullptr);
            EXPECT_EQ(loaded->seriesOf(after[i].id)->distance, bench->seriesOf(before[i].id)->distance);
        }
        EXPECT_EQ(loaded->history().pins(), (std::vector<std::size_t>{2, 1}));
        EXPECT_EQ(loaded->history().baseline(), 1u);
        EXPECT_EQ(loaded->history().cursor(), 1u);
        EXPECT_EQ(loaded->shownId(), after[1].id);

        // The fields, the plots' pins and the table's columns.
        const auto text = [&](int id) { return qobject_cast<QLineEdit*>(fresh.GetDlgItem(id))->text(); };
        EXPECT_EQ(text(IDC_AGILITY), "0.5");
        EXPECT_EQ(text(IDC_MASS), "1.201179");
        EXPECT_EQ(window->shown()->figures.agility, 0.5);
        ASSERT_EQ(loaded->overlay()->distanceSeries().size(), 2);
        double span = 0;
        for (std::size_t pin : loaded->history().pins())
            span = std::max(span, loaded->seriesOf(loaded->history().entries()[pin].id)->end);
        EXPECT_EQ(loaded->overlay()->distanceSeries()[0]->points(),
                  thinAcross(loaded->seriesOf(after[2].id)->distance, span,
                             plotColumns(*loaded->overlay()->distanceSeries()[0]->chart())));
        EXPECT_EQ(loaded->overlay()->distanceSeries()[1]->name(), "slow turner");
        EXPECT_EQ(loaded->pathPlot()->pinSeries().size(), 2);
        ASSERT_EQ(loaded->comparisonView()->columnCount(), 3);
        EXPECT_EQ(loaded->comparisonView()->horizontalHeaderItem(2)->text(), "slow turner\n(baseline)");
        fresh.reject();
    }
}

TEST(EntrySeries, ThinnedSeriesKeepEachColumnsExtremesAndTheLastFrame)
{
    std::vector<double> distance, speed;
    PathThinner path;
    const std::size_t n = 100'000;
    for (std::size_t i = 0; i < n; ++i) {
        const double r = i == 54'321 ? 9000 : 5000; // one spike
        path.add(r, static_cast<double>(i));
        distance.push_back(r);
        speed.push_back(i == 777 ? std::nan("") : 1);
    }
    const EntrySeries s = makeEntrySeries(distance, speed, path.take(), 1);
    EXPECT_LE(s.distance.size(), 2 * EntryColumns);
    EXPECT_LE(s.path.size(), EntryPathPoints);
    EXPECT_TRUE(s.distance.contains(QPointF(5432.1, 9000)));
    EXPECT_EQ(s.path.back(), QPointF(5000, n - 1));
    EXPECT_EQ(s.end, (n - 1) / 10.0);
    for (const QPointF& p : s.speed)
        EXPECT_EQ(p.y(), 1);
    EXPECT_LT(s.bytes(), 64u * 1024);
}
