#include "app/workbench/workbenchcontroller.h"

#include "app/workbench/comparisonview.h"
#include "app/workbench/historyview.h"
#include "app/workbench/pathplot.h"
#include "app/workbench/requirementspanel.h"
#include "app/workbench/shiprequirements.h"
#include "app/workbench/shipnamebox.h"
#include "platform/savefile.h"
#include "run/rundialog.h"
#include "tuning/figuretext.h"

#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>


namespace {

std::string legendName(const tuning::Entry& entry)
{
    // A legend lays its names out whole: a long one is cut to what it can show.
    return tuning::shownText(entry.name.empty() ? entry.label : entry.name, 60);
}

} // namespace

WorkbenchController::WorkbenchController(QWidget* window, run::RunDialog* dialog, Compute compute,
                                         std::function<void(const motion::ShipFigures&)> showFigures,
                                         QChart* distance, QChart* speed)
    : QObject(window)
    , window_(window)
    , dialog_(dialog)
    , showFigures_(std::move(showFigures))
    , clock_([] { return std::chrono::steady_clock::now(); })
    , compute_(std::move(compute))
    , recompute_([this](platform::JobRunner<Analysed>::Outcome outcome) {
        recomputed(std::move(outcome));
    })
{
    historyView_ = new HistoryView;
    historyView_->setObjectName(QStringLiteral("history"));
    historyView_->setContextMenuPolicy(Qt::CustomContextMenu);
    comparisonView_ = new ComparisonView;
    comparisonView_->setObjectName(QStringLiteral("comparison"));
    pathPlot_ = new PathPlot;
    pathPlot_->setObjectName(QStringLiteral("path"));
    overlay_ = new PinOverlay(distance, speed, this);

    shipName_ = new ShipNameBox(window);
    connect(shipName_, &ShipNameBox::edited, this, [this] {
        unsaved_ = true;
        emit changed();
    });

    auto* historyBox = new QWidget;
    auto* historyLayout = new QVBoxLayout(historyBox);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    historyLayout->addWidget(shipName_);
    historyLayout->addWidget(new QLabel(QStringLiteral("History (newest first)")));
    historyLayout->addWidget(historyView_);
    requirements_ = new ShipRequirements(this);
    connect(requirements_, &ShipRequirements::edited, this, [this] {
        unsaved_ = true;
        showVerdicts();
        emit changed();
    });
    connect(requirements_, &ShipRequirements::verdictsChanged, this, &WorkbenchController::showVerdicts);
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(historyBox);
    splitter->addWidget(comparisonView_);
    splitter->addWidget(requirements_->panel());
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    // No narrower than the table's row labels (its minimum size): on a small screen the
    // panel starts folded away, and the plots come first.
    panel_ = splitter;
    // The workbench's views take the room the plots leave, never the plots' own.
    pathPlot_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);

    connect(historyView_, &HistoryView::entrySelected, this, &WorkbenchController::select);
    connect(historyView_, &HistoryView::restoreRequested, this, &WorkbenchController::restore);
    connect(historyView_, &HistoryView::editRequested, this, &WorkbenchController::editEntry);
    connect(historyView_, &QWidget::customContextMenuRequested, this, &WorkbenchController::contextMenu);

    auto* undo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), window);
    connect(undo, &QShortcut::activated, this, &WorkbenchController::undo);
    auto* redo = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), window);
    connect(redo, &QShortcut::activated, this, &WorkbenchController::redo);
    auto* pin = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), window);
    connect(pin, &QShortcut::activated, this, &WorkbenchController::togglePinShown);

    connect(dialog, &run::RunDialog::runStarted, this, &WorkbenchController::runStarted);
}

WorkbenchController::~WorkbenchController() = default;

std::shared_ptr<const EntrySeries> WorkbenchController::seriesOf(std::uint64_t id) const
{
    const auto kept = kept_.find(id);
    return kept != kept_.end() ? kept->second.series : nullptr;
}

