#include "app/map/maprequirements.h"

#include "analysis/requirementcheck.h"
#include "app/map/mapcanvas.h"
#include "app/map/mapview.h"
#include "run/rundialog.h"
#include "tuning/shipverdict.h"

#include <QPushButton>
#include <QShortcut>

#include <algorithm>
#include <utility>
#include <map>
#include <memory>
#include <mutex>

MapRequirements::MapRequirements(MapCanvas* canvas, run::RunDialog* dialog, std::function<void(const QString&)> note,
                                 QObject* parent)
    : QObject(parent)
    , canvas_(canvas)
    , dialog_(dialog)
    , note_(std::move(note))
    , finder_([this](platform::JobRunner<std::optional<tuning::NearestPass>>::Outcome o) { found(std::move(o)); })
{
    button_ = new QPushButton(QStringLiteral("Nearest passing ship"));
    button_->setObjectName(QStringLiteral("nearestPassing"));
    button_->setToolTip(QStringLiteral("Puts the figures of the passing cell nearest the fields' figures into "
                                       "the fields, moved to the edge of the passing region where that cell lies on it. "
                                       "The ship is checked with every Delta factor too; a cell that fails one is "
                                       "passed over for the next nearest."));
    connect(button_, &QPushButton::clicked, this, [this] {
        if (finder_.busy())
            cancelSearch(QStringLiteral("Nearest passing ship cancelled"));
        else
            nearestPassing();
    });
    // Escape in the map's window stops the search as Cancel does; only while one runs, so
    // that it takes the key from nothing else.
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), canvas_); // of the window canvas_ is in
    connect(escape_, &QShortcut::activated, this,
            [this] { cancelSearch(QStringLiteral("Nearest passing ship cancelled")); });
    updateButton();
}

MapRequirements::~MapRequirements() = default;

void MapRequirements::setRequirements(const ship::Requirements& requirements)
{
    if (requirements == requirements_)
        return;
    requirements_ = requirements;
    // It looked for ships that passed the old ones.
    cancelSearch(QStringLiteral("Nearest passing ship cancelled: the requirements changed"));
    gridShown();
}

void MapRequirements::gridShown()
{
    const auto& grid = canvas_->grid();
    if (!grid || requirements_.count() == 0) {
        canvas_->setPassing({}, false);
    } else {
        // A cell's verdict is a few comparisons of its own summary: with the outline, 0.1 ms
        // of a core for 64 x 64 cells and 2 ms for 256 x 256 (bench/README.md).
        const ship::Requirements r = requirements_;
        std::vector<bool> passing =
            tuning::passingCells(*grid, [&r](const analysis::Summary& s) { return analysis::holds(r, s); });
        // The status line may still hold an answer of Nearest passing ship for other
        // requirements or another map; with no passing cell there is none to give.
        if (std::find(passing.begin(), passing.end(), true) == passing.end())
            note_(QStringLiteral("No cell of the map passes the requirements"));
        canvas_->setPassing(std::move(passing), r.checkedFactors().size() > 1);
    }
    updateButton();
}

void MapRequirements::updateButton()
{
    // While the search runs the button stops it: on a map where few cells pass with every
    // Delta factor it may take long.
    const bool busy = finder_.busy();
    button_->setText(busy ? QStringLiteral("Cancel") : QStringLiteral("Nearest passing ship"));
    const auto& passing = canvas_->passing();
    button_->setEnabled(busy || std::find(passing.begin(), passing.end(), true) != passing.end());
    escape_->setEnabled(busy);
}

void MapRequirements::cancelSearch(const QString& why)
{
    if (!finder_.busy())
        return;
    finder_.cancel(); // hands nothing over: the fields stay as they are
    searched_.reset();
    asked_.reset();
    note_(why);
    updateButton();
    emit nearestFound(std::nullopt, why);
}

namespace {

/// Whether ships pass every requirement, Delta factors included: a ship's own summary for
/// Delta, a run of `summarise` for each other factor. Verdicts are kept by figures,
/// so a ship looked at again (the fields' figures, for each cell tried in turn) is run once.
/// Any thread, several at once.
class EveryFactor {
public:
    EveryFactor(ship::Requirements r, tuning::Summarise summarise)
        : r_(std::move(r))
        , summarise_(std::move(summarise))
    {
    }
    bool operator()(const analysis::Summary& s)
    {
        if (!analysis::holds(r_, s))
            return false;
        const std::vector<double> factors = r_.checkedFactors();
        if (factors.size() == 1)
            return true;
        const tuning::FiguresKey key = tuning::figuresKey(s.figures);
        {
            std::lock_guard lock(mutex_);
            if (const auto known = verdicts_.find(key); known != verdicts_.end())
                return known->second;
        }
        bool all = true;
        for (std::size_t k = 1; k < factors.size() && all; ++k)
            all = analysis::holds(r_, summarise_(analysis::withDeltaFactor(s.figures, factors[k])));
        std::lock_guard lock(mutex_);
        verdicts_.insert_or_assign(key, all);
        return all;
    }

private:
    const ship::Requirements r_;
    const tuning::Summarise summarise_;
    std::mutex mutex_; ///< guards verdicts_ only; never held while a ship runs
    std::map<tuning::FiguresKey, bool> verdicts_;
};

/// A ship's summary run once per search: each retry after a struck cell looks at the
/// fields' own ship again, and at cells and edges it ran before. Any thread, several at once.
class RunOnce {
public:
    explicit RunOnce(tuning::Summarise summarise)
        : summarise_(std::move(summarise))
    {
    }
    analysis::Summary operator()(const motion::ShipFigures& f)
    {
        const tuning::FiguresKey key = tuning::figuresKey(f);
        {
            std::lock_guard lock(mutex_);
            if (const auto known = runs_.find(key); known != runs_.end())
                return known->second;
        }
        analysis::Summary s = summarise_(f);
        std::lock_guard lock(mutex_);
        return runs_.try_emplace(key, std::move(s)).first->second;
    }

private:
    const tuning::Summarise summarise_;
    std::mutex mutex_; ///< guards runs_ only; never held while a ship runs
    std::map<tuning::FiguresKey, analysis::Summary> runs_;
};

} // namespace

