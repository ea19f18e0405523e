// The ship's requirements on the map: failing cells dimmed, the passing region outlined,
// and Nearest passing ship.
#include "analysis/requirementcheck.h"
#include "app/map/mapcanvas.h"
#include "app/map/maprequirements.h"
#include "app/map/mapview.h"
#include "app/workbench/workbenchcontroller.h"
#include "tests/app/map/mapfixture.h"
#include "tuning/feasibleregion.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace maptest;

namespace {

/// Clicks Nearest passing ship and waits for its answer: the ship found, or none with why.
std::pair<std::optional<tuning::NearestPass>, QString> clickNearest(MapView* map)
{
    std::optional<std::optional<tuning::NearestPass>> found;
    QString why;
    const QMetaObject::Connection told = QObject::connect(
        map->requirements(), &MapRequirements::nearestFound, map,
        [&](const std::optional<tuning::NearestPass>& pass, const QString& w) { found = pass, why = w; });
    map->requirements()->button()->click();
    EXPECT_TRUE(waitUntil([&] { return found.has_value(); }));
    QObject::disconnect(told);
    return {found ? *found : std::nullopt, why};
}

/// Whether `figures` pass `r` with Delta (run with the map's `horizon`) and every other
/// factor (run until settled, as the workbench and --check run them).
bool passesEveryFactor(const ship::Requirements& r, const motion::ShipFigures& figures, const analysis::Horizon& horizon)
{
    for (const double factor : r.checkedFactors())
        if (!analysis::holds(r, analysis::analyse(analysis::withDeltaFactor(figures, factor),
                                                  factor == 1 ? horizon : analysis::Horizon{})))
            return false;
    return true;
}

QString statusText(MapView* map)
{
    const auto* status = map->findChild<QLabel*>(QStringLiteral("status"));
    return status ? status->text() : QString();
}

} // namespace

namespace {

class MapRequirementsTest : public Map {
protected:
    MapCanvas* canvas() const { return qobject_cast<MapCanvas*>(map->canvasWidget()); }

    /// capture_time <= the median capture time of the settled cells: about half pass.
    ship::Requirements halfPass() const
    {
        std::vector<double> times;
        for (const analysis::Summary& s : map->shown()->cells)
            if (s.captureTime)
                times.push_back(*s.captureTime);
        EXPECT_GT(times.size(), 4u);
        std::sort(times.begin(), times.end());
        ship::Requirements r;
        r.bounds.push_back({ship::Column::CaptureTime, {std::nullopt, times[times.size() / 2]}});
        return r;
    }
    /// The workbench's requirements, as the panel's edits put them, reach the map.
    void require(const ship::Requirements& r) { win->workbench()->setRequirements(r); }
};

} // namespace

TEST_F(MapRequirementsTest, FailingCellsAreDimmedAndThePassingRegionOutlinedByEachCellsOwnSummary)
{
    const auto grid = map->shown();
    const QImage before = map->picture();
    const std::uint64_t starts = map->starts();
    const ship::Requirements r = halfPass();
    require(r);
    ASSERT_EQ(map->requirements()->requirements(), r);
    EXPECT_EQ(map->starts(), starts); // nothing computed again
    EXPECT_EQ(map->shown(), grid);

    const std::vector<bool>& passing = canvas()->passing();
    ASSERT_EQ(passing.size(), grid->cells.size());
    std::size_t pass = 0;
    for (std::size_t k = 0; k < passing.size(); ++k) {
        EXPECT_EQ(passing[k], analysis::holds(r, grid->cells[k])) << k;
        pass += passing[k];
    }
    EXPECT_GT(pass, 0u);
    EXPECT_LT(pass, passing.size());
    const auto nx = grid->acrossValues.size(), ny = grid->upValues.size();
    const auto outline = tuning::regionOutline(passing, nx, ny);
    EXPECT_EQ(canvas()->outline().size(), outline.size());
    EXPECT_FALSE(outline.empty());

    // At a cell's centre (no outline passes there) a failing cell is drawn lighter, a passing one as it was.
    const QImage after = map->picture();
    for (std::size_t j = 0; j < ny; ++j)
        for (std::size_t i = 0; i < nx; ++i) {
            SCOPED_TRACE(testing::Message() << i << "," << j);
            const QPoint c = cellCentre(i, j) + QPoint(3, 0); // beside the hatch's lines
            const QColor was = before.pixelColor(c), now = after.pixelColor(c);
            if (passing[j * nx + i])
                EXPECT_EQ(now, was);
            else
                EXPECT_NE(now, was);
        }

    // No requirements: nothing dimmed, and the button has nothing to look for.
    require({});
    EXPECT_TRUE(canvas()->passing().empty());
    EXPECT_FALSE(map->requirements()->button()->isEnabled());
    EXPECT_EQ(map->picture(), before);
}