std::size_t WorkbenchController::bytes() const
{
    std::size_t n = sizeof history_;
    for (const tuning::Entry& e : history_.entries())
        n += sizeof e + e.label.capacity() + e.name.capacity() + e.note.capacity();
    for (const auto& [id, kept] : kept_)
        n += sizeof kept + 4 * sizeof(void*) + (kept.series ? kept.series->bytes() : 0); // map node
    return n;
}

void WorkbenchController::resultShown(const Analysed& result)
{
    current_ = result;
    // An analysis of the figures in the fields is a try; one of a selected entry is not,
    // and a run's figures were taken when it started.
    if (dialog_ && !dialog_->runFigures()) {
        const ship::Figures fields = dialog_->figures();
        if (motion::sameBits(fields.motion(), current_->figures))
            record(fields, true);
    }
    attach(*current_);
}

void WorkbenchController::refreshShown()
{
    refresh();
}

void WorkbenchController::runStarted()
{
    record(dialogFigures(), false);
    if (current_)
        attach(*current_);
    refresh();
}

void WorkbenchController::record(const ship::Figures& figures, bool mayAmend)
{
    const auto& entries = history_.entries();
    const bool first = entries.empty();
    const std::optional<std::uint64_t> newest = first ? std::nullopt : std::optional(entries.front().id);
    const std::string label = first ? std::string() : entries.front().label;
    const std::size_t index = history_.record(figures, clock_(), mayAmend);
    shownId_ = entries[index].id;
    if (!first && (entries.front().id != newest || entries.front().label != label))
        unsaved_ = true;
    if (entries.front().id != newest)
        requirements_->figuresRecorded();
}

void WorkbenchController::attach(const Analysed& result)
{
    if (!result.series)
        return;
    const auto& entries = history_.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!motion::sameBits(entries[i].figures.motion(), result.figures))
            continue;
        Kept& kept = kept_[entries[i].id];
        if (kept.series && motion::sameBits(kept.of, result.figures) && entries[i].summary)
            continue;
        kept = Kept{result.figures, result.series};
        history_.setSummary(i, result.summary);
    }
}

void WorkbenchController::plotsReplotted()
{
    overlay_->widenAxes();
}

std::vector<PinnedSeries> WorkbenchController::pinnedSeries() const
{
    std::vector<PinnedSeries> pins;
    for (std::size_t index : history_.pins()) {
        const tuning::Entry& e = history_.entries()[index];
        const auto slot = slots_.find(e.id);
        pins.push_back({slot != slots_.end() ? slot->second : 0, QString::fromStdString(legendName(e)), seriesOf(e.id)});
    }
    return pins;
}

void WorkbenchController::refresh()
{
    const auto& entries = history_.entries();
    // Series and pinSlots of entries that have gone or been unpinned go too.
    std::map<std::uint64_t, Kept> kept;
    std::map<std::uint64_t, int> pinSlots;
    for (const tuning::Entry& e : entries) {
        if (auto k = kept_.find(e.id); k != kept_.end())
            kept.insert(*k);
        if (auto s = slots_.find(e.id); s != slots_.end() && e.pinned)
            pinSlots.insert(*s);
    }
    kept_ = std::move(kept);
    slots_ = std::move(pinSlots);
    for (std::size_t index : history_.pins()) {
        const std::uint64_t id = entries[index].id;
        if (slots_.contains(id))
            continue;
        int free = 0;
        while (std::any_of(slots_.begin(), slots_.end(), [free](const auto& s) { return s.second == free; }))
            ++free;
        slots_[id] = free;
    }
    if (shownId_ && !history_.indexOf(*shownId_))
        shownId_.reset();

    // The pins' series are drawn again only when a pin, its name or its series changed:
    // adding chart series costs more than a keystroke should.
    std::vector<PinnedSeries> pins = pinnedSeries();
    std::vector<std::pair<std::uint64_t, const EntrySeries*>> drawn;
    std::vector<std::string> names;
    for (std::size_t index : history_.pins()) {
        drawn.emplace_back(entries[index].id, seriesOf(entries[index].id).get());
        names.push_back(legendName(entries[index]));
    }
    if (drawn != drawnPins_ || names != drawnNames_) {
        drawnPins_ = std::move(drawn);
        drawnNames_ = std::move(names);
        emit pinsRedrawing();
        overlay_->setPins(pins);
        pathPlot_->setPins(pins);
    }
    if (current_)
        pathPlot_->setCurrent(current_->series, current_->figures.baseOrbit);

    std::vector<tuning::Subject> subjects;
    const std::optional<std::size_t> cursor = history_.cursor();
    if (cursor)
        subjects.push_back({"Current", entries[*cursor].figures, entries[*cursor].summary});
    else
        subjects.push_back({"Current", dialogFigures(), std::nullopt});
    std::optional<std::size_t> baseline;
    for (std::size_t index : history_.pins()) {
        if (history_.baseline() == index)
            baseline = subjects.size();
        subjects.push_back({legendName(entries[index]), entries[index].figures, entries[index].summary});
    }
    comparisonView_->setSubjects(subjects, baseline);
    subjects_ = std::move(subjects);
    showVerdicts(); // shows the history too
    emit changed();
}

