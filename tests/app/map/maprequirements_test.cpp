// The ship's requirements on the map: failing cells dimmed, the passing region outlined,
// and Nearest passing ship.
#include "analysis/requirementcheck.h"
#include "app/map/mapcanvas.h"
#include "app/map/maprequirements.h"
#include "app/map/mapview.h"
#include "app/workbench/workbenchcontroller.h"
#include "tests/app/map/mapfixture.h"
#include "tuning/feasibleregion.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace maptest;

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
        std::optional<std::optional<tuning::NearestPass>> found;
        QString why;
        const QMetaObject::Connection told = QObject::connect(
            map->requirements(), &MapRequirements::nearestFound, map,
            [&](const std::optional<tuning::NearestPass>& pass, const QString& w) { found = pass, why = w; });
        map->requirements()->button()->click();
        ASSERT_TRUE(waitUntil([&] { return found.has_value(); }));
        QObject::disconnect(told);
        ASSERT_TRUE(*found) << why.toStdString();
        const tuning::NearestPass& pass = **found;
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
