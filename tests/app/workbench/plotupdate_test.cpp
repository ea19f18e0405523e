// One update of the analysis draws each plot once: each axis set once, one paint, the same
// path not handed to the path plot again; and a series is thinned to the pixel columns its
// run takes on a longer time axis, keeping each column's extremes.
#include "app/analysis/analysiswindow.h"
#include "app/workbench/entryseries.h"
#include "app/workbench/pathplot.h"
#include "app/workbench/pinoverlay.h"
#include "app/workbench/workbenchcontroller.h"
#include "res/resource.h"
#include "tests/support/analysisfixture.h"
#include "tests/support/modal.h"

#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QLineSeries>
#include <QTimer>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <vector>

using namespace std::chrono_literals;

namespace {

/// Counts, per chart view, the paints of its viewport, the replacements of its series'
/// points and the changes of its axes' ranges, from its making until reset.
class DrawCounter : public QObject {
public:
    struct Counts {
        int paints = 0;
        int replaced = 0;     ///< pointsReplaced of any of its series
        int axisChanges = 0;  ///< rangeChanged of any of its axes
    };

    explicit DrawCounter(QWidget* window)
    {
        // A zero timer fires only once the posted events have all been delivered: its
        // firings part the stretches in which the thread answers no key or click.
        turns_.setInterval(0);
        connect(&turns_, &QTimer::timeout, this, [this] { ++turn_; });
        turns_.start();
        for (QChartView* view : window->findChildren<QChartView*>()) {
            views_.push_back(view);
            view->viewport()->installEventFilter(this);
            watch(view);
        }
    }
    /// Watches series added since (pins), once each.
    void watchNew()
    {
        for (QChartView* view : views_)
            watch(view);
    }
    void reset()
    {
        counts_.clear();
        paintTurns_.clear();
    }
    /// The most plots painted in one stretch without a break for the user's events.
    std::size_t mostPlotsInAStretch() const
    {
        std::map<int, std::set<QString>> plots;
        for (const auto& [turn, title] : paintTurns_)
            plots[turn].insert(title);
        std::size_t most = 0;
        for (const auto& [turn, titles] : plots)
            most = std::max(most, titles.size());
        return most;
    }
    const std::map<QString, Counts>& counts() const { return counts_; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            for (QChartView* view : views_)
                if (view->viewport() == watched) {
                    ++counts_[view->chart()->title()].paints;
                    paintTurns_.emplace_back(turn_, view->chart()->title());
                }
        return false;
    }

private:
    void watch(QChartView* view)
    {
        const QString title = view->chart()->title();
        for (QAbstractSeries* s : view->chart()->series())
            if (auto* line = qobject_cast<QLineSeries*>(s); line && !watched_.contains(line)) {
                watched_.insert(line, true);
                connect(line, &QXYSeries::pointsReplaced, this, [this, title] { ++counts_[title].replaced; });
            }
        for (QAbstractAxis* a : view->chart()->axes())
            if (auto* axis = qobject_cast<QValueAxis*>(a); axis && !watched_.contains(axis)) {
                watched_.insert(axis, true);
                connect(axis, &QValueAxis::rangeChanged, this, [this, title] { ++counts_[title].axisChanges; });
            }
    }

    QList<QChartView*> views_;
    QHash<QObject*, bool> watched_;
    QTimer turns_;
    int turn_ = 0;
    std::vector<std::pair<int, QString>> paintTurns_;
    std::map<QString, Counts> counts_;
};

class PlotUpdate : public testsupport::AnalysisFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(open());
        win->resize(1300, 800);
        bench = win->workbench();
        bench->setClock([this] { return now; });
        ASSERT_TRUE(settled());
    }
    /// Types `text` over the field as an entry of its own and waits for its analysis.
    void enter(int id, const char* text)
    {
        now += 10s;
        type(id, text);
        ASSERT_TRUE(settled());
    }
    void pinNewest()
    {
        ASSERT_TRUE(bench->pin(0));
        ASSERT_TRUE(settled());
    }
    /// Lets posted layouts and paints run: frames counted, not timed.
    static void drawn() { testsupport::pumpEvents(100); }

    WorkbenchController* bench = nullptr;
    tuning::Time now{};
};

} // namespace

