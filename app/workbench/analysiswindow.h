#pragma once

#include "app/workbench/analysisresult.h"
#include "app/workbench/background.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class FiguresView;
class FrameRateCheck;
class MapView;
class FileActions;
class PlotsView;
class QLabel;
class WorkbenchController;

namespace run {
class RunDialog;
}

/// The "Orbit analysis" tool window: for the figures typed in the main dialog, plots of
/// distance and speed against model time and the figures the orbit settles into, with
/// exports. A run going on is shown instead, with a cursor at the frame drawn last.
///
/// The analysis runs on a thread of its own, 150 ms after the last change of a field; a
/// newer request supersedes one that has not started, and a result that is no longer
/// wanted is dropped. The window is a child of the dialog and closes with it; it keeps no
/// settings. User-interface thread only.
class AnalysisWindow : public QWidget {
    Q_OBJECT

public:
    explicit AnalysisWindow(run::RunDialog* dialog);
    ~AnalysisWindow() override;

    using Result = AnalysisResult;

    /// The result shown, or null before the first one has come.
    const Result* shown() const { return shown_.get(); }
    /// The text of a figure's value label (its object name, the frame-rate check's too), for
    /// tests and screenshots.
    QString figureText(const QString& name) const;
    /// Whether the note that the fields differ from the running figures is up.
    bool fieldsDifferNoteShown() const;
    /// The model time of the run cursor, or none when no run is going.
    std::optional<double> cursorTime() const { return cursorTime_; }
    /// The tuning workbench: history, pins, comparison and path plot.
    WorkbenchController* workbench() const { return workbench_; }
    /// The map (Ctrl+M), or null before it was first opened.
    MapView* map() const { return map_; }
    /// Opens the map, making it when first asked for.
    void openMap();
    /// Whether an analysis is waiting or running.
    bool busy() const { return analysis_.busy() || debounce_.isActive(); }

    /// Saves the frames plotted as `trevalo-trace` prints them, the summary as
    /// `trevalo-trace --summary` prints it, or the window's plots as PNG, on a thread of
    /// its own; saveFinished() tells the outcome, and a failure is also shown in a message
    /// box. Nothing partial is left.
    void saveDataTo(const QString& path);
    void saveSummaryTo(const QString& path);
    void savePlotsTo(const QString& path);

signals:
    /// A new result is shown.
    void updated();
    /// A save has ended; `error` is empty when it worked.
    void saveFinished(const QString& path, const QString& error);

private:
    void fieldsChanged();
    void request(const motion::ShipFigures& figures);
    void resultReady(std::shared_ptr<const Result> result);
    void showResult(std::shared_ptr<const Result> result);
    void runStarted(const motion::ShipFigures& figures);
    void runEnded();
    void frameDrawn(std::int32_t step);
    void applyCursor();
    void updateNote();

    QPointer<run::RunDialog> dialog_;
    QTimer debounce_;
    QTimer cursorTimer_;
    std::optional<motion::ShipFigures> pending_;
    std::shared_ptr<const Result> shown_;
    std::optional<motion::ShipFigures> running_;
    std::optional<double> cursorTime_;
    std::optional<std::int32_t> cursorStep_;

    PlotsView* plots_ = nullptr;
    FiguresView* figures_ = nullptr;
    FrameRateCheck* frameRate_ = nullptr;
    QLabel* note_ = nullptr;
    FileActions* files_ = nullptr;
    WorkbenchController* workbench_ = nullptr;
    MapView* map_ = nullptr;

    // Last, so that it goes first: it stops and joins its thread before the widgets go.
    Background<std::shared_ptr<const Result>> analysis_;
};
