#include "app/map/mapcanvas.h"
#include "app/map/mapview.h"
#include "app/workbench/workbenchcontroller.h"
#include "tests/app/map/mapfixture.h"
#include "tuning/figuretext.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace maptest;

TEST(MapFigures, ListedAndSetAsTheTableOfFiguresSays)
{
    const QStringList titles = {"MaxSpeed", "BaseOrbit", "Mass", "Agility", "Delta"};
    const std::unique_ptr<QComboBox> box(figureBox(Figure::Mass));
    QStringList listed;
    for (int k = 0; k < box->count(); ++k)
        listed << box->itemText(k);
    EXPECT_EQ(listed, titles);
    EXPECT_EQ(box->currentText(), "Mass");

    // Setting one figure changes that member and nothing else.
    const std::pair<Figure, double ship::Figures::*> members[] = {
        {Figure::MaxSpeed, &ship::Figures::maxSpeed}, {Figure::BaseOrbit, &ship::Figures::baseOrbit},
        {Figure::Mass, &ship::Figures::mass},         {Figure::Agility, &ship::Figures::agility},
        {Figure::Delta, &ship::Figures::delta},
    };
    for (const auto& [figure, member] : members) {
        SCOPED_TRACE(figureTitle(figure).toStdString());
        ship::Figures f, expected;
        setShipFigure(f, figure, -7.5);
        expected.*member = -7.5;
        EXPECT_EQ(f, expected);
    }
}

TEST_F(Map, ItsTwoFigureListsHoldTheFiveFiguresInOrder)
{
    for (const char* name : {"acrossFigure", "upFigure"}) {
        const auto* box = map->findChild<QComboBox*>(QString::fromLatin1(name));
        ASSERT_NE(box, nullptr) << name;
        QStringList listed;
        for (int k = 0; k < box->count(); ++k)
            listed << box->itemText(k);
        EXPECT_EQ(listed, QStringList({"MaxSpeed", "BaseOrbit", "Mass", "Agility", "Delta"})) << name;
    }
}

TEST_F(Map, NotSettledCellsAreShownAsSuch)
{
    map->setAxes(axis(Figure::BaseOrbit, 0, 400, 3), axis(Figure::Agility, 0.5, 2, 2));
    ASSERT_TRUE(full());
    const auto grid = map->shown();
    EXPECT_FALSE(grid->at(0, 0).settled); // BaseOrbit 0
    EXPECT_TRUE(map->cellText(0, 0).contains(QStringLiteral("not settled in 20000 frames"))) << map->cellText(0, 0).toStdString();
    EXPECT_TRUE(grid->at(2, 1).settled);
    EXPECT_TRUE(map->cellText(2, 1).contains(QStringLiteral("offset"))) << map->cellText(2, 1).toStdString();
    // The picture draws a hatched neutral cell there and a colour elsewhere.
    const QImage picture = map->picture();
    const QColor a = picture.pixelColor(cellCentre(0, 0)), b = picture.pixelColor(cellCentre(2, 1));
    EXPECT_TRUE(std::abs(a.red() - a.green()) < 8 && std::abs(a.green() - a.blue()) < 8) << a.name().toStdString();
    EXPECT_FALSE(std::abs(b.red() - b.green()) < 8 && std::abs(b.green() - b.blue()) < 8) << b.name().toStdString();
}