TEST_F(MapRequirementsTest, NearestPassingShipPutsAShipThatPassesIntoTheFields)
{
    const ship::Requirements r = halfPass();
    require(r);
    const auto grid = map->shown();
    const std::vector<bool> passing = canvas()->passing();
    ASSERT_TRUE(map->requirements()->button()->isEnabled());
    const auto nx = grid->acrossValues.size();
    // From each failing cell's figures.
    int refined = 0;
    for (std::size_t k = 0; k < passing.size(); ++k) {
        if (passing[k])
            continue;
        SCOPED_TRACE(k);
        map->chooseCell(k % nx, k / nx);
        const motion::ShipFigures from = dlg.figures().motion();
        const auto [found, why] = clickNearest(map);
        ASSERT_TRUE(found) << why.toStdString();
        const tuning::NearestPass& pass = *found;
        refined += pass.refined;
        // The fields hold it, and the model says it passes with the map's horizon.
        const motion::ShipFigures now = dlg.figures().motion();
        EXPECT_TRUE(motion::sameBits(now, pass.figures));
        EXPECT_TRUE(analysis::holds(r, analysis::analyse(now, grid->request.horizon)));
        // Figures chosen in a failing cell may pass themselves (the cell's own are its centre's).
        if (!analysis::holds(r, analysis::analyse(from, grid->request.horizon))) {
            EXPECT_FALSE(motion::sameBits(now, from));
        }
        ASSERT_TRUE(full()); // the cross moved, nothing else
    }
    EXPECT_GT(refined, 0);
}


TEST_F(MapRequirementsTest, NearestPassingShipPassesEveryDeltaFactorPassingOverCellsThatFailOne)
{
    ship::Requirements r = halfPass();
    r.deltaFactors = {4};
    require(r);
    const auto grid = map->shown();
    const std::vector<bool> shaded = canvas()->passing(); // by Delta alone
    std::vector<bool> all(shaded.size());
    std::size_t factorFails = 0;
    for (std::size_t k = 0; k < shaded.size(); ++k) {
        all[k] = shaded[k] && passesEveryFactor(r, grid->cells[k].figures, grid->request.horizon);
        factorFails += shaded[k] && !all[k];
    }
    // The case needs cells that pass with Delta and fail with 4 x Delta, and some that pass both.
    ASSERT_GT(factorFails, 0u);
    ASSERT_GT(std::count(all.begin(), all.end(), true), 0);
    const auto nx = grid->acrossValues.size();
    for (std::size_t k = 0; k < all.size(); ++k) {
        if (all[k])
            continue;
        SCOPED_TRACE(k);
        map->chooseCell(k % nx, k / nx);
        const auto [found, why] = clickNearest(map);
        ASSERT_TRUE(found) << why.toStdString();
        const motion::ShipFigures now = dlg.figures().motion();
        EXPECT_TRUE(motion::sameBits(now, found->figures));
        EXPECT_TRUE(passesEveryFactor(r, now, grid->request.horizon));
        ASSERT_TRUE(full());
    }
}

