#include "app/map/maprequirements.h"

#include "analysis/requirementcheck.h"
#include "app/map/mapcanvas.h"
#include "app/map/mapview.h"
#include "run/rundialog.h"

#include <QPushButton>

#include <algorithm>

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
                                       "the fields, moved to the edge of the passing region where that cell lies on it."));
    connect(button_, &QPushButton::clicked, this, &MapRequirements::nearestPassing);
    updateButton();
}

MapRequirements::~MapRequirements() = default;

void MapRequirements::setRequirements(const ship::Requirements& requirements)
{
    if (requirements == requirements_)
        return;
    requirements_ = requirements;
    finder_.cancel(); // it looked for ships that passed the old ones
    gridShown();
}

void MapRequirements::gridShown()
{
    const auto& grid = canvas_->grid();
    if (!grid || requirements_.count() == 0) {
        canvas_->setPassing({}, false);
    } else {
        // A cell's verdict is a few comparisons of its own summary: a 256 x 256 map takes
        // well under a millisecond.
        const ship::Requirements r = requirements_;
        canvas_->setPassing(tuning::passingCells(*grid, [&r](const analysis::Summary& s) { return analysis::holds(r, s); }),
                            r.checkedFactors().size() > 1);
    }
    updateButton();
}

void MapRequirements::updateButton()
{
    const auto& passing = canvas_->passing();
    button_->setEnabled(!finder_.busy() && std::find(passing.begin(), passing.end(), true) != passing.end());
}

void MapRequirements::nearestPassing()
{
    const auto grid = canvas_->grid();
    if (!grid || !dialog_ || canvas_->passing().size() != grid->cells.size())
        return;
    const motion::ShipFigures at = dialog_->figures().motion();
    asked_ = at;
    note_(QStringLiteral("Looking for the nearest passing ship..."));
    finder_.start([grid, passing = canvas_->passing(), r = requirements_, at](const std::atomic<bool>& cancel) {
        const tuning::Passes passes = [&r](const analysis::Summary& s) { return analysis::holds(r, s); };
        const tuning::Summarise summarise = [&](const motion::ShipFigures& f) {
            analysis::Horizon horizon = grid->request.horizon;
            horizon.cancel = &cancel;
            return analysis::analyse(f, horizon);
        };
        return tuning::nearestPass(*grid, passing, at, passes, summarise, mapThreads(), &cancel);
    });
    updateButton();
}

void MapRequirements::found(platform::JobRunner<std::optional<tuning::NearestPass>>::Outcome o)
{
    updateButton();
    const auto grid = canvas_->grid();
    if (!o.result || !*o.result || !grid) {
        const QString why = !o.result ? o.error : QStringLiteral("no cell of the map passes");
        note_(QStringLiteral("No passing ship: ") + why);
        emit nearestFound(std::nullopt, why);
        return;
    }
    const tuning::NearestPass& pass = **o.result;
    const analysis::Figure x = grid->request.across.figure, y = grid->request.up.figure;
    // The ship passes with the figures off the axes as they were: fields changed since
    // would make another ship.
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