// A click puts into the fields the shortest numbers that stay inside the cell clicked (the
// first and last cells end at the map's range), nearest the cell's own values.
TEST_F(Map, AClickPutsTheCellsShortestFiguresIntoTheFieldsAndTheHistoryFollows)
{
    // Agility 0.3 to 2.9 by 0.52 (cells halfway between: 0.56, 1.08, 1.6, ...); MaxSpeed
    // 1000 to 17000 by ratio (1762.3, 3105.7, 5473.2, 9645.6; cells at the ratios' halves
    // 1327.5, 2339.5, 4122.9, 7265.8, 12805).
    map->setAxes(axis(Figure::Agility, 0.3, 2.9, 6), axis(Figure::MaxSpeed, 1000, 17000, 6, AxisScale::Log));
    ASSERT_TRUE(full());
    const struct {
        std::size_t i, j;
        double agility, maxSpeed;
    } cases[] = {
        {0, 0, 0.3, 1000}, {1, 1, 0.8, 2000}, {2, 2, 1.3, 3000}, {3, 3, 2, 5000}, {4, 4, 2.4, 10000}, {5, 5, 2.9, 17000},
    };
    const auto grid = map->shown();
    const std::uint64_t starts = map->starts();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.i << "," << c.j);
        QTest::mouseMove(map->canvasWidget(), cellCentre(c.i, c.j));
        EXPECT_EQ(map->cellAt(cellCentre(c.i, c.j)), (std::pair<std::size_t, std::size_t>{c.i, c.j}));
        QTest::mouseClick(map->canvasWidget(), Qt::LeftButton, {}, cellCentre(c.i, c.j));
        EXPECT_EQ(number(IDC_AGILITY), c.agility);
        EXPECT_EQ(number(IDC_MAXSPEED), c.maxSpeed);
        // Inside the cell: nearer its own value than its neighbours' (by ratio up the log axis).
        const auto nearest = [](const std::vector<double>& values, double v, bool log) {
            const auto gap = [&](double a) { return log ? std::abs(std::log(a / v)) : std::abs(a - v); };
            return static_cast<std::size_t>(std::min_element(values.begin(), values.end(),
                                                             [&](double a, double b) { return gap(a) < gap(b); }) -
                                            values.begin());
        };
        EXPECT_EQ(nearest(grid->acrossValues, number(IDC_AGILITY), false), c.i);
        EXPECT_EQ(nearest(grid->upValues, number(IDC_MAXSPEED), true), c.j);
    }
    ASSERT_TRUE(waitUntil([&] {
        const auto& entries = win->workbench()->history().entries();
        return std::any_of(entries.begin(), entries.end(),
                           [&](const tuning::Entry& e) { return e.figures.agility == 2.9 && e.figures.maxSpeed == 17000; }) &&
               !win->busy();
    }));
    EXPECT_EQ(win->shown()->figures.agility, 2.9);
    EXPECT_EQ(map->starts(), starts); // on the axes: the map stays as it is
}

TEST_F(Map, AFigureOffTheAxesStartsItAgain)
{
    const std::uint64_t starts = map->starts();
    type(IDC_AGILITY, "1.25"); // on an axis: only the cross moves
    QTest::qWait(300);
    EXPECT_FALSE(map->busy());
    EXPECT_EQ(map->starts(), starts);
    type(IDC_MASS, "2.5"); // off the axes: one start once the typing has settled
    ASSERT_TRUE(waitUntil([&] { return map->starts() > starts; }));
    ASSERT_TRUE(full());
    EXPECT_EQ(map->starts(), starts + 1);
    EXPECT_EQ(map->shown()->request.figures.mass, 2.5);
    EXPECT_EQ(map->shown()->acrossValues.size(), 5u);
}

TEST_F(Map, AHiddenMapComputesNothingUntilShownAgain)
{
    // Hidden while computing: the computation stops.
    map->setAxes(axis(Figure::Agility, 0.2, 3, 32), axis(Figure::MaxSpeed, 1000, 16000, 32));
    ASSERT_TRUE(map->busy());
    map->hide();
    EXPECT_FALSE(map->busy());
    // A figure off the axes changed while hidden waits for the map to be shown.
    const std::uint64_t starts = map->starts();
    type(IDC_MASS, "2.5");
    EXPECT_FALSE(map->busy());
    EXPECT_EQ(map->starts(), starts);
    map->show();
    EXPECT_EQ(map->starts(), starts + 1);
    ASSERT_TRUE(full());
    EXPECT_EQ(map->shown()->request.figures.mass, 2.5);
    EXPECT_EQ(map->shown()->acrossValues.size(), 32u);
}