TEST_F(MapRequirementsTest, NoShipPassingEveryFactorIsSaidSoAndTheFieldsAreLeftAlone)
{
    // Delta is off the map's axes, so every cell has the dialog's: each passes "delta <=
    // 1.5 x Delta" as it is, and none with Delta doubled.
    const double delta = dlg.figures().motion().delta;
    ship::Requirements r;
    r.bounds.push_back({ship::Column::Delta, {std::nullopt, 1.5 * delta}});
    r.deltaFactors = {2};
    require(r);
    const std::vector<bool>& shaded = canvas()->passing();
    ASSERT_TRUE(std::all_of(shaded.begin(), shaded.end(), [](bool p) { return p; }));
    const motion::ShipFigures before = dlg.figures().motion();
    const auto [found, why] = clickNearest(map);
    EXPECT_FALSE(found);
    EXPECT_EQ(why, "no cell of the map passes with every Delta factor");
    EXPECT_TRUE(statusText(map).startsWith("No passing ship")) << statusText(map).toStdString();
    EXPECT_TRUE(motion::sameBits(dlg.figures().motion(), before));
}

TEST_F(MapRequirementsTest, TheStatusLineSaysSoWhenNoCellPassesInsteadOfAnEarlierAnswer)
{
    require(halfPass());
    const auto [found, why] = clickNearest(map);
    ASSERT_TRUE(found) << why.toStdString();
    ASSERT_TRUE(statusText(map).startsWith("Nearest passing ship")) << statusText(map).toStdString();
    ship::Requirements none;
    none.bounds.push_back({ship::Column::CaptureTime, {std::nullopt, -1.0}});
    require(none);
    EXPECT_FALSE(map->requirements()->button()->isEnabled());
    EXPECT_EQ(statusText(map), "No cell of the map passes the requirements");
}

TEST_F(MapRequirementsTest, ASearchIsCancelledWhenTheMapChangesOrClosesAndTheFieldsAreLeftAlone)
{
    // The ship found is put into the figures of the axes searched: a map recomputed for other
    // axes would get a ship that fails, so the search stops with the map it searched.
    require(halfPass());
    const motion::ShipFigures before = dlg.figures().motion();
    int passes = 0, told = 0;
    QString why;
    QObject::connect(map->requirements(), &MapRequirements::nearestFound, map,
                     [&](const std::optional<tuning::NearestPass>& pass, const QString& w) {
                         ++told;
                         passes += pass.has_value();
                         why = w;
                     });
    QPushButton* button = map->requirements()->button();
    const struct {
        const char* what;
        std::function<void()> change;
        QString why;
    } cases[] = {
        {"other axes", [&] { map->setAxes(axis(Figure::MaxSpeed, 1000, 16000, 5, AxisScale::Log), axis(Figure::Agility, 0.2, 3, 4)); },
         "Nearest passing ship cancelled: the map changed"},
        {"the map closed", [&] { map->hide(); }, "Nearest passing ship cancelled: the map was closed"},
        {"the button, as Cancel", [&] { button->click(); }, "Nearest passing ship cancelled"},
        {"Escape in the map's window",
         [&] {
             QApplication::setActiveWindow(map);
             QTest::keyClick(map, Qt::Key_Escape);
         },
         "Nearest passing ship cancelled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        map->show();
        ASSERT_TRUE(full());
        require(halfPass());
        ASSERT_TRUE(button->isEnabled());
        told = 0;
        button->click();
        ASSERT_TRUE(map->requirements()->busy());
        EXPECT_EQ(button->text(), "Cancel");
        EXPECT_TRUE(button->isEnabled());
        c.change();
        // Stopped at once, said so once, and nothing comes after.
        EXPECT_FALSE(map->requirements()->busy());
        EXPECT_EQ(told, 1);
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(button->text(), "Nearest passing ship");
        map->show();
        ASSERT_TRUE(full());
        QCoreApplication::processEvents();
        EXPECT_EQ(told, 1);
        EXPECT_EQ(passes, 0);
        EXPECT_TRUE(motion::sameBits(dlg.figures().motion(), before));
    }
}
