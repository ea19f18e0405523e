#include "app/commandline.h"
#include "app/keshdlg.h"
#include "app/analysis/analysiswindow.h"
#include "app/analysis/figuresview.h"
#include "app/workbench/comparisonview.h"
#include "app/workbench/entryseries.h"
#include "app/workbench/historyview.h"
#include "app/workbench/pathplot.h"
#include "app/workbench/workbenchcontroller.h"
#include "res/resource.h"
#include "ship/shipfile.h"
#include "tests/support/analysisfixture.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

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
    const auto distanceOf = [this](std::size_t index) {
        return bench->seriesOf(history().entries()[index].id)->distance;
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

TEST_F(Workbench, ATryWithAnInfiniteFigureDoesNotStopTheSessionBeingSaved)
{
    threeEntries();
    now += 10s;
    type(IDC_MAXSPEED, "1e999");
    now += 10s;
    type(IDC_MAXSPEED, "9000");
    ASSERT_EQ(history().entries().size(), 5u);
    QTemporaryDir dir;
    const QString path = dir.filePath("tuning.json");
    QString error;
    std::size_t leftOut = 0;
    ASSERT_TRUE(bench->saveSessionTo(path, error, &leftOut)) << error.toStdString();
    EXPECT_EQ(leftOut, 1u);
    std::string why;
    const auto contents = ship::readFile(path.toStdString(), why);
    ASSERT_TRUE(contents && contents->session) << why;
    ASSERT_EQ(contents->session->history.size(), 4u);
    EXPECT_EQ(contents->session->history[0].figures.maxSpeed, 9000);
    EXPECT_EQ(contents->session->current.maxSpeed, 9000);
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
    // it opens (kept until the analysis window is first opened).
    for (const bool fromCommandLine : {false, true}) {
        SCOPED_TRACE(fromCommandLine ? "command line" : "Open...");
        CKeshDlg fresh;
        if (fromCommandLine) {
            const CommandLine command = parseCommandLine({"trevalo", path});
            ASSERT_FALSE(command.exitCode) << command.output.toStdString();
            fresh.setStartupFields(command.fields);
            fresh.show();
            fresh.openAnalysis();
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
        EXPECT_EQ(loaded->overlay()->distanceSeries()[0]->points(), loaded->seriesOf(after[2].id)->distance);
        EXPECT_EQ(loaded->overlay()->distanceSeries()[1]->name(), "slow turner");
        EXPECT_EQ(loaded->pathPlot()->pinSeries().size(), 2);
        ASSERT_EQ(loaded->comparisonView()->columnCount(), 3);
        EXPECT_EQ(loaded->comparisonView()->horizontalHeaderItem(2)->text(), "slow turner\n(baseline)");
        fresh.reject();
    }
}

namespace {

/// A settled ship's summary made by hand: 5 laps, captured at 10 s, offset 0.1.
analysis::Summary settledSummary()
{
    analysis::Summary s;
    s.settled = true;
    s.laps = 5;
    s.captureTime = 10;
    s.offset = 0.1;
    s.settledLap = analysis::Lap{.period = 12, .rMin = 100, .rMean = 110, .rMax = 120};
    return s;
}

} // namespace

TEST(ComparisonTable, ColoursEachChangeByTheDirectionThatIsBetter)
{
    // A hand-made pair: the pin captures sooner (better), sits further off its circle
    // (worse) and has a longer period (plain).
    const analysis::Summary base = settledSummary();
    analysis::Summary other = base;
    other.captureTime = 8;
    other.offset = -0.2;
    other.settledLap->period = 15;
    const std::vector<tuning::Subject> subjects = {{"base", {}, base}, {"other", {}, other}};
    ComparisonView table;
    table.setSubjects(subjects, 0);
    ASSERT_EQ(table.columnCount(), 2);
    const auto row = [&table](std::string_view label) {
        for (int r = 0; r < table.rowCount(); ++r)
            if (table.verticalHeaderItem(r)->text().toStdString() == label)
                return r;
        return -1;
    };
    struct Case {
        std::string_view row;
        QString text;
        std::optional<QColor> background; ///< none: plain
    };
    const Case cases[] = {
        {"Capture time", "8\n-2 (-20 %)", ComparisonView::betterColor()},
        // In percent, as every view shows an offset; the change in percentage points.
        {"|Offset| from BaseOrbit (%)", "20\n+10 (+100 %)", ComparisonView::worseColor()},
        {"Period", "15\n+3 (+25 %)", std::nullopt},
        {"Laps until settled", "5\n0 (0 %)", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row));
        const int r = row(c.row);
        ASSERT_GE(r, 0);
        EXPECT_EQ(table.item(r, 1)->text(), c.text);
        if (c.background)
            EXPECT_EQ(table.item(r, 1)->background().color(), *c.background);
        else
            EXPECT_EQ(table.item(r, 1)->background().style(), Qt::NoBrush);
        EXPECT_EQ(table.item(r, 0)->background().style(), Qt::NoBrush); // the baseline itself
    }
    EXPECT_TRUE(table.toolTip().contains("Lower is better"));
}

TEST(ComparisonTable, EachValueInFullSoThatTwoEntriesNeverLookTheSame)
{
    // One column a value, typed as Mass: six figures would show 1.201179 as 1.20118 and the
    // last two columns alike.
    const struct {
        double mass;
        const char* text;
    } cases[] = {
        {1.201179, "1.201179"}, {0.1, "0.1"}, {1e-7, "1e-07"}, {123456789.123, "123456789.123"},
        {1.00000001, "1.00000001"}, {1.00000002, "1.00000002"},
    };
    std::vector<tuning::Subject> subjects;
    for (const auto& c : cases) {
        ship::Figures f;
        f.mass = c.mass;
        subjects.push_back({c.text, f, std::nullopt});
    }
    ComparisonView table;
    table.setSubjects(subjects, std::nullopt);
    const int mass = static_cast<int>(tuning::Row::Mass);
    ASSERT_EQ(table.columnCount(), static_cast<int>(std::size(cases)));
    for (int c = 0; c < table.columnCount(); ++c) {
        SCOPED_TRACE(cases[c].text);
        EXPECT_EQ(table.item(mass, c)->text(), QString::fromLatin1(cases[c].text));
    }
}

TEST(FigureTexts, AnEntrysOffsetReadsTheSameInEveryView)
{
    // The figures beside the plots, the history's glance and the comparison table show one
    // entry's offset in one unit, percent, with the same digits; never the bare fraction.
    const struct {
        double offset;
        const char* percent;
    } cases[] = {
        {0.012, "1.2"}, {-0.0034, "-0.34"}, {0.1 + 0.2, "30.000000000000004"}, {1e-9, "1e-07"}, {0.5, "50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        analysis::Summary s = settledSummary();
        s.offset = c.offset;
        const QString percent = QString::fromLatin1(c.percent);

        FiguresView figures;
        figures.showSummary(s);
        EXPECT_EQ(figures.figureText("offset"), percent + " %");

        tuning::Entry entry;
        entry.summary = s;
        EXPECT_TRUE(HistoryView::glance(entry).contains("offset " + percent + " %")) << HistoryView::glance(entry).toStdString();

        ComparisonView table;
        const std::vector<tuning::Subject> subjects = {{"entry", {}, s}};
        table.setSubjects(subjects, std::nullopt);
        const int row = static_cast<int>(tuning::Row::AbsOffset);
        EXPECT_TRUE(table.verticalHeaderItem(row)->text().endsWith("(%)"));
        // The table shows |offset|: the same digits without the sign.
        EXPECT_EQ(table.item(row, 0)->text(), percent.startsWith('-') ? percent.mid(1) : percent);
    }
}

TEST(ComparisonTable, UpdatedInPlaceItShowsWhatANewTableShows)
{
    // The view sets only the cells that changed; after any run of updates it must show
    // what a table given the last subjects at once shows: texts, colours and titles.
    const analysis::Summary base = settledSummary();
    analysis::Summary faster = base;
    faster.captureTime = 8;
    ship::Figures light;
    light.mass = 0.5;
    using Subjects = std::vector<tuning::Subject>;
    struct Step {
        Subjects subjects;
        std::optional<std::size_t> baseline;
    };
    const Step steps[] = {
        {Subjects{{"Current", {}, std::nullopt}}, std::nullopt},
        {Subjects{{"Current", {}, base}, {"a", {}, base}, {"b", light, faster}}, 1},
        {Subjects{{"Current", light, faster}, {"a", {}, base}, {"b", light, faster}}, 2}, // colours move
        {Subjects{{"Current", {}, base}, {"b", light, faster}}, 1},                       // a pin gone
        {Subjects{{"Current", {}, base}, {"renamed", light, faster}, {"a", {}, base}}, 2},
        {Subjects{{"Current", {}, std::nullopt}}, std::nullopt},
    };
    ComparisonView updated;
    for (std::size_t k = 0; k < std::size(steps); ++k) {
        SCOPED_TRACE(k);
        updated.setSubjects(steps[k].subjects, steps[k].baseline);
        ComparisonView fresh;
        fresh.setSubjects(steps[k].subjects, steps[k].baseline);
        ASSERT_EQ(updated.columnCount(), fresh.columnCount());
        ASSERT_EQ(updated.rowCount(), fresh.rowCount());
        for (int c = 0; c < fresh.columnCount(); ++c) {
            EXPECT_EQ(updated.horizontalHeaderItem(c)->text(), fresh.horizontalHeaderItem(c)->text());
            for (int r = 0; r < fresh.rowCount(); ++r) {
                SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
                EXPECT_EQ(updated.item(r, c)->text(), fresh.item(r, c)->text());
                EXPECT_EQ(updated.item(r, c)->background(), fresh.item(r, c)->background());
                EXPECT_EQ(updated.item(r, c)->textAlignment(), fresh.item(r, c)->textAlignment());
            }
        }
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
