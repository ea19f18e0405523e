#pragma once

#include "platform/jobrunner.h"
#include "ship/requirements.h"
#include "tuning/feasibleregion.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class MapCanvas;
class QPushButton;
class QShortcut;

namespace run {
class RunDialog;
}

/// The ship's requirements on the map: which cells pass (each by its own summary, nothing
/// run again), shown by the canvas, and **Nearest passing ship**, which puts the figures
/// of the passing ship nearest the dialog's into its fields (tuning::nearestPassEveryFactor,
/// on a job thread of its own with the map's horizon). The cells are shaded by Delta alone;
/// the ship put into the fields passes with every Delta factor too, its runs made there.
/// User-interface thread only.
class MapRequirements : public QObject {
    Q_OBJECT

public:
    /// For the map drawn by `canvas`, beside `dialog`; `note` says a line in the map's status.
    MapRequirements(MapCanvas* canvas, run::RunDialog* dialog, std::function<void(const QString&)> note,
                    QObject* parent);
    ~MapRequirements() override;

    /// The "Nearest passing ship" button, for the map's row of buttons; "Cancel" while the
    /// search runs, when Escape in the map's window cancels it too.
    QPushButton* button() const { return button_; }

    /// The requirements the cells are judged by.
    void setRequirements(const ship::Requirements& requirements);
    const ship::Requirements& requirements() const { return requirements_; }
    /// The canvas shows a new grid: its cells are judged.
    void gridShown();

    /// Starts the search for the passing ship nearest the dialog's figures; nearestFound()
    /// tells the outcome, and the ship found goes into the fields.
    void nearestPassing();
    bool busy() const { return finder_.busy(); }
    /// Stops the search, if one runs, and says so: the map it searched is no longer the one
    /// shown (recomputed, or closed). Nothing it found reaches the fields.
    void cancelSearch(const QString& why);

signals:
    /// A search ended: the ship put into the fields, or none with why.
    void nearestFound(const std::optional<tuning::NearestPass>& found, const QString& why);

private:
    void found(platform::JobRunner<std::optional<tuning::NearestPass>>::Outcome outcome);
    void updateButton();

    MapCanvas* canvas_;
    QPointer<run::RunDialog> dialog_;
    std::function<void(const QString&)> note_;
    QPushButton* button_ = nullptr;
    QShortcut* escape_ = nullptr; ///< cancels the search, as the button does then
    ship::Requirements requirements_;
    std::optional<motion::ShipFigures> asked_; ///< the dialog's figures the search started from
    /// The map searched: its axes name the figures the ship found is put into.
    std::shared_ptr<const analysis::Grid> searched_;

    // Last, so that it goes first: it stops and joins its thread.
    platform::JobRunner<std::optional<tuning::NearestPass>> finder_;
};
