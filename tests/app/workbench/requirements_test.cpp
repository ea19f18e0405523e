// The ship's requirements in the workbench: the panel, the window's undo, files and
// sessions, and the verdicts in the comparison table and the history list.
#include "app/workbench/comparisonview.h"
#include "app/workbench/historyview.h"
#include "app/workbench/requirementspanel.h"
#include "app/workbench/shiprequirements.h"
#include "app/workbench/workbenchcontroller.h"
#include "res/resource.h"
#include "ship/shipfile.h"
#include "tests/support/analysisfixture.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

using testsupport::waitUntil;
using namespace std::chrono_literals;

namespace {

ship::Requirements captureWithin(double seconds, std::vector<double> factors = {})
{
    ship::Requirements r;
    r.bounds.push_back({ship::Column::CaptureTime, {std::nullopt, seconds}});
    r.inside = false;
    r.deltaFactors = std::move(factors);
    return r;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

class Requirements : public testsupport::AnalysisFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(open());
        bench = win->workbench();
        bench->setClock([this] { return now; });
        panel = bench->requirementsPanel();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(settled());
    }

    /// The comparison table's row of all requirements, or -1 when it has none.
    int allRow() const
    {
        QTableWidget* t = bench->comparisonView();
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->verticalHeaderItem(r) && t->verticalHeaderItem(r)->text() == "All requirements")
                return r;
        return -1;
    }
    /// The text of the table's cell of all requirements in `column`, once judged.
    QString allCell(int column)
    {
        QString text;
        EXPECT_TRUE(waitUntil([&] {
            const int row = allRow();
            const QTableWidgetItem* item = row >= 0 ? bench->comparisonView()->item(row, column) : nullptr;
            text = item ? item->text() : QString();
            return !text.isEmpty() && text != "checking..." && text != "-";
        }));
        return text;
    }
    /// Types into a bound's edit box of row `row` and leaves it, as a user does.
    void setBound(int row, int part, const char* text)
    {
        auto* edit = qobject_cast<QLineEdit*>(panel->table()->cellWidget(row, part));
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromUtf8(text));
        emit edit->editingFinished();
    }
    void press(QKeyCombination key)
    {
        QApplication::setActiveWindow(win);
        QTest::keySequence(win, QKeySequence(key));
    }

    WorkbenchController* bench = nullptr;
    RequirementsPanel* panel = nullptr;
    tuning::Time now{};
};

} // namespace