// Leaving a range field without changing it, or typing a figure back to what the map
// shows, computes nothing.
TEST_F(Map, NothingNewToComputeStartsNothing)
{
    const std::uint64_t starts = map->starts();
    const auto before = map->shown();
    auto* from = map->findChildren<QLineEdit*>().front();
    emit from->editingFinished();
    EXPECT_FALSE(map->busy());
    EXPECT_EQ(map->starts(), starts);
    const QString mass = dlg.GetDlgItemText(IDC_MASS);
    type(IDC_MASS, "2.5");
    type(IDC_MASS, mass.toUtf8().constData());
    ASSERT_TRUE(full());
    EXPECT_EQ(map->starts(), starts);
    EXPECT_EQ(map->shown(), before);
}

TEST_F(Map, ComesCoarseFirstThenFullWithItsProgress)
{
    std::vector<std::size_t> sizes;
    QObject::connect(map, &MapView::updated, map, [&] { sizes.push_back(map->shown()->acrossValues.size()); });
    // Both axes take the size chosen.
    map->setAxes(axis(Figure::Agility, 0.2, 3, 32), axis(Figure::MaxSpeed, 1000, 16000, 32, AxisScale::Log));
    ASSERT_TRUE(full());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{16, 32}));
    EXPECT_EQ(map->shown()->upValues.size(), 32u);
    EXPECT_TRUE(map->shown()->complete);
    const auto* progress = map->findChild<QProgressBar*>(QStringLiteral("progress"));
    EXPECT_EQ(progress->maximum(), 16 * 16 + 32 * 32);
    EXPECT_EQ(progress->value(), progress->maximum());
}