TEST_F(PlotUpdate, EachUpdateSetsEveryAxisOnceAndPaintsEachTimePlotOnce)
{
    // Pins of every kind: settled, never settling, and a line that goes across its plot
    // at every frame; the axes widen to them.
    pinNewest();
    enter(IDC_BASEORBIT, "0");
    pinNewest();
    enter(IDC_BASEORBIT, "2000");
    enter(IDC_DELTA, "100");
    pinNewest();
    enter(IDC_DELTA, "1");
    drawn();
    DrawCounter counter(win);
    const auto sizes = [this] {
        QList<QSize> s;
        for (QChartView* view : win->findChildren<QChartView*>())
            s.append(view->size());
        return s;
    };
    for (const char* mass : {"2", "3", "0.5"}) {
        SCOPED_TRACE(mass);
        const QList<QSize> before = sizes();
        counter.reset();
        enter(IDC_MASS, mass);
        drawn();
        for (const auto& [title, c] : counter.counts()) {
            SCOPED_TRACE(title.toStdString());
            // Each change of an axis draws every series of its chart again.
            EXPECT_LE(c.axisChanges, 2);
            // The time plots' axes are set to their final ranges before the chart lays
            // itself out: no second paint with the plot area shifted. (When the window
            // lays its columns out again, the plots are resized and drawn for that too.)
            if (sizes() == before && !title.startsWith("Path")) {
                EXPECT_LE(c.paints, 1);
            }
        }
    }
}

