#include "app/analysis/analysiswindow.h"

#include "app/analysis/figuresview.h"
#include "app/analysis/fileactions.h"
#include "app/analysis/frameratecheck.h"
#include "app/analysis/plotsview.h"
#include "app/analysis/windowwidening.h"
#include "app/map/maprequirements.h"
#include "app/map/mapview.h"
#include "app/workbench/chartlegend.h"
#include "app/workbench/comparisonview.h"
#include "app/workbench/pathplot.h"
#include "app/workbench/workbenchcontroller.h"
#include "platform/paintpacer.h"
#include "run/rundialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

constexpr int CursorMs = 33; // the run cursor moves at most this often, whatever Refresh is
constexpr int SideWidth = 360; // the figures and the path plot beside the plots
constexpr int PathHeight = 240;
constexpr int HandleWidth = 8;  // the splitter's handle, wide enough to be seen and caught

/// The window's analysis as the workbench keeps it, for a loaded entry's analysis.
WorkbenchController::Compute forWorkbench(AnalysisWindow::Compute compute)
{
    return [compute = std::move(compute)](const motion::ShipFigures& figures, const std::atomic<bool>* cancel) {
        const AnalysisResult r = compute(figures, cancel);
        return Analysed{r.figures, r.summary, r.series};
    };
}

} // namespace