TEST_F(Requirements, EditsComeIntoForceAndTheWindowsUndoTakesThemBackInTurnWithFigures)
{
    panel->addRow(); // capture_time, no bound yet
    ASSERT_EQ(panel->table()->rowCount(), 1);
    setBound(0, 2, "20");
    EXPECT_EQ(bench->requirements().bounds.size(), 1u);
    EXPECT_EQ(bench->requirements().bounds[0].bound.max, 20.0);
    now += 10s;
    type(IDC_AGILITY, "0.5");
    ASSERT_TRUE(settled());
    setBound(0, 1, "2.5e0"); // read as the dialog reads a field

    const ship::Requirements both{{{ship::Column::CaptureTime, {2.5, 20.0}}}, {}, {}, {}};
    EXPECT_EQ(bench->requirements(), both);
    // Back: the min, then the figures, then the max, then the row.
    press(Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(bench->requirements().bounds.at(0).bound.min, std::nullopt);
    EXPECT_EQ(field(IDC_AGILITY)->text(), "0.5");
    press(Qt::CTRL | Qt::Key_Z);
    ASSERT_TRUE(settled());
    EXPECT_NE(field(IDC_AGILITY)->text(), "0.5");
    EXPECT_EQ(bench->requirements().bounds.at(0).bound.max, 20.0);
    press(Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(bench->requirements().bounds.at(0).bound.max, std::nullopt);
    press(Qt::CTRL | Qt::Key_Z);
    EXPECT_TRUE(bench->requirements().empty());
    EXPECT_EQ(panel->table()->rowCount(), 0); // the panel shows what is in force
    // And forward again, in the same order.
    for (int k = 0; k < 4; ++k)
        press(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    ASSERT_TRUE(settled());
    EXPECT_EQ(bench->requirements(), both);
    EXPECT_EQ(field(IDC_AGILITY)->text(), "0.5");
    EXPECT_TRUE(bench->unsaved());
}

TEST_F(Requirements, WhatAFileCannotHoldIsToldAndNotInForce)
{
    bench->setRequirements(captureWithin(20));
    struct Case {
        int part;
        const char* text;
        const char* told;
    };
    const Case cases[] = {
        {1, "30", "min above max"},
        {1, "abc", "is not a number"},
        {2, "1e999", "not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        setBound(0, c.part, c.text);
        EXPECT_TRUE(panel->problem().contains(QString::fromUtf8(c.told))) << panel->problem().toStdString();
        EXPECT_EQ(bench->requirements(), captureWithin(20));
        setBound(0, 1, "");
        setBound(0, 2, "20");
        EXPECT_TRUE(panel->problem().isEmpty());
    }
    panel->factorsEdit()->setText("0.5, 0");
    emit panel->factorsEdit()->editingFinished();
    EXPECT_FALSE(panel->problem().isEmpty());
    EXPECT_TRUE(bench->requirements().deltaFactors.empty());
}

TEST_F(Requirements, AShipFileRoundTripsThroughTheDialogWithItsRequirementsAndOtherKeys)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "racer.json", R"({"format": "trevalo-ship", "version": 1, "name": "Racer",
        "figures": {"maxspeed": 9870, "agility": 2.029725},
        "game": {"tag": "racer-7", "list": [1, 2]},
        "requirements": {"capture_time": {"max": 20}, "wobble": {"min": 0, "max": 0.05}, "settled": true,
                         "inside": false, "delta_factors": [0.5, 2]},
        "build": 42})");
    ASSERT_TRUE(dlg.openFile(path));
    const ship::Requirements r = bench->requirements();
    ASSERT_EQ(r.bounds.size(), 2u);
    EXPECT_EQ(r.deltaFactors, (std::vector<double>{0.5, 2}));
    EXPECT_EQ(panel->table()->rowCount(), 2);
    EXPECT_EQ(panel->factorsEdit()->text(), "0.5, 2");
    EXPECT_EQ(panel->settledBox()->currentText(), "settled");
    EXPECT_EQ(panel->insideBox()->currentText(), "not inside");
    EXPECT_FALSE(bench->unsaved());

    const QString saved = dir.filePath("saved.json");
    ASSERT_TRUE(dlg.saveFigures(saved));
    std::string error;
    const auto back = ship::readFile(QFile::encodeName(saved).toStdString(), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->ship.requirements, r);
    EXPECT_EQ(back->ship.name, "Racer");
    const auto unknown = [&](const char* key) {
        for (const auto& [k, v] : back->ship.unknown)
            if (k == key)
                return v;
        return std::string("<missing>");
    };
    EXPECT_EQ(back->ship.unknown.size(), 2u);
    EXPECT_EQ(unknown("build"), "42");
    EXPECT_EQ(unknown("game"), R"({"tag":"racer-7","list":[1,2]})");
    EXPECT_TRUE(readAll(saved).contains("racer-7"));

    // An edit goes into the next save; a session keeps the requirements too.
    bench->setRequirements(captureWithin(15));
    ASSERT_TRUE(dlg.saveFigures(saved));
    EXPECT_EQ(ship::readFile(QFile::encodeName(saved).toStdString(), error)->ship.requirements, captureWithin(15));
    EXPECT_EQ(bench->session().requirements, captureWithin(15));
    const QString session = dir.filePath("session.json");
    QString why;
    ASSERT_TRUE(bench->saveSessionTo(session, why)) << why.toStdString();
    bench->setRequirements({});
    ASSERT_TRUE(dlg.openFile(session));
    EXPECT_EQ(bench->requirements(), captureWithin(15));
    EXPECT_EQ(panel->table()->rowCount(), 1);
}

TEST_F(Requirements, TheTableAndTheHistorySayPassOrFailWithTheFailingValueInTheTooltip)
{
    struct Case {
        const char* what;
        ship::Requirements r;
        const char* word;
        const char* tip; ///< in the tooltip of the failing cell
    };
    const Case cases[] = {
        {"pass", captureWithin(1e6), "\u2713 pass", ""},
        {"fail", captureWithin(0.001), "\u2717 fail", "needs capture_time <= 0.001"},
        {"fail with a factor", captureWithin(1e6, {1e-300}), "\u2717 fail", ", Delta x 1e-300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bench->setRequirements(c.r);
        EXPECT_EQ(allCell(0), QString::fromUtf8(c.word));
        const QTableWidgetItem* capture = bench->comparisonView()->item(allRow() - 2, 0);
        ASSERT_NE(capture, nullptr);
        EXPECT_EQ(bench->comparisonView()->verticalHeaderItem(allRow() - 2)->text(), "capture_time <= " +
                                                                                         QString::fromStdString(ship::numberText(*c.r.bounds[0].bound.max)));
        EXPECT_TRUE(capture->toolTip().contains(QString::fromUtf8(c.tip))) << capture->toolTip().toStdString();
        const QListWidgetItem* entry = bench->historyView()->item(0);
        EXPECT_TRUE(entry->text().endsWith(QString::fromUtf8(c.word))) << entry->text().toStdString();
        if (std::string_view(c.word) != "\u2713 pass") {
            EXPECT_TRUE(entry->toolTip().contains(QString::fromUtf8(c.tip))) << entry->toolTip().toStdString();
        }
    }
    // No requirements: no rows, no words.
    bench->setRequirements({});
    EXPECT_EQ(allRow(), -1);
    EXPECT_FALSE(bench->historyView()->item(0)->text().contains("pass"));
}

TEST_F(Requirements, SaveRefusesRequirementsShownButNotInForceNamingTheRow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ship.json");
    bench->setRequirements(captureWithin(20));
    ASSERT_TRUE(dlg.saveFigures(path));
    const QByteArray before = readAll(path);
    setBound(0, 2, "1e999"); // shown, not in force: the checks go on with 20
    ASSERT_EQ(bench->requirements(), captureWithin(20));

    // The table shows the bound judged, the one in force.
    EXPECT_EQ(bench->comparisonView()->verticalHeaderItem(allRow() - 2)->text(), "capture_time <= 20");

    QString told;
    testsupport::whenShown<QMessageBox>([&told](QMessageBox* box) {
        told = box->text();
        box->accept();
    });
    EXPECT_FALSE(dlg.saveFigures(path));
    EXPECT_TRUE(told.contains("not in force")) << told.toStdString();
    EXPECT_TRUE(told.contains("'capture_time'")) << told.toStdString();
    EXPECT_TRUE(told.contains("not finite")) << told.toStdString();
    EXPECT_EQ(readAll(path), before); // the file keeps what it had

    setBound(0, 2, "25"); // mended: in force, and saved
    ASSERT_TRUE(dlg.saveFigures(path));
    std::string error;
    EXPECT_EQ(ship::readFile(QFile::encodeName(path).toStdString(), error)->ship.requirements, captureWithin(25));
}

// "Save session as..." and the autosave keep the panel as shown: a row not in force (a
// bound typed as 1e999, min above max) comes back as it was, still not in force.
TEST_F(Requirements, ASessionKeepsThePanelAsShownWithRowsNotInForce)
{
    bench->setRequirements(captureWithin(20));
    int changes = 0;
    QObject::connect(bench, &WorkbenchController::changed, bench, [&changes] { ++changes; });
    setBound(0, 2, "1e999");
    ASSERT_EQ(bench->requirements(), captureWithin(20)); // the checks go on with 20
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(bench->session().requirements.bounds.at(0).bound.max, inf);
    EXPECT_GT(changes, 0); // the autosave is told
    EXPECT_TRUE(bench->unsaved());

    // Session file -> panel -> session file, byte for byte.
    ship::Session session = bench->session();
    session.requirements.bounds = {{ship::Column::CaptureTime, {{}, inf}},
                                   {ship::Column::RMin, {-inf, std::numeric_limits<double>::quiet_NaN()}},
                                   {ship::Column::Offset, {0.5, 0.25}},
                                   {ship::Column::Wobble, {{}, 0.05}}};
    session.requirements.deltaFactors = {2};
    std::string error;
    const auto text = ship::writeSession(session, error);
    ASSERT_TRUE(text) << error;
    QTemporaryDir dir;
    const QString path = writeFile(dir, "session.json", QByteArray::fromStdString(*text));
    if (bench->unsaved())
        testsupport::whenShown<QMessageBox>([](QMessageBox* box) { box->done(QMessageBox::Discard); });
    ASSERT_TRUE(dlg.openFile(path));
    // Shown as they were, told as not in force, and only the row a file can hold in force.
    EXPECT_EQ(panel->table()->rowCount(), 4);
    EXPECT_EQ(qobject_cast<QLineEdit*>(panel->table()->cellWidget(0, 2))->text(), "1e999");
    EXPECT_TRUE(panel->problem().contains("not in force")) << panel->problem().toStdString();
    EXPECT_EQ(bench->requirements(), session.requirements.inForce());
    const QString again = dir.filePath("again.json");
    QString failure;
    ASSERT_TRUE(bench->saveSessionTo(again, failure)) << failure.toStdString();
    EXPECT_EQ(readAll(again).toStdString(), *text);

    // The words a session uses read as those bounds when typed too; text that is no number
    // (no session holds it) leaves the session the requirements in force.
    bench->setRequirements(captureWithin(20));
    setBound(0, 2, "inf");
    EXPECT_EQ(bench->session().requirements.bounds.at(0).bound.max, inf);
    setBound(0, 2, "nan");
    EXPECT_TRUE(std::isnan(*bench->session().requirements.bounds.at(0).bound.max));
    setBound(0, 2, "abc");
    EXPECT_EQ(bench->session().requirements, captureWithin(20));
}

// The window shows the offset in percent everywhere, its bounds too, while files keep the
// fraction: the row reads and shows the percentage by moving the decimal point in the
// shortest text, so a file opened and saved again keeps its bytes.
TEST_F(Requirements, OffsetBoundsAreInPercentInTheWindowAndAFileKeepsItsBytes)
{
    QTemporaryDir dir;
    struct Case {
        double fraction; ///< as the file holds it
        const char* shown;
    };
    const Case cases[] = {
        {5, "500"}, {0.07, "7"}, {1e-300, "1e-298"}, {1e308, "1e+310"}, {12.5, "1250"}, {0.015, "1.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        ship::Requirements r;
        r.bounds.push_back({ship::Column::Offset, {std::nullopt, c.fraction}});
        bench->setRequirements(r);
        const QString first = dir.filePath("first.json"), again = dir.filePath("again.json");
        ASSERT_TRUE(dlg.saveFigures(first));
        ASSERT_TRUE(dlg.openFile(first));
        auto* column = qobject_cast<QComboBox*>(panel->table()->cellWidget(0, 0));
        auto* max = qobject_cast<QLineEdit*>(panel->table()->cellWidget(0, 2));
        ASSERT_NE(column, nullptr);
        ASSERT_NE(max, nullptr);
        EXPECT_EQ(column->currentText(), "offset (%)");
        EXPECT_EQ(max->text(), QString::fromLatin1(c.shown));
        EXPECT_TRUE(max->toolTip().contains("percent")) << max->toolTip().toStdString();
        // Typed again as shown: read back to the very bound, and saved byte for byte.
        setBound(0, 2, "");
        setBound(0, 2, c.shown);
        EXPECT_TRUE(panel->problem().isEmpty()) << panel->problem().toStdString();
        ASSERT_EQ(bench->requirements().bounds.size(), 1u);
        EXPECT_TRUE(motion::sameBits(*bench->requirements().bounds[0].bound.max, c.fraction));
        ASSERT_TRUE(dlg.saveFigures(again));
        EXPECT_EQ(readAll(again), readAll(first));
    }
    // Typed: "5" is five percent, the fraction 0.05 exactly (not 5 / 100 in doubles).
    setBound(0, 2, "5");
    EXPECT_TRUE(motion::sameBits(*bench->requirements().bounds[0].bound.max, 0.05));
    setBound(0, 2, "0.07");
    EXPECT_TRUE(motion::sameBits(*bench->requirements().bounds[0].bound.max, 0.0007));
    // Other columns keep their own unit.
    bench->setRequirements(captureWithin(20));
    EXPECT_EQ(qobject_cast<QLineEdit*>(panel->table()->cellWidget(0, 2))->text(), "20");
}

// A bound of -0 keeps its sign from the file to the panel and back: shown as "-0", read as
// -0 when typed so, and saved as the file had it.
TEST_F(Requirements, ABoundOfMinusZeroKeepsItsSign)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "odd.json", R"({"format": "trevalo-ship", "version": 1, "name": "odd",
        "figures": {"agility": 1}, "requirements": {"offset": {"min": -1, "max": -0}, "r_min": {"min": -0}}})");
    ASSERT_TRUE(dlg.openFile(path));
    ASSERT_EQ(panel->table()->rowCount(), 2);
    const auto edit = [this](int row, int part) { return qobject_cast<QLineEdit*>(panel->table()->cellWidget(row, part)); };
    EXPECT_EQ(edit(0, 1)->text(), "-0"); // r_min, first in the columns' order
    EXPECT_EQ(edit(1, 1)->text(), "-100");
    EXPECT_EQ(edit(1, 2)->text(), "-0"); // offset, in percent
    const QString saved = dir.filePath("saved.json"), again = dir.filePath("again.json");
    ASSERT_TRUE(dlg.saveFigures(saved));
    const QByteArray text = readAll(saved);
    EXPECT_TRUE(text.contains(R"("r_min": {"min": -0})")) << text.toStdString();
    EXPECT_TRUE(text.contains(R"("offset": {"min": -1, "max": -0})")) << text.toStdString();
    // Typed again as shown: the same bounds, the same bytes.
    setBound(0, 1, "");
    setBound(0, 1, "-0");
    setBound(1, 2, "");
    setBound(1, 2, "-0");
    EXPECT_TRUE(panel->problem().isEmpty()) << panel->problem().toStdString();
    const ship::Requirements r = bench->requirements();
    ASSERT_EQ(r.bounds.size(), 2u);
    EXPECT_TRUE(std::signbit(*r.bounds[0].bound.min));
    EXPECT_TRUE(std::signbit(*r.bounds[1].bound.max));
    ASSERT_TRUE(dlg.saveFigures(again));
    EXPECT_EQ(readAll(again), text);
}

