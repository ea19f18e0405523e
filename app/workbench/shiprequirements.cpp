#include "app/workbench/shiprequirements.h"

#include "analysis/requirementcheck.h"
#include "app/workbench/requirementspanel.h"


namespace {

/// Ships judged by one job: short enough that a change of the requirements waits little
/// for the job to notice its cancel flag between runs.
constexpr std::size_t ShipsPerJob = 4;
/// Delta factors' runs kept; past it they are forgotten and made again when asked for.
constexpr std::size_t MaxRuns = 2000;

} // namespace

ShipRequirements::ShipRequirements(QObject* parent)
    : QObject(parent)
    , judge_([this](platform::JobRunner<Judged>::Outcome outcome) { judged(std::move(outcome)); })
{
    panel_ = new RequirementsPanel;
    panel_->setObjectName(QStringLiteral("requirementsPanel"));
    connect(panel_, &RequirementsPanel::edited, this, [this](const ship::Requirements& r) {
        if (undo_.edit(r)) {
            changed();
            emit edited();
        }
    });
    // Nothing new in force, but the session keeps the panel as shown.
    connect(panel_, &RequirementsPanel::editedNotInForce, this, &ShipRequirements::edited);
}

ship::Requirements ShipRequirements::shown() const
{
    std::string error;
    const ship::Requirements r = panel_->shown(error);
    // Rows a session holds not in force (a bound of 1e999, min above max) are kept as shown.
    // What no file holds (text that is no number, a factor of 0, a column twice) is not: the
    // requirements in force stand for it.
    const bool typedNoNumber = error != ship::requirementsError(r);
    return !typedNoNumber && ship::sessionError(r).empty() ? r : current();
}

ShipRequirements::~ShipRequirements() = default;

ShipRequirements::Key ShipRequirements::keyOf(const motion::ShipFigures& f)
{
    return tuning::figuresKey(f);
}

void ShipRequirements::reset(const ship::Requirements& requirements)
{
    // Rows a session kept not in force are shown, and stay out of force as when typed.
    const bool differ = requirements.inForce() != current();
    undo_.reset(requirements.inForce());
    panel_->setRequirements(requirements);
    if (differ)
        changed();
}

bool ShipRequirements::replace(const ship::Requirements& requirements)
{
    panel_->setRequirements(requirements); // rows shown but not in force go too
    if (!undo_.edit(requirements))
        return false;
    changed();
    return true;
}

bool ShipRequirements::undo(const tuning::RequirementsUndo::FigureStep& figures)
{
    return step(true, figures);
}

bool ShipRequirements::redo(const tuning::RequirementsUndo::FigureStep& figures)
{
    return step(false, figures);
}

bool ShipRequirements::step(bool back, const tuning::RequirementsUndo::FigureStep& figures)
{
    bool edit = false;
    const bool moved = back ? undo_.undo(figures, edit) : undo_.redo(figures, edit);
    if (edit) {
        panel_->setRequirements(current());
        changed();
        emit edited();
    }
    return moved;
}

std::optional<tuning::ShipVerdict> ShipRequirements::verdictOf(const motion::ShipFigures& figures) const
{
    if (current().count() == 0)
        return std::nullopt;
    const auto v = verdicts_.find(keyOf(figures));
    return v != verdicts_.end() ? std::optional(v->second) : std::nullopt;
}

void ShipRequirements::want(std::vector<Ship> ships)
{
    wanted_ = std::move(ships);
    if (!judge_.busy())
        startNext();
}

void ShipRequirements::changed()
{
    verdicts_.clear();
    startNext(); // cancels the job judging by the old requirements
}

void ShipRequirements::startNext()
{
    const ship::Requirements r = current();
    if (r.count() == 0) {
        if (judge_.busy())
            judge_.start([r](const std::atomic<bool>&) { return Judged{{}, {}, r}; }); // drops the old one's
        return;
    }
    std::vector<Ship> batch;
    for (const Ship& s : wanted_) {
        if (batch.size() == ShipsPerJob)
            break;
        const Key key = keyOf(s.figures);
        if (verdicts_.contains(key) ||
            std::any_of(batch.begin(), batch.end(), [&](const Ship& b) { return keyOf(b.figures) == key; }))
            continue;
        batch.push_back(s);
    }
    if (batch.empty())
        return;
    // The runs already made for these ships go with the job; it makes the rest.
    std::map<Key, analysis::Summary> known;
    for (const Ship& s : batch)
        for (double factor : r.checkedFactors())
            if (const auto run = runs_.find(keyOf(analysis::withDeltaFactor(s.figures, factor))); run != runs_.end())
                known.insert(*run);
    judge_.start([r, batch = std::move(batch), known = std::move(known)](const std::atomic<bool>& cancel) {
        Judged out;
        out.of = r;
        const tuning::FactorRun run = [&](const motion::ShipFigures& f) -> std::optional<analysis::Summary> {
            const Key key = keyOf(f);
            if (const auto k = known.find(key); k != known.end())
                return k->second;
            // Until settled, as the frame-rate check runs its Delta / 2 and 2 x Delta.
            analysis::Horizon horizon;
            horizon.cancel = &cancel;
            analysis::Summary s = analysis::analyse(f, horizon);
            if (cancel.load())
                return std::nullopt;
            out.runs.emplace_back(key, s);
            return s;
        };
        for (const Ship& s : batch) {
            if (cancel.load())
                break;
            if (auto v = tuning::judge(r, s.figures, s.summary, run))
                out.verdicts.emplace_back(keyOf(s.figures), std::move(*v));
        }
        return out;
    });
}

void ShipRequirements::judged(platform::JobRunner<Judged>::Outcome outcome)
{
    if (!outcome.result)
        return; // a job fails only for want of memory or a thread; the next edit tries again
    if (runs_.size() + outcome.result->runs.size() > MaxRuns)
        runs_.clear();
    for (auto& [key, summary] : outcome.result->runs)
        runs_.insert_or_assign(key, std::move(summary));
    if (outcome.result->of != current()) {
        startNext();
        return;
    }
    const bool any = !outcome.result->verdicts.empty();
    for (auto& [key, verdict] : outcome.result->verdicts)
        verdicts_.insert_or_assign(key, std::move(verdict));
    if (any)
        emit verdictsChanged();
    startNext();
}