AnalysisWindow::AnalysisWindow(run::RunDialog* dialog)
    : QWidget(dialog, Qt::Window)
    , dialog_(dialog)
    , compute_(computeAnalysis)
    , analysis_([this](Runner::Outcome outcome) { resultReady(std::move(outcome)); })
{
    setWindowTitle(QStringLiteral("Orbit analysis"));
    setAttribute(Qt::WA_DeleteOnClose, false); // closing hides; the dialog owns the window

    plots_ = new PlotsView;
    figures_ = new FiguresView;
    frameRate_ = new FrameRateCheck;
    // Its room is kept when it says nothing, so that showing it moves nothing (a relayout
    // would repaint both charts during a run).
    note_ = new QLabel;
    note_->setWordWrap(true);
    note_->setStyleSheet(QStringLiteral("color: #a05000"));
    note_->setMinimumHeight(note_->fontMetrics().lineSpacing() * 3);
    failure_ = new QLabel;
    failure_->setObjectName(QStringLiteral("failure"));
    failure_->setWordWrap(true);
    failure_->setStyleSheet(QStringLiteral("color: #c00000"));
    failure_->hide();

    files_ = new FileActions(this, plots_, [this] { return shown_; });
    connect(files_, &FileActions::finished, this, &AnalysisWindow::saveFinished);
    auto* saveData = new QPushButton(QStringLiteral("Save data as CSV..."));
    auto* saveSummary = new QPushButton(QStringLiteral("Save summary as CSV..."));
    auto* savePlots = new QPushButton(QStringLiteral("Save plots as PNG..."));
    connect(saveData, &QPushButton::clicked, files_, &FileActions::saveDataAs);
    connect(saveSummary, &QPushButton::clicked, files_, &FileActions::saveSummaryAs);
    connect(savePlots, &QPushButton::clicked, files_, &FileActions::savePlotsAs);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(saveData);
    buttons->addWidget(saveSummary);
    buttons->addWidget(savePlots);

    workbench_ = new WorkbenchController(this, dialog, forWorkbench(compute_), [this](const motion::ShipFigures& f) {
        if (!running_)
            request(f);
    }, plots_->distanceChart(), plots_->speedChart());
    connect(plots_, &PlotsView::replotted, workbench_, &WorkbenchController::plotsReplotted);
    // A result or the pins change all three plots at once: each is painted on an event-loop
    // turn of its own, so that no key waits for all of them.
    pacer_ = new platform::PaintPacer(this);
    pacer_->add(plots_->distanceView());
    pacer_->add(plots_->speedView());
    pacer_->add(workbench_->pathPlot());
    connect(workbench_, &WorkbenchController::pinsRedrawing, pacer_, [this] { pacer_->hold(); });
    files_->setShipName([this] { return workbench_->shipName(); });
    files_->setPathChart(workbench_->pathPlot()->chart());
    plots_->setWiden([overlay = workbench_->overlay()](const QChart* chart, AxisRange& time, AxisRange& values) {
        overlay->widen(chart, time, values);
    });
    auto* saveSession = new QPushButton(QStringLiteral("Save session as..."));
    connect(saveSession, &QPushButton::clicked, workbench_, &WorkbenchController::saveSessionAs);
    saveSession->setToolTip(QStringLiteral("Ctrl+Shift+S"));
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this), &QShortcut::activated, workbench_,
            &WorkbenchController::saveSessionAs);
    buttons->addWidget(saveSession);
    auto* map = new QPushButton(QStringLiteral("Map..."));
    map->setToolTip(QStringLiteral("Ctrl+M"));
    connect(map, &QPushButton::clicked, this, &AnalysisWindow::openMap);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_M), this), &QShortcut::activated, this,
            &AnalysisWindow::openMap);
    buttons->addWidget(map);
    buttons->addStretch();

    // The workbench's panel may be folded away at the window's left edge (as it starts on a
    // small screen): F9 folds it and brings it back, as do the first button of the row
    // below the plots and the window's context menu (both show F9), and the splitter's
    // handle is wide enough to be seen and says so. The last state is kept for the next
    // start.
    workbenchAction_ = new QAction(QStringLiteral("Workbench"), this);
    workbenchAction_->setIconText(QStringLiteral("Workbench (F9)"));
    workbenchAction_->setObjectName(QStringLiteral("workbenchToggle"));
    workbenchAction_->setCheckable(true);
    workbenchAction_->setChecked(true);
    workbenchAction_->setShortcut(QKeySequence(Qt::Key_F9));
    workbenchAction_->setShortcutContext(Qt::WindowShortcut);
    workbenchAction_->setToolTip(QStringLiteral("Shows or folds away the workbench: the history of tries and the "
                                                "comparison table (F9)"));
    addAction(workbenchAction_);
    connect(workbenchAction_, &QAction::triggered, this, &AnalysisWindow::toggleWorkbench);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* workbenchButton = new QToolButton;
    workbenchButton->setDefaultAction(workbenchAction_);
    workbenchButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    buttons->insertWidget(0, workbenchButton);
    // One width for the column: its path plot needs it for whole tick labels.
    auto* sideBox = new QWidget;
    sideBox->setFixedWidth(SideWidth);
    auto* side = new QVBoxLayout(sideBox);
    side->setContentsMargins(0, 0, 0, 0);
    side->addWidget(figures_);
    side->addWidget(frameRate_);
    side->addWidget(note_);
    side->addWidget(failure_);
    // Lower, its tick labels are cut: the window scrolls instead.
    workbench_->pathPlot()->setMinimumHeight(PathHeight);
    side->addWidget(workbench_->pathPlot(), 1);
    auto* pathLegend = new ChartLegend(workbench_->pathPlot()->chart()); // wraps where the plot's own cuts
    side->addWidget(pathLegend);
    // The pins drawn (or renamed) in the three plots, named in their legends.
    for (ChartLegend* legend : {plots_->distanceLegend(), plots_->speedLegend(), pathLegend})
        connect(workbench_, &WorkbenchController::changed, legend, &ChartLegend::refresh);
    auto* body = new QHBoxLayout;
    split_ = new QSplitter(Qt::Horizontal);
    split_->addWidget(workbench_->panel());
    split_->addWidget(plots_);
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 2);
    split_->setSizes({PanelWidth, 900});
    split_->setHandleWidth(HandleWidth);
    split_->handle(1)->setToolTip(QStringLiteral("Drag to open or fold away the workbench (or press F9)"));
    connect(workbench_, &WorkbenchController::changed, this, &AnalysisWindow::fitPanel);
    connect(split_, &QSplitter::splitterMoved, this, [this] {
        fitSplit();
        if (split_->sizes().value(0) > 0)
            panelWidth_ = split_->sizes().value(0); // the user's own width from now on
        const bool open = split_->sizes().value(0) > 0;
        if (open != workbenchAction_->isChecked()) { // dragged open or shut
            workbenchAction_->setChecked(open);
            keepWorkbenchOpen(open);
        }
    });
    fitSplit();
    body->addWidget(split_, 1);
    body->addWidget(sideBox);
    // Narrower or lower than its contents need, the window scrolls: no label, header or
    // legend is ever cut to fit.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);
    resize(DefaultSize);

    cursorTimer_.setInterval(CursorMs);
    connect(&cursorTimer_, &QTimer::timeout, this, &AnalysisWindow::applyCursor);

    connect(dialog, &run::RunDialog::figuresChanged, this, &AnalysisWindow::figuresChanged);
    connect(dialog, &run::RunDialog::fieldsDifferFromRunChanged, this, &AnalysisWindow::updateNote);
    connect(dialog, &run::RunDialog::runStarted, this, &AnalysisWindow::runStarted);
    connect(dialog, &run::RunDialog::runEnded, this, &AnalysisWindow::runEnded);
    connect(dialog, &run::RunDialog::frameDrawn, this, &AnalysisWindow::frameDrawn);

    if (const auto run = dialog->runFigures())
        runStarted(*run); // opened during a run: show that run; analysed once shown
}

AnalysisWindow::~AnalysisWindow() = default; // the threads stop and join with their owners

void AnalysisWindow::setCompute(Compute compute)
{
    workbench_->setCompute(forWorkbench(compute));
    compute_ = std::move(compute);
}

QString AnalysisWindow::figureText(const QString& name) const
{
    const QString text = figures_->figureText(name);
    return text.isEmpty() ? frameRate_->figureText(name) : text;
}

bool AnalysisWindow::busy() const
{
    // A settling edit is waited for only where it will be analysed (see figuresChanged).
    return analysis_.busy() || (dialog_ && dialog_->figuresSettling() && !running_ && isVisible()) || pacer_->holding();
}