// A result or a change of the pins changes all three plots; each is painted in a stretch of
// its own, so that a key typed meanwhile waits for one plot's painting, not for all of them.
// A plot with a line that fills it from edge to edge (Delta 100: both time plots) is drawn
// unsmoothed: smoothing more than doubles its painting and shows nothing more.
TEST_F(PlotUpdate, APlotIsPaintedAStretchAndADenseLineUnsmoothed)
{
    const auto smoothed = [this] {
        std::map<std::string, bool> s;
        for (QChartView* view : win->findChildren<QChartView*>())
            s[view->chart()->title().section(QLatin1Char(' '), 0, 0).toStdString()] = view->renderHints().testFlag(QPainter::Antialiasing);
        return s;
    };
    const std::map<std::string, bool> allSmoothed{{"Distance", true}, {"Path", true}, {"Speed", true}};
    drawn();
    EXPECT_EQ(smoothed(), allSmoothed);
    DrawCounter counter(win);
    const struct {
        const char* what;
        std::function<void()> change;
        std::map<std::string, bool> smoothed;
    } cases[] = {
        {"a result", [this] { enter(IDC_MASS, "2"); }, allSmoothed},
        {"a pin", [this] { pinNewest(); }, allSmoothed},
        {"a result whose speed fills its plot", [this] { enter(IDC_DELTA, "100"); }, {{"Distance", false}, {"Path", true}, {"Speed", false}}},
        {"that result pinned", [this] { pinNewest(); }, {{"Distance", false}, {"Path", true}, {"Speed", false}}},
        {"a result beside it", [this] { enter(IDC_DELTA, "1"); }, {{"Distance", false}, {"Path", true}, {"Speed", false}}},
        {"that pin gone", [this] { bench->unpin(1); ASSERT_TRUE(settled()); }, allSmoothed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        counter.reset();
        c.change();
        drawn();
        EXPECT_EQ(counter.mostPlotsInAStretch(), 1u);
        EXPECT_EQ(smoothed(), c.smoothed);
    }
}

TEST(ThinAcross, KeepsEachColumnsExtremesInTimeOrderAndSparseSeriesAsTheyAre)
{
    const QList<QPointF> zigzag = [] {
        QList<QPointF> points;
        for (int i = 0; i < 1200; ++i)
            points.append(QPointF(i * 0.01, i % 2 ? 100.0 : -100.0 + i * 0.1));
        return points;
    }();
    const struct {
        const char* what;
        QList<QPointF> points;
        double span;
        int columns;
        qsizetype most; ///< points kept at most
    } cases[] = {
        {"a short run on a long axis", zigzag, 1200, 600, 2 * 6},
        {"a run over a tenth of its axis", zigzag, 120, 600, 2 * 60},
        {"a run as long as its axis", zigzag, 12, 600, 1200},
        {"no span", zigzag, 0, 600, 1200},
        {"a single point", {QPointF(3, 4)}, 10, 600, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<QPointF> thinned = thinAcross(c.points, c.span, c.columns);
        EXPECT_LE(thinned.size(), c.most);
        if (c.points.size() <= c.most) {
            EXPECT_EQ(thinned, c.points);
            continue;
        }
        // The shape holds: the same least and greatest values, points of the input only,
        // in time order.
        const auto extent = [](const QList<QPointF>& p) {
            const auto [lo, hi] = std::minmax_element(p.begin(), p.end(), [](QPointF a, QPointF b) { return a.y() < b.y(); });
            return std::pair(lo->y(), hi->y());
        };
        EXPECT_EQ(extent(thinned), extent(c.points));
        for (qsizetype i = 0; i < thinned.size(); ++i) {
            EXPECT_TRUE(c.points.contains(thinned[i]));
            if (i > 0) {
                EXPECT_LT(thinned[i - 1].x(), thinned[i].x());
            }
        }
    }
}

TEST(PathPlotUpdate, TheSamePathAgainIsNotDrawnAgainUnlessThePinsChanged)
{
    PathPlot plot;
    plot.resize(400, 400);
    std::vector<double> values(1000, 1.0);
    PathThinner thinner;
    for (int i = 0; i < 1000; ++i)
        thinner.add(5000 * std::cos(i / 100.0), 5000 * std::sin(i / 100.0));
    const auto run = std::make_shared<const EntrySeries>(makeEntrySeries(values, values, thinner.take(), 1));
    int replaced = 0;
    QObject::connect(plot.circle(), &QXYSeries::pointsReplaced, [&replaced] { ++replaced; });
    const struct {
        const char* what;
        bool pinsChanged;
        double baseOrbit;
        int drawn; ///< replacements of the circle
    } steps[] = {
        {"first", false, 5000, 1},
        {"the same again", false, 5000, 0},
        {"another circle", false, 4000, 1},
        {"the same after the pins changed", true, 4000, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        replaced = 0;
        if (step.pinsChanged)
            plot.setPins({PinnedSeries{0, QStringLiteral("pin"), run}});
        plot.setCurrent(run, step.baseOrbit);
        EXPECT_EQ(replaced, step.drawn);
    }
}

TEST_F(PlotUpdate, EverySeriesHandedToATimePlotHasAtMostTwoPointsAPixelColumn)
{
    // A run of Delta 100 goes across its plot at every frame; pinned, and as the current
    // entry, at several widths of the window: each series holds at most two points a
    // column of its chart, however many frames it has, and a line that fills its plot
    // is drawn one pixel wide (a wider one is outlined segment by segment).
    // How many times a line goes across its height (thinning only takes from it).
    const auto crossings = [](const QList<QPointF>& points) {
        double lo = INFINITY, hi = -INFINITY, travel = 0;
        for (qsizetype i = 0; i < points.size(); ++i) {
            lo = std::min(lo, points[i].y());
            hi = std::max(hi, points[i].y());
            if (i > 0)
                travel += std::abs(points[i].y() - points[i - 1].y());
        }
        return hi > lo ? travel / (hi - lo) : 0.0;
    };
    enter(IDC_DELTA, "100");
    pinNewest();
    enter(IDC_MASS, "2");
    pinNewest();
    enter(IDC_BASEORBIT, "0");
    for (const int width : {1300, 900, 1600}) {
        SCOPED_TRACE(width);
        win->resize(width, 800);
        drawn();
        ASSERT_TRUE(settled());
        int dense = 0;
        for (QChartView* view : win->findChildren<QChartView*>()) {
            if (view->chart()->title().startsWith("Path"))
                continue;
            SCOPED_TRACE(view->chart()->title().toStdString());
            const double columns = view->chart()->size().width();
            ASSERT_GT(columns, 0);
            for (QAbstractSeries* s : view->chart()->series())
                if (auto* line = qobject_cast<QLineSeries*>(s)) {
                    SCOPED_TRACE(line->name().toStdString());
                    EXPECT_LE(line->count(), 2 * columns);
                    if (crossings(line->points()) > WidestSweeps) {
                        ++dense;
                        EXPECT_LE(line->pen().widthF(), 1.0);
                    }
                }
        }
        EXPECT_GT(dense, 0) << "no line of Delta 100 fills its plot: the case shows nothing";
    }
}