// The verdicts say the bound in percent beside the offset the window shows in percent: a
// session's "offset" {"max": 1.5} is 150 %, which an offset of 141.9 % meets.
TEST_F(Requirements, TheVerdictsSayTheOffsetsBoundInPercent)
{
    ship::Requirements r;
    r.bounds.push_back({ship::Column::Offset, {1e-6, 2e-6}}); // met by no offset of these figures
    bench->setRequirements(r);
    EXPECT_EQ(allCell(0), QString::fromUtf8("\u2717 fail"));
    const QTableWidgetItem* offset = bench->comparisonView()->item(allRow() - 1, 0);
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(bench->comparisonView()->verticalHeaderItem(allRow() - 1)->text(), "0.0001 % <= offset <= 0.0002 %");
    EXPECT_TRUE(offset->toolTip().contains(" %, needs 0.0001 % <= offset <= 0.0002 %")) << offset->toolTip().toStdString();
    EXPECT_TRUE(bench->historyView()->item(0)->toolTip().contains("needs 0.0001 % <= offset <= 0.0002 %"));
}

// Opening a ship file over requirements typed in the panel puts the file's (here none) in
// force, and the window's Ctrl+Z brings the typed ones back, as it brings back figures.
TEST_F(Requirements, AShipFileOpenedOverTypedRequirementsIsTakenBackWithCtrlZ)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "plain.json", R"({"format": "trevalo-ship", "version": 1,
        "figures": {"agility": 0.75}})");
    panel->addRow();
    setBound(0, 2, "30");
    const ship::Requirements typed = bench->requirements();
    ASSERT_EQ(typed.bounds.size(), 1u);
    now += 10s;
    ASSERT_TRUE(dlg.openFile(path));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(bench->requirements().empty());
    EXPECT_EQ(panel->table()->rowCount(), 0);
    // Back: the file's figures, then its requirements.
    for (int k = 0; k < 2 && bench->requirements() != typed; ++k) {
        press(Qt::CTRL | Qt::Key_Z);
        ASSERT_TRUE(settled());
    }
    EXPECT_EQ(bench->requirements(), typed);
    ASSERT_EQ(panel->table()->rowCount(), 1);
    EXPECT_EQ(qobject_cast<QLineEdit*>(panel->table()->cellWidget(0, 2))->text(), "30");
    EXPECT_NE(field(IDC_AGILITY)->text(), "0.75");
    // And forward again to the file's.
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(bench->requirements().empty());
}
