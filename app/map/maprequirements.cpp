#include "app/map/maprequirements.h"

#include "analysis/requirementcheck.h"
#include "app/map/mapcanvas.h"
#include "app/map/mapview.h"
#include "run/rundialog.h"

#include <QPushButton>
#include <QShortcut>

#include <algorithm>
#include <utility>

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
        const tuning::Summarise onMap = [&](const motion::ShipFigures& f) {
            analysis::Horizon horizon = grid->request.horizon;
            horizon.cancel = &cancel;
            return analysis::analyse(f, horizon);
        };
        // The cells are shaded by Delta alone; the ship put into the fields must pass with
        // every factor too, whose runs go until settled, as the workbench's verdicts and
        // --check run them.
        const tuning::Summarise untilSettled = [&](const motion::ShipFigures& f) {
            analysis::Horizon horizon;
            horizon.cancel = &cancel;
            return analysis::analyse(f, horizon);
        };
        return tuning::nearestPassEveryFactor(*grid, passing, at, r, onMap, untilSettled, mapThreads(), &cancel);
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