// Axes that cannot be mapped are named, and nothing is computed for them; the map shown
// stays until axes that can be come.
TEST_F(Map, AxesThatCannotBeMappedAreNamed)
{
    const auto before = map->shown();
    const auto* status = map->findChild<QLabel*>(QStringLiteral("status"));
    const struct {
        Axis across, up;
        const char* message;
    } cases[] = {
        {axis(Figure::Agility, 3, 0.2, 5), axis(Figure::MaxSpeed, 1000, 16000, 4), "from a lower value to a higher one"},
        {axis(Figure::Agility, -1, 3, 5, AxisScale::Log), axis(Figure::MaxSpeed, 1000, 16000, 4), "above 0"},
        {axis(Figure::Agility, 0.2, 3, 5), axis(Figure::Agility, 1, 2, 4), "different figures"},
    };
    for (const auto& c : cases) {
        map->setAxes(c.across, c.up);
        EXPECT_FALSE(map->busy());
        EXPECT_TRUE(status->text().startsWith(QStringLiteral("Cannot map: ")) && status->text().contains(c.message))
            << status->text().toStdString();
        EXPECT_EQ(map->shown(), before);
    }
    // A hover over the map still shown tells a cell, and the reason comes back once the
    // pointer leaves.
    const QPoint inside = cellCentre(1, 1);
    QMouseEvent move(QEvent::MouseMove, QPointF(inside), QPointF(map->canvasWidget()->mapToGlobal(inside)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(map->canvasWidget(), &move);
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Agility"))) << status->text().toStdString();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(map->canvasWidget(), &leave);
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Cannot map: "))) << status->text().toStdString();
    // Text that is no number, typed into a range field, is refused the same way.
    auto* from = map->findChildren<QLineEdit*>().front();
    from->setText(QStringLiteral("fast"));
    emit from->editingFinished();
    EXPECT_FALSE(map->busy());
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Cannot map: "))) << status->text().toStdString();
    map->setAxes(axis(Figure::Agility, 0.2, 3, 5), axis(Figure::MaxSpeed, 1000, 16000, 4));
    ASSERT_TRUE(full());
    EXPECT_NE(map->shown(), before);
}

// Seek runs off the interface thread, finds what analysis::seek finds for the same
// request, offers every answer and puts the one chosen into its field.
TEST_F(Map, ASeekOffersEveryAnswerAndTheChosenOneGoesIntoTheField)
{
    const analysis::SeekRequest r = captureIn20Seconds();
    analysis::SeekRequest expected = r;
    expected.horizon.cap = MapView::FrameCap;
    expected.shortest = true;
    const analysis::SeekResult wanted = analysis::seek(expected);
    ASSERT_GE(wanted.answers.size(), 2u);

    QStringList offered;
    testsupport::whenShown<QInputDialog>([&](QInputDialog* ask) {
        offered = ask->comboBoxItems();
        ask->setTextValue(offered.back());
        ask->accept();
    });
    QSignalSpy finished(map, &MapView::seekFinished);
    map->startSeek(r);
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
    EXPECT_EQ(finished.first().at(1).toString(), QString());
    ASSERT_TRUE(waitUntil([&] { return !offered.isEmpty(); }));
    ASSERT_EQ(static_cast<std::size_t>(offered.size()), wanted.answers.size());
    // Each answer is offered, and goes into the field, as its value with the shortest text.
    std::vector<double> values;
    for (const analysis::SeekAnswer& a : wanted.answers)
        values.push_back(a.shortest);
    EXPECT_EQ(values.back(), 1.15); // 1.1500000000000001 meets 20 s exactly, and so does 1.15
    for (std::size_t k = 0; k < wanted.answers.size(); ++k)
        EXPECT_TRUE(offered[static_cast<int>(k)].startsWith(
            QStringLiteral("Agility %1 (").arg(QString::number(values[k], 'g', QLocale::FloatingPointShortest))))
            << offered[static_cast<int>(k)].toStdString();
    ASSERT_TRUE(waitUntil([&] { return number(IDC_AGILITY) == values.back(); }));
}

// A range spanning hundreds of decades finds an answer that a range around it finds: it is
// sampled by decades, not evenly (which put every sample but 0 above 1e306).
TEST_F(Map, ASeekOverManyDecadesFindsTheAnswerInside)
{
    QTimer watch; // turns the answers' list down: only what was found matters here
    QObject::connect(&watch, &QTimer::timeout, [] {
        if (auto* ask = qobject_cast<QInputDialog*>(QApplication::activeModalWidget()))
            ask->reject();
    });
    watch.start(5);
    analysis::SeekRequest r = captureIn20Seconds();
    r.start = 0;
    r.stop = 1e308;
    std::optional<analysis::SeekResult> found;
    QObject::connect(map, &MapView::seekFinished, map,
                     [&found](const analysis::SeekResult& result, const QString&) { found = result; });
    map->startSeek(r);
    ASSERT_TRUE(waitUntil([&] { return found.has_value(); }));
    const auto inside = std::find_if(found->answers.begin(), found->answers.end(), [](const analysis::SeekAnswer& a) {
        return a.crossing.value >= 0.05 && a.crossing.value <= 5;
    });
    ASSERT_NE(inside, found->answers.end()) << found->answers.size() << " answers";
    // It meets the target as an answer of 0.05 to 5 does: 20 s, or a step over it.
    const analysis::Crossing& c = inside->crossing;
    EXPECT_TRUE(c.outcome == 20 || (std::min(c.outcome, c.otherOutcome) < 20 && std::max(c.outcome, c.otherOutcome) > 20))
        << c.outcome << " " << c.otherOutcome;
}

// Answers found for figures the user has changed since would not meet the target once put
// into the fields: none is offered, and the status says why.
TEST_F(Map, ASeekWhoseOtherFiguresChangedOffersNothing)
{
    const analysis::SeekRequest r = captureIn20Seconds();
    QStringList opened;
    QTimer watch; // notes and closes any modal window opened meanwhile
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened << modal->windowTitle();
            modal->reject();
        }
    });
    watch.start(5);
    QSignalSpy finished(map, &MapView::seekFinished);
    map->startSeek(r);
    // Before the seek's answers can come: they are handed over by this thread's event loop.
    qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_MASS))->setText(QStringLiteral("2.5"));
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
    // Answers are offered by a call queued after that signal: deliver it, if there is one;
    // and the map follows the changed fields: the word stays when the new map is done.
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return !map->busy(); }));
    EXPECT_TRUE(opened.isEmpty()) << opened.join(QLatin1Char(',')).toStdString();
    const auto* status = map->findChild<QLabel*>(QStringLiteral("status"));
    EXPECT_TRUE(status->text().contains(QStringLiteral("changed"))) << status->text().toStdString();
    EXPECT_EQ(number(IDC_AGILITY), r.figures.agility);
}

