// What the map follows: the dialog's figures, or its run's during a run (as the analysis
// window does), their edits, and whether it is shown at all.
#include "app/map/mapcanvas.h"
#include "app/map/maprequirements.h"
#include "app/map/mapview.h"
#include "run/rundialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

bool MapView::busy() const
{
    return computer_.busy() || (isVisible() && dialog_ && !running_ && dialog_->figuresSettling() && offAxesChanged());
}

bool MapView::waitingForStop() const
{
    return !waiting_->isHidden();
}

std::optional<motion::ShipFigures> MapView::followedFigures() const
{
    if (!dialog_)
        return std::nullopt;
    return running_ ? running_ : dialogFigures();
}

std::optional<motion::ShipFigures> MapView::dialogFigures() const
{
    if (!dialog_)
        return std::nullopt;
    return dialog_->figures().motion();
}

bool MapView::offAxesChanged() const
{
    const auto now = followedFigures();
    return now && !sameOffAxes(*now, mapped_, acrossAxis().figure, upAxis().figure);
}

void MapView::figuresChanged()
{
    const auto now = dialogFigures();
    if (!now)
        return;
    canvas_->setCross(now);
    updateWaiting();
    if (!offAxesChanged())
        return;
    if (isVisible())
        restart();
    else
        stale_ = true;
}

void MapView::runStarted(const motion::ShipFigures& figures)
{
    running_ = figures;
    figuresChanged(); // the run's figures may differ from those mapped (an edit still settling)
}

void MapView::runEnded()
{
    // The dialog tells its figures again once they have settled, and the map follows them then.
    running_.reset();
    updateWaiting();
}

void MapView::updateWaiting()
{
    const auto fields = dialogFigures();
    waiting_->setVisible(running_ && fields &&
                         !sameOffAxes(*fields, *running_, acrossAxis().figure, upAxis().figure));
}

void MapView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Nobody sees it: the cores are better left to the rest.
    if (computer_.busy()) {
        stopComputing();
        progress_->reset();
        stale_ = true;
    }
    requirements_->cancelSearch(QStringLiteral("Nearest passing ship cancelled: the map was closed"));
    if (seeking_) { // its answers would be for nobody
        seeker_.cancel();
        seeking_.reset();
        seek_->setEnabled(true);
        note({});
    }
}

void MapView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A change off the axes may still be settling in the dialog: shown, it need not wait.
    if (std::exchange(stale_, false) || offAxesChanged())
        restart();
}