void MapRequirements::nearestPassing()
{
    const auto grid = canvas_->grid();
    if (!grid || !dialog_ || canvas_->passing().size() != grid->cells.size())
        return;
    const motion::ShipFigures at = dialog_->figures().motion();
    asked_ = at;
    searched_ = grid;
    note_(QStringLiteral("Looking for the nearest passing ship..."));
    finder_.start([grid, passing = canvas_->passing(), r = requirements_, at](const std::atomic<bool>& cancel) {
        auto mapRuns = std::make_shared<RunOnce>([&](const motion::ShipFigures& f) {
            analysis::Horizon horizon = grid->request.horizon;
            horizon.cancel = &cancel;
            return analysis::analyse(f, horizon);
        });
        const tuning::Summarise summarise = [mapRuns](const motion::ShipFigures& f) { return (*mapRuns)(f); };
        // The cells are shaded by Delta alone; the ship put into the fields must pass with
        // every factor too. A nearest cell that fails a factor is struck out and the next
        // nearest tried, until one passes or none is left.
        // The factors' runs go until settled, as the workbench's verdicts and --check run them.
        const tuning::Summarise untilSettled = [&](const motion::ShipFigures& f) {
            analysis::Horizon horizon;
            horizon.cancel = &cancel;
            return analysis::analyse(f, horizon);
        };
        auto everyFactor = std::make_shared<EveryFactor>(r, untilSettled);
        const tuning::Passes passes = [everyFactor](const analysis::Summary& s) { return (*everyFactor)(s); };
        std::vector<bool> left = passing;
        const std::size_t nx = grid->acrossValues.size();
        while (!cancel.load()) {
            const auto cell = tuning::nearestPassingCell(*grid, left, at);
            if (!cell)
                break;
            if (auto found = tuning::nearestPass(*grid, left, at, passes, summarise, mapThreads(), &cancel))
                return found;
            left[cell->second * nx + cell->first] = false;
        }
        return std::optional<tuning::NearestPass>();
    });
    updateButton();
}

void MapRequirements::found(platform::JobRunner<std::optional<tuning::NearestPass>>::Outcome o)
{
    // The map searched, not the one shown now: a map recomputed since cancels the search,
    // but its axes are what the figures found are for.
    const auto grid = std::exchange(searched_, nullptr);
    updateButton();
    if (!o.result || !*o.result || !grid) {
        const QString why = !o.result                             ? o.error
                            : requirements_.checkedFactors().size() > 1 ? QStringLiteral("no cell of the map passes with every Delta factor")
                                                                        : QStringLiteral("no cell of the map passes");
        note_(QStringLiteral("No passing ship: ") + why);
        emit nearestFound(std::nullopt, why);
        return;
    }
    const tuning::NearestPass& pass = **o.result;
    const analysis::Figure x = grid->request.across.figure, y = grid->request.up.figure;
    // The ship passes with the figures off the axes as they were: fields changed since
    // would make another ship.
    const auto shown = canvas_->grid();
    if (!shown || shown->request.across.figure != x || shown->request.up.figure != y) {
        const QString why = QStringLiteral("the map changed during the search; look again");
        note_(why);
        emit nearestFound(std::nullopt, why);
        return;
    }
    if (!dialog_ || !asked_ || !sameOffAxes(dialog_->figures().motion(), *asked_, x, y)) {
        const QString why = QStringLiteral("the fields changed during the search; look again");
        note_(why);
        emit nearestFound(std::nullopt, why);
        return;
    }
    ship::Figures f = dialog_->figures();
    setShipFigure(f, x, analysis::figureOf(pass.figures, x));
    setShipFigure(f, y, analysis::figureOf(pass.figures, y));
    dialog_->setFigures(f);
    note_(QStringLiteral("Nearest passing ship: %1 %2, %3 %4%5")
              .arg(figureTitle(x), QString::fromStdString(ship::numberText(analysis::figureOf(pass.figures, x))),
                   figureTitle(y), QString::fromStdString(ship::numberText(analysis::figureOf(pass.figures, y))),
                   pass.refined ? QStringLiteral(" (on the edge of the passing region)") : QString()));
    emit nearestFound(pass, {});
}