// During a run the map follows the run's figures, as the analysis window does: a field
// edited off the axes waits for Stop, both say so, and the map starts once when it comes.
TEST_F(Map, ARunHoldsTheMapUntilStop)
{
    dlg.SetDlgItemText(IDC_TIMEFACTOR, "0.001"); // the run stands after frame 1
    ASSERT_TRUE(full() && settled());
    const std::uint64_t starts = map->starts();
    dlg.OnBnClickedStart();
    EXPECT_FALSE(map->waitingForStop());
    type(IDC_AGILITY, "1.25"); // on an axis: nothing waits
    EXPECT_FALSE(map->waitingForStop());
    type(IDC_MASS, "2.5");
    ASSERT_TRUE(waitUntil([&] { return !dlg.figuresSettling(); })); // told, and not followed
    EXPECT_TRUE(map->waitingForStop());
    EXPECT_TRUE(win->fieldsDifferNoteShown());
    EXPECT_FALSE(map->busy());
    EXPECT_EQ(map->starts(), starts);
    EXPECT_NE(map->shown()->request.figures.mass, 2.5);

    dlg.OnBnClickedStart(); // Stop
    EXPECT_FALSE(map->waitingForStop());
    EXPECT_TRUE(map->busy()); // until the dialog tells its figures again
    ASSERT_TRUE(full());
    EXPECT_EQ(map->starts(), starts + 1);
    EXPECT_EQ(map->shown()->request.figures.mass, 2.5);
}

// Pointing and drawing agree on every pixel of the cells, whatever the window's size: cell
// edges that fall inside a pixel once gave it to one cell on screen and to its neighbour
// under the pointer.
TEST_F(Map, EveryPixelShowsTheCellThePointerNames)
{
    // Some cells not settled (BaseOrbit 0), so that the hatch is checked too; the cross
    // (Agility 100) off the map.
    map->setAxes(axis(Figure::BaseOrbit, 0, 400, 7), axis(Figure::Agility, 0.5, 2, 7));
    ASSERT_TRUE(full());
    type(IDC_AGILITY, "100");
    const QColor neutral(0xc8, 0xc8, 0xc8), hatch(0x70, 0x70, 0x70);
    for (const QSize size : {QSize(980, 720), QSize(1013, 777), QSize(1001, 701), QSize(877, 633)}) {
        map->resize(size);
        QApplication::processEvents();
        const QImage picture = map->picture();
        const QRect plot = map->plotRect().adjusted(2, 2, -2, -2); // inside the frame drawn round it
        const auto grid = map->shown();
        int wrong = 0;
        for (int y = plot.top(); y <= plot.bottom(); ++y)
            for (int x = plot.left(); x <= plot.right(); ++x) {
                const auto cell = map->cellAt(QPoint(x, y));
                ASSERT_TRUE(cell);
                const QColor seen = picture.pixelColor(x, y);
                const bool right = grid->at(cell->first, cell->second).settled
                                       ? seen == picture.pixelColor(cellCentre(cell->first, cell->second))
                                       : seen == neutral || seen == hatch;
                if (!right && wrong++ == 0)
                    ADD_FAILURE() << size.width() << "x" << size.height() << ": pixel " << x << "," << y << " of cell "
                                  << cell->first << "," << cell->second << " is " << seen.name().toStdString();
            }
        EXPECT_EQ(wrong, 0) << size.width() << "x" << size.height();
    }
}

