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
#include "platform/placement.h"
#include "platform/settings.h"
#include "run/rundialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

constexpr int CursorMs = 33; // the run cursor moves at most this often, whatever Refresh is
constexpr QSize DefaultSize(1640, 900);
// Narrower than this beside the dialog, the window shares the screen with it instead.
constexpr QSize NarrowestBeside(800, 480);
constexpr int SideWidth = 360; // the figures and the path plot beside the plots
constexpr int PathHeight = 240;
constexpr int PanelWidth = 560; // room for the comparison table's first pins
constexpr int MostPanelWidth = 760; // wider tables scroll within the panel
constexpr int HandleWidth = 8;  // the splitter's handle, wide enough to be seen and caught
/// Where the workbench panel's last fold state is kept (QSettings).
constexpr const char* WorkbenchOpenKey = "analysis/workbenchOpen";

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

void AnalysisWindow::placeBeside(QWidget* dialog)
{
    const std::optional<platform::DialogFrame> d = platform::dialogFrame(*dialog);
    if (!d)
        return;
    const QRect& room = d->room;
    const QRect& beside = d->frame;
    const QSize& frame = d->margins;
    const int controlsLeft = d->controlsLeft;
    // The least the window needs with the workbench's panel folded away, and with it open
    // wide enough for the comparison table's first columns.
    QSize folded = scroll_->widget()->minimumSizeHint();
    if (workbenchOpen())
        folded.rwidth() -= workbench_->panel()->minimumSizeHint().width();
    const QSize open(folded.width() + panelWanted(), folded.height());
    // The panel starts open where the window can hold it without covering the dialog's
    // fields (beside the dialog, or over its graph area only), else folded away at the
    // window's left edge; the state the user left it in last time wins.
    const platform::PanelPlacement placed =
        platform::placeWithPanel(room, beside, controlsLeft, DefaultSize + frame, open.expandedTo(NarrowestBeside) + frame,
                                 folded.expandedTo(NarrowestBeside) + frame, BesideGap);
    platform::Placement p = placed.placement;
    const auto kept = platform::programSettings();
    const QVariant keptOpen = kept ? kept->value(QString::fromLatin1(WorkbenchOpenKey)) : QVariant();
    const bool startOpen = keptOpen.isValid() ? keptOpen.toBool() : placed.panelOpen;
    widening_.forget();
    // Left open where it would start folded, the panel comes back as F9 opens it: the window
    // widened for it where the screen has room (the dialog moved aside as F9 moves it), so
    // that it does not squeeze the plots and figures.
    int gained = 0;
    if (startOpen && !placed.panelOpen) {
        const int least = workbench_->panel()->minimumSizeHint().width();
        const platform::Placement wide = platform::widenBeside(room, QRect(p.dialog, beside.size()), controlsLeft,
                                                               p.window, panelOpenWidth(), least, BesideGap);
        gained = wide.window.width() - p.window.width();
        if (gained > 0)
            widening_.remember(p.window, p.dialog, wide.window.size() - frame, wide.dialog);
        p = wide;
    }
    dialog->move(p.dialog);
    resize(p.window.size() - frame);
    if (gained > 0) {
        // Sizes for the splitter's width once shown; it spreads any difference by their weights.
        const int panel = std::clamp(gained, workbench_->panel()->minimumSizeHint().width(), panelOpenWidth());
        split_->setSizes({panel, std::max(1, p.window.width() - frame.width() - panel)});
        fitSplit();
    }
    setWorkbenchOpen(startOpen, false);
    move(p.window.topLeft());
}

int AnalysisWindow::panelWanted() const
{
    // The comparison table whole (its row labels and every column) where it has columns
    // yet, else room for the current figures and the first pins.
    const int whole = workbench_->comparisonView()->wholeWidth();
    return std::clamp(whole, PanelWidth, MostPanelWidth) + split_->handleWidth();
}

bool AnalysisWindow::workbenchOpen() const
{
    return split_->sizes().value(0) > 0;
}