bool WorkbenchController::undo()
{
    return requirements_->undo([this] { return showCursor(history_.undo()); });
}

bool WorkbenchController::redo()
{
    return requirements_->redo([this] { return showCursor(history_.redo()); });
}

bool WorkbenchController::showCursor(const std::optional<ship::Figures>& figures)
{
    if (!figures)
        return false;
    shownId_ = history_.entries()[*history_.cursor()].id;
    setDialogFigures(*figures);
    refresh();
    return true;
}

void WorkbenchController::restore(std::size_t index)
{
    const auto figures = history_.restore(index);
    if (!figures)
        return;
    shownId_ = history_.entries()[index].id;
    setDialogFigures(*figures);
    refresh();
}

void WorkbenchController::select(std::size_t index)
{
    if (index >= history_.entries().size())
        return;
    shownId_ = history_.entries()[index].id;
    showFigures_(history_.entries()[index].figures.motion());
    emit changed();
}

bool WorkbenchController::togglePinShown()
{
    if (!shownId_)
        return false;
    const auto index = history_.indexOf(*shownId_);
    if (!index)
        return false;
    if (history_.entries()[*index].pinned) {
        unpin(*index);
        return true;
    }
    return pin(*index);
}

bool WorkbenchController::pin(std::size_t index)
{
    unsaved_ = true;
    const bool pinned = history_.pin(index);
    refresh();
    return pinned;
}

void WorkbenchController::unpin(std::size_t index)
{
    unsaved_ = true;
    history_.unpin(index);
    refresh();
}

void WorkbenchController::makeBaseline(std::size_t index)
{
    unsaved_ = true;
    history_.makeBaseline(index);
    refresh();
}

void WorkbenchController::setNameAndNote(std::size_t index, std::string name, std::string note)
{
    unsaved_ = true;
    history_.setName(index, std::move(name));
    history_.setNote(index, std::move(note));
    refresh();
}

void WorkbenchController::editEntry(std::size_t index)
{
    if (index >= history_.entries().size())
        return;
    const std::uint64_t id = history_.entries()[index].id;
    std::string name = history_.entries()[index].name;
    std::string note = history_.entries()[index].note;
    if (!askNameAndNote(window_, QString::fromStdString(history_.entries()[index].label), name, note))
        return;
    if (const auto now = history_.indexOf(id)) // entries may have come meanwhile
        setNameAndNote(*now, std::move(name), std::move(note));
}