// A Seek refused for what was typed says why over its dialog, which stays open with the
// texts typed, so that one field can be mended.
TEST_F(Map, ASeekRefusedForItsInputKeepsItsDialogOpenWithWhatWasTyped)
{
    QString told, fromKept;
    bool stillOpen = false;
    testsupport::whenShown<QDialog>([&](QDialog* ask) {
        const auto edits = ask->findChildren<QLineEdit*>(); // From, To, Target
        ASSERT_EQ(edits.size(), 3);
        edits[0]->setText(QStringLiteral("0.5"));
        edits[1]->setText(QStringLiteral("4"));
        edits[2]->clear();
        testsupport::whenShown<QMessageBox>([&, ask, from = edits[0]](QMessageBox* box) {
            told = box->text();
            box->accept();
            // Once the message has closed: the dialog is still there.
            QTimer::singleShot(0, ask, [&, ask, from] {
                stillOpen = ask->isVisible();
                fromKept = from->text();
                ask->reject();
            });
        });
        ask->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    map->seekDialog();
    EXPECT_TRUE(told.contains(QStringLiteral("Target"))) << told.toStdString();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(fromKept, QStringLiteral("0.5"));
}

// The offset is shown in percent of BaseOrbit everywhere in the window, as the analysis
// window shows it: a hover, the Target typed (its label says so), the seek's messages. The
// target's line is drawn where the fraction typed in percent lies.
TEST_F(Map, TheOffsetIsShownAndTypedInPercent)
{
    const auto grid = map->shown();
    std::vector<double> offsets;
    for (std::size_t i = 0; i < grid->acrossValues.size(); ++i)
        for (std::size_t j = 0; j < grid->upValues.size(); ++j)
            if (const auto v = analysis::outcomeOf(grid->at(i, j), analysis::Outcome::Offset); v && grid->at(i, j).settled) {
                offsets.push_back(*v);
                EXPECT_TRUE(map->cellText(i, j).endsWith(
                    QStringLiteral("offset %1 %").arg(QString::number(100 * *v, 'g', 6))))
                    << map->cellText(i, j).toStdString();
            }
    ASSERT_GE(offsets.size(), 2u);
    std::sort(offsets.begin(), offsets.end());
    ASSERT_LT(offsets.front(), offsets.back());

    auto* label = map->findChild<QLabel*>(QStringLiteral("targetLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Target (%)"));
    const QRect plot = map->plotRect();
    const QImage none = map->picture().copy(plot);
    // Between the least and the greatest offset mapped, its line crosses the cells; read
    // as a fraction it would lie far outside them and draw nothing.
    const double middle = (offsets.front() + offsets.back()) / 2;
    map->setTarget(middle);
    const auto edits = map->findChildren<QLineEdit*>();
    const auto typed = std::find_if(edits.begin(), edits.end(), [](QLineEdit* e) { return e->toolTip().contains("percent"); });
    ASSERT_NE(typed, edits.end());
    QLineEdit* target = *typed;
    EXPECT_EQ(target->text(), QString::fromStdString(tuning::percentText(middle)));
    EXPECT_NE(map->picture().copy(plot), none);
    target->setText(QString::number(100 * offsets.back() + 100, 'g', 17)); // above every cell
    EXPECT_EQ(map->picture().copy(plot), none);

    // Another colour takes its target in its own unit.
    map->setColour(analysis::Outcome::Period);
    EXPECT_EQ(label->text(), QStringLiteral("Target"));
    map->setColour(analysis::Outcome::Offset);

    // A seek's answers and its message when it has none say the offset in percent.
    QString told;
    testsupport::whenShown<QMessageBox>([&](QMessageBox* box) {
        told = box->text();
        box->accept();
    });
    analysis::SeekRequest r = captureIn20Seconds();
    r.outcome = analysis::Outcome::Offset;
    r.target = 1000; // 100000 %: met nowhere
    QTimer watch; // answers, were there any, are turned down
    QObject::connect(&watch, &QTimer::timeout, [] {
        if (auto* ask = qobject_cast<QInputDialog*>(QApplication::activeModalWidget()))
            ask->reject();
    });
    watch.start(5);
    map->startSeek(r);
    ASSERT_TRUE(waitUntil([&] { return !told.isEmpty(); }));
    EXPECT_TRUE(told.startsWith(QStringLiteral("No Agility from 0.05 to 5 gives offset = 100000 %; the nearest is offset ")))
        << told.toStdString();
    EXPECT_TRUE(told.endsWith(QStringLiteral("."))) << told.toStdString();
    EXPECT_EQ(told.count(QStringLiteral(" %")), 2) << told.toStdString();
}

// The colour bar's heading stands clear of its labels, the top one included, in every
// colour the map can show (the offset's "(%)" makes it the widest).
TEST_F(Map, TheColourBarsHeadingIsClearOfItsLabels)
{
    auto* canvas = qobject_cast<MapCanvas*>(map->canvasWidget());
    ASSERT_NE(canvas, nullptr);
    for (const analysis::Outcome colour : {analysis::Outcome::Offset, analysis::Outcome::Period, analysis::Outcome::RMean}) {
        SCOPED_TRACE(analysis::nameOf(colour));
        map->setColour(colour);
        const std::vector<MapCanvas::ScaleText> texts = canvas->scaleTexts(canvas->font());
        ASSERT_GE(texts.size(), 3u); // the heading and at least two labels
        EXPECT_EQ(texts.front().text, QString::fromLatin1(analysis::nameOf(colour)) +
                                          (colour == analysis::Outcome::Offset ? QStringLiteral(" (%)") : QString()));
        EXPECT_GE(texts.front().rect.top(), 0); // inside the canvas
        for (std::size_t k = 1; k < texts.size(); ++k)
            EXPECT_FALSE(texts.front().rect.intersects(texts[k].rect))
                << texts[k].text.toStdString() << " at y " << texts[k].rect.top() << ", heading to y "
                << texts.front().rect.bottom();
    }
}

// A map that cannot be computed (MaxSpeed 1e999: its range from a quarter to four times
// it is infinite) says which axis and range, in the status line and in place of the map,
// and offers no save while there is no map.
TEST_F(Map, AMapThatCannotBeComputedSaysWhyAndOffersNoSave)
{
    type(IDC_MAXSPEED, "1e999");
    MapView fresh(&dlg);
    fresh.show();
    const auto* status = fresh.findChild<QLabel*>(QStringLiteral("status"));
    auto* canvas = qobject_cast<MapCanvas*>(fresh.canvasWidget());
    ASSERT_NE(status, nullptr);
    ASSERT_NE(canvas, nullptr);
    EXPECT_FALSE(fresh.busy());
    EXPECT_EQ(fresh.shown(), nullptr);
    const QString told = status->text();
    EXPECT_TRUE(told.startsWith("Cannot map: the Up axis, MaxSpeed from 1e999 to 1e999: ")) << told.toStdString();
    EXPECT_EQ(canvas->message(), told);
    EXPECT_FALSE(fresh.findChild<QPushButton*>(QStringLiteral("saveCsv"))->isEnabled());
    EXPECT_FALSE(fresh.findChild<QPushButton*>(QStringLiteral("savePng"))->isEnabled());

    // Mended, the map comes and can be saved.
    fresh.setAxes(axis(Figure::Agility, 0.2, 3, 5), axis(Figure::Mass, 0.5, 2, 4));
    ASSERT_TRUE(waitUntil([&] { return fresh.shown() && !fresh.busy(); }));
    EXPECT_TRUE(fresh.findChild<QPushButton*>(QStringLiteral("savePng"))->isEnabled());
    EXPECT_TRUE(fresh.findChild<QPushButton*>(QStringLiteral("saveCsv"))->isEnabled());
}