void AnalysisWindow::toggleWorkbench(bool open)
{
    // The panel opens beside the plots, not in their room: the window widens by the panel's
    // width where the screen has room, the panel taking what it gained (sizes given for the
    // splitter's new width, which a window manager may grant a moment later), and gives the
    // width back when the panel folds.
    const bool folding = !open && workbenchOpen();
    if (open && !workbenchOpen() && dialog_) {
        const int least = workbench_->panel()->minimumSizeHint().width();
        const int plots = split_->sizes().value(1);
        if (const int gained = widening_.widen(this, dialog_, panelOpenWidth(), least); gained > 0) {
            split_->setSizes({std::clamp(gained, least, panelOpenWidth()), plots});
            fitSplit();
        }
    }
    setWorkbenchOpen(open, true);
    if (folding)
        widening_.giveBack(this, dialog_);
    // Widening and folding may move the dialog, under the map where it is open.
    if (map_ && map_->isVisible() && dialog_)
        map_->keepClearOf(dialog_);
}

int AnalysisWindow::panelOpenWidth() const
{
    // The width it last had, else what shows the table's columns; never narrower than its
    // own least (the table's row labels and first column whole: its other columns scroll).
    const int wanted = panelWidth_ > 0 ? panelWidth_ : panelWanted() - split_->handleWidth();
    return std::max(workbench_->panel()->minimumSizeHint().width(), wanted);
}

void AnalysisWindow::setWorkbenchOpen(bool open, bool keep)
{
    const QList<int> sizes = split_->sizes();
    if (open != workbenchOpen()) {
        const int all = sizes.value(0) + sizes.value(1);
        if (!open && keep)
            panelWidth_ = sizes.value(0); // as the user left it
        // Open, it leaves the plots their least, the window scrolling instead where it is
        // narrower than both.
        const int least = workbench_->panel()->minimumSizeHint().width();
        const int panel =
            open ? std::max(least, std::min(panelOpenWidth(), all - plots_->minimumSizeHint().width())) : 0;
        split_->setSizes({panel, all - panel});
        fitSplit();
    }
    workbenchAction_->setChecked(open);
    if (keep)
        keepWorkbenchOpen(open);
}

void AnalysisWindow::fitPanel()
{
    // Until the user gives the panel a width of their own (dragging its handle), an open
    // panel widens to show the table's columns as pins come, as far as the plots' least
    // leaves room; it never narrows by itself.
    if (panelWidth_ > 0 || !workbenchOpen())
        return;
    const QList<int> sizes = split_->sizes();
    const int all = sizes.value(0) + sizes.value(1);
    const int panel = std::min(panelWanted() - split_->handleWidth(), all - plots_->minimumSizeHint().width());
    if (panel > sizes.value(0)) {
        split_->setSizes({panel, all - panel});
        fitSplit();
    }
}

void AnalysisWindow::keepWorkbenchOpen(bool open)
{
    if (const auto kept = platform::programSettings())
        kept->setValue(QString::fromLatin1(WorkbenchOpenKey), open);
}

void AnalysisWindow::fitSplit()
{
    // Open, the workbench's panel keeps its own minimum (the table's row labels whole) and
    // the window scrolls when narrower than both; folded away, only the plots need room.
    const bool open = split_->sizes().value(0) > 0;
    split_->setMinimumWidth(plots_->minimumSizeHint().width() + split_->handleWidth() +
                            (open ? workbench_->panel()->minimumSizeHint().width() : 0));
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
    // path plot take the result on a turn of their own before them, with the fields as they
    // are now: a key pressed meanwhile waits for a part of the work, not for all of it.
    std::optional<ship::Figures> fields;
    if (dialog_ && !dialog_->runFigures())
        fields = dialog_->figures();
    pacer_->hold([this, analysed = Analysed{shown_->figures, shown_->summary, shown_->series}, fields] {
        workbench_->resultShown(analysed, fields);
        emit updated();
    });
    figures_->showSummary(shown_->summary);
    frameRate_->showResult(*shown_);
    plots_->showResult(shown_);
    applyCursor();
}

void AnalysisWindow::finishPending()
{
    pacer_->finish();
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