void WorkbenchController::contextMenu(const QPoint& at)
{
    const int row = historyView_->indexAt(at).row();
    if (row < 0)
        return;
    const auto index = static_cast<std::size_t>(row);
    const std::uint64_t id = history_.entries()[index].id;
    const bool pinned = history_.entries()[index].pinned;
    // The entry is found again by id: the history may change while the menu is open.
    const auto act = [this, id](auto f) {
        return [this, id, f] {
            if (const auto now = history_.indexOf(id))
                (this->*f)(*now);
        };
    };
    QMenu menu;
    menu.addAction(QStringLiteral("Restore figures"), this, act(&WorkbenchController::restore));
    if (pinned) {
        menu.addAction(QStringLiteral("Unpin"), this, act(&WorkbenchController::unpin));
        menu.addAction(QStringLiteral("Make baseline"), this, act(&WorkbenchController::makeBaseline))
            ->setEnabled(history_.baseline() != index);
    } else {
        menu.addAction(QStringLiteral("Pin"), this, [this, id] {
            if (const auto now = history_.indexOf(id))
                pin(*now);
        });
    }
    menu.addAction(QStringLiteral("Name and note..."), this, act(&WorkbenchController::editEntry));
    menu.exec(historyView_->viewport()->mapToGlobal(at));
}

ship::Session WorkbenchController::session() const
{
    ship::Session session = history_.toSession(dialogFigures());
    session.name = shipName_->name();
    session.requirements = requirements_->shown(); // as the panel shows them, in force or not
    return session;
}

std::string WorkbenchController::shipName() const
{
    return shipName_->name();
}

QLineEdit* WorkbenchController::shipNameEdit() const
{
    return shipName_->edit();
}

void WorkbenchController::setShipName(const std::string& name)
{
    if (shipName_->setName(name))
        emit changed();
}

void WorkbenchController::loadSession(const ship::Session& session, bool saved)
{
    history_.load(session);
    setShipName(session.name);
    requirements_->reset(session.requirements);
    unsaved_ = !saved && !session.history.empty();
    kept_.clear();
    slots_.clear();
    tried_.clear();
    drawnPins_.clear();
    drawnNames_.clear();
    shownId_.reset();
    if (const auto cursor = history_.cursor())
        shownId_ = history_.entries()[*cursor].id;
    // The window's result shown holds the figures of no loaded entry until it attaches.
    if (current_)
        attach(*current_);
    refresh();
    recomputeNext();
}

void WorkbenchController::recomputeNext()
{
    if (recompute_.busy())
        return;
    const auto& entries = history_.entries();
    std::optional<std::size_t> next;
    for (std::size_t index : history_.pins())
        if (!seriesOf(entries[index].id) && !tried_.contains(entries[index].id)) {
            next = index;
            break;
        }
    for (std::size_t i = 0; !next && i < entries.size(); ++i)
        if (!entries[i].summary && !tried_.contains(entries[i].id))
            next = i;
    if (!next)
        return;
    tried_.insert(entries[*next].id);
    recompute_.start([figures = entries[*next].figures.motion(), compute = compute_](const std::atomic<bool>& cancel) {
        return compute(figures, &cancel);
    });
}

void WorkbenchController::recomputed(platform::JobRunner<Analysed>::Outcome outcome)
{
    if (outcome.result) {
        attach(*outcome.result);
        refresh();
    }
    recomputeNext();
}

bool WorkbenchController::saveSessionTo(const QString& path, QString& error)
{
    std::string why;
    const std::optional<std::string> text = ship::writeSession(session(), why);
    if (!text) {
        error = QString::fromStdString(why);
        return false;
    }
    error = platform::saveFile(path, QByteArray::fromStdString(*text));
    if (error.isEmpty())
        unsaved_ = false;
    return error.isEmpty();
}

bool WorkbenchController::saveSessionAs()
{
    const QString path =
        QFileDialog::getSaveFileName(window_, QStringLiteral("Save session as"), QStringLiteral("session.json"),
                                     QStringLiteral("Session files (*.json)"), nullptr, QFileDialog::DontUseNativeDialog);
    if (path.isEmpty())
        return false;
    QString error;
    if (saveSessionTo(path, error))
        return true;
    QMessageBox::warning(window_, QStringLiteral("Save session as"), QStringLiteral("Could not save %1: %2").arg(path, error));
    return false;
}

ship::Figures WorkbenchController::dialogFigures() const
{
    return dialog_ ? dialog_->figures() : ship::Figures{};
}

void WorkbenchController::setDialogFigures(const ship::Figures& figures)
{
    if (dialog_)
        dialog_->setFigures(figures);
}
