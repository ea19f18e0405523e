// The workbench's side of the ship's requirements: the panel, and the verdicts of the
// entries and the table's columns.
#include "app/workbench/comparisonview.h"
#include "app/workbench/historyview.h"
#include "app/workbench/requirementspanel.h"
#include "app/workbench/shiprequirements.h"
#include "app/workbench/workbenchcontroller.h"

RequirementsPanel* WorkbenchController::requirementsPanel() const
{
    return requirements_->panel();
}

const ship::Requirements& WorkbenchController::requirements() const
{
    return requirements_->current();
}

std::string WorkbenchController::requirementsNotInForce() const
{
    std::string error;
    requirements_->panel()->shown(error);
    return error;
}

void WorkbenchController::setRequirements(const ship::Requirements& requirements)
{
    requirements_->reset(requirements);
    showVerdicts();
    emit changed();
}

void WorkbenchController::openRequirements(const ship::Requirements& requirements)
{
    if (!requirements_->replace(requirements))
        return;
    showVerdicts();
    emit changed();
}

void WorkbenchController::showVerdicts()
{
    const ship::Requirements& r = requirements_->current();
    const bool any = r.count() > 0;
    // The table's columns are judged first, then the entries, newest first.
    std::vector<ShipRequirements::Ship> wanted;
    std::vector<ComparisonView::ColumnVerdict> columns;
    for (const tuning::Subject& s : subjects_) {
        ComparisonView::ColumnVerdict column;
        if (any && s.summary) {
            column.verdict = requirements_->verdictOf(s.figures.motion());
            column.judging = !column.verdict;
            wanted.push_back({s.figures.motion(), *s.summary});
        }
        columns.push_back(std::move(column));
    }
    std::map<std::uint64_t, std::optional<tuning::ShipVerdict>> entries;
    if (any)
        for (const tuning::Entry& e : history_.entries())
            if (e.summary) {
                entries.emplace(e.id, requirements_->verdictOf(e.figures.motion()));
                wanted.push_back({e.figures.motion(), *e.summary});
            }
    historyView_->setVerdicts(std::move(entries), any);
    historyView_->showHistory(history_, slots_, shownId_);
    comparisonView_->setVerdicts(any ? tuning::requirementTexts(r) : std::vector<std::string>{}, columns);
    requirements_->want(std::move(wanted));
}