bool AnalysisWindow::fieldsDifferNoteShown() const
{
    return !note_->text().isEmpty();
}

QString AnalysisWindow::failure() const
{
    return failure_->text();
}

void AnalysisWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, &AnalysisWindow::fitPanel); // once laid out at its size
    // Catch up with what changed while hidden.
    if (running_)
        request(*running_);
    else if (dialog_)
        request(dialog_->figures().motion());
}

void AnalysisWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    analysis_.cancel();
    requested_.reset();
}

void AnalysisWindow::loadSession(const ship::Session& session, bool saved)
{
    workbench_->loadSession(session, saved);
}

void AnalysisWindow::saveDataTo(const QString& path)
{
    files_->saveDataTo(path);
}

void AnalysisWindow::saveSummaryTo(const QString& path)
{
    files_->saveSummaryTo(path);
}

void AnalysisWindow::savePlotsTo(const QString& path)
{
    files_->savePlotsTo(path);
}

void AnalysisWindow::openMap()
{
    if (!map_) {
        map_ = new MapView(dialog_, this);
        if (dialog_)
            map_->placeBeside(dialog_);
        map_->setShipName([this] { return workbench_->shipName(); });
        // The map judges its cells by the workbench's requirements, as they are edited.
        map_->requirements()->setRequirements(workbench_->requirements());
        connect(workbench_, &WorkbenchController::changed, map_, [this] {
            map_->requirements()->setRequirements(workbench_->requirements());
        });
    } else if (dialog_ && !map_->isVisible()) {
        map_->keepClearOf(dialog_); // the dialog may have moved while the map was closed
    }
    map_->show();
    map_->raise();
}

void AnalysisWindow::figuresChanged()
{
    // During a run its figures are shown; the fields wait for Stop (the note says so).
    if (dialog_ && !running_)
        request(dialog_->figures().motion());
}

void AnalysisWindow::request(const motion::ShipFigures& figures)
{
    if (!isVisible())
        return; // see showEvent
    if (analysis_.busy() && requested_ && motion::sameBits(*requested_, figures))
        return; // under way
    if (shown_ && motion::sameBits(shown_->figures, figures) && failure_->text().isEmpty()) {
        analysis_.cancel(); // back to what is shown
        requested_.reset();
        return;
    }
    requested_ = figures;
    analysis_.start([figures, compute = compute_](const std::atomic<bool>& cancel) {
        return std::make_shared<const Result>(compute(figures, &cancel));
    });
}

void AnalysisWindow::resultReady(Runner::Outcome outcome)
{
    requested_.reset();
    failure_->setText(outcome.error.isEmpty() ? QString() : QStringLiteral("These figures could not be analysed: %1.").arg(outcome.error));
    failure_->setVisible(!outcome.error.isEmpty());
    if (outcome.result)
        showResult(std::move(*outcome.result));
}

void AnalysisWindow::showResult(std::shared_ptr<const Result> result)
{
    shown_ = std::move(result);
    // The plots are held from here and painted a turn each; the history, the table and the
    // path plot show the result on a turn of their own before them: a key pressed meanwhile
    // waits for a part of the work, not for all of it.
    pacer_->hold([this] {
        workbench_->refreshShown();
        emit updated();
    });
    figures_->showSummary(shown_->summary);
    frameRate_->showResult(*shown_);
    plots_->showResult(shown_);
    // The try is recorded at once: the history is whole for whatever the next event does (an
    // undo, a click in the list, the dialog's end).
    workbench_->resultShown(Analysed{shown_->figures, shown_->summary, shown_->series});
    applyCursor();
}

void AnalysisWindow::runStarted(const motion::ShipFigures& figures)
{
    running_ = figures;
    cursorStep_.reset();
    cursorTime_.reset();
    request(figures);
    cursorTimer_.start();
    updateNote();
}

void AnalysisWindow::runEnded()
{
    running_.reset();
    cursorTimer_.stop();
    cursorStep_.reset();
    cursorTime_.reset();
    applyCursor();
    updateNote(); // the dialog tells its figures again once it has settled
}

void AnalysisWindow::frameDrawn(std::int32_t step)
{
    cursorStep_ = step; // applied by the cursor timer, so a fast Refresh costs no replots
}

void AnalysisWindow::applyCursor()
{
    const bool show = running_ && cursorStep_ && shown_ && motion::sameBits(shown_->figures, *running_);
    cursorTime_.reset();
    if (show)
        cursorTime_ = static_cast<double>(*cursorStep_) * running_->delta / motion::FramesPerTick;
    plots_->setCursorTime(cursorTime_);
}

void AnalysisWindow::updateNote()
{
    const bool differ = running_ && dialog_ && dialog_->fieldsDifferFromRun();
    note_->setText(differ ? QStringLiteral("The fields differ from the running figures; they are analysed after Stop.")
                          : QString());
}
