// The window's place beside the dialog and its workbench panel: opened, folded, widened
// for and kept.
#include "app/analysis/analysiswindow.h"

#include "app/analysis/plotsview.h"
#include "app/analysis/windowwidening.h"
#include "app/map/mapview.h"
#include "app/workbench/comparisonview.h"
#include "app/workbench/workbenchcontroller.h"
#include "platform/placement.h"
#include "platform/settings.h"
#include "run/rundialog.h"

#include <QAction>
#include <QScrollArea>
#include <QSplitter>

#include <algorithm>
#include <optional>

namespace {

// Narrower than this beside the dialog, the window shares the screen with it instead.
constexpr QSize NarrowestBeside(800, 480);
constexpr int MostPanelWidth = 760; // wider tables scroll within the panel
/// Where the workbench panel's last fold state is kept (QSettings).
constexpr const char* WorkbenchOpenKey = "analysis/workbenchOpen";

} // namespace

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
