#pragma once

#include "app/analysis/analysisresult.h"
#include "app/analysis/windowwidening.h"
#include "platform/jobrunner.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class FiguresView;
class FrameRateCheck;
class MapView;
class FileActions;
class PlotsView;
class QAction;
class QLabel;
class QScrollArea;
class QSplitter;
class WorkbenchController;

namespace platform {
class PaintPacer;
}
namespace run {
class RunDialog;
}
namespace ship {
struct Session;
}

/// The "Orbit analysis" tool window: for the figures typed in the main dialog, plots of
/// distance and speed against model time and the figures the orbit settles into, with
/// exports. A run going on is shown instead, with a cursor at the frame drawn last.
///
/// The analysis runs on a thread of its own once the dialog's figures have settled (its
/// figuresChanged()); a newer request cancels the one running. Nothing is analysed while the window is hidden:
/// it catches up when shown. A failed analysis says why in the window. The window is a
/// child of the dialog and closes with it; of its settings it keeps only whether the
/// workbench's panel was left open. User-interface thread only.
class AnalysisWindow : public QWidget {
    Q_OBJECT

public:
    explicit AnalysisWindow(run::RunDialog* dialog);
    ~AnalysisWindow() override;

    using Result = AnalysisResult;
    /// An analysis of the figures; any thread; may end early once `cancel` is set.
    using Compute = std::function<Result(const motion::ShipFigures& figures, const std::atomic<bool>* cancel)>;

    /// Puts the window beside `dialog` within the screen's available room, moving the
    /// dialog too where that makes room for both; on a screen too small for both, the
    /// window ends before the dialog's controls (over its graph area only). The workbench's
    /// panel opens as it was left last time, else where the window can hold it open without
    /// covering the dialog's controls (platform::placeWithPanel).
    void placeBeside(QWidget* dialog);
    /// Whether the workbench's panel (history and comparison) is open, not folded away.
    bool workbenchOpen() const;
    /// Opens or folds away the workbench's panel within the window's width (its button and
    /// F9 widen the window for it too); `keep` keeps the state in the program's settings
    /// for the next start.
    void setWorkbenchOpen(bool open, bool keep);
    /// Replaces the analysis run for each request from now on (tests: one that waits or fails).
    void setCompute(Compute compute);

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
    /// Replaces the workbench's history with a session's (see WorkbenchController).
    void loadSession(const ship::Session& session, bool saved = true);
    /// The map (Ctrl+M), or null before it was first opened.
    MapView* map() const { return map_; }
    /// Opens the map, making it when first asked for.
    void openMap();
    /// Whether an analysis is running, or waiting for the dialog's figures to settle, or its
    /// result is still being shown (the history and the plots take it a turn each).
    bool busy() const;
    /// How many analyses have been started.
    std::uint64_t analysesStarted() const { return analysis_.started(); }
    /// Why the analysis of the figures asked for last failed, or empty.
    QString failure() const;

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

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static constexpr QSize DefaultSize{1640, 900};
    static constexpr int PanelWidth = 560; // room for the comparison table's first pins

    using Runner = platform::JobRunner<std::shared_ptr<const Result>>;

    void figuresChanged();
    void request(const motion::ShipFigures& figures);
    void resultReady(Runner::Outcome outcome);
    void showResult(std::shared_ptr<const Result> result);
    void runStarted(const motion::ShipFigures& figures);
    void runEnded();
    void frameDrawn(std::int32_t step);
    void applyCursor();
    void updateNote();
    void fitSplit();
    void keepWorkbenchOpen(bool open);
    /// F9, the Workbench button and the context menu: opens or folds the panel, widening
    /// the window for it and giving the width back (WindowWidening).
    void toggleWorkbench(bool open);
    /// The width the panel opens at where the window has room for it.
    int panelOpenWidth() const;
    /// The width the workbench's panel (with the splitter's handle) opens at when first
    /// opened: the comparison table's columns shown, within bounds.
    int panelWanted() const;
    /// Widens the open panel to the table's columns, unless the user has set its width.
    void fitPanel();

    QPointer<run::RunDialog> dialog_;
    QTimer cursorTimer_;
    std::optional<motion::ShipFigures> requested_; ///< of the analysis under way
    std::shared_ptr<const Result> shown_;
    std::optional<motion::ShipFigures> running_;
    std::optional<double> cursorTime_;
    std::optional<std::int32_t> cursorStep_;

    PlotsView* plots_ = nullptr;
    FiguresView* figures_ = nullptr;
    FrameRateCheck* frameRate_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* failure_ = nullptr;
    Compute compute_;
    FileActions* files_ = nullptr;
    WorkbenchController* workbench_ = nullptr;
    platform::PaintPacer* pacer_ = nullptr;
    MapView* map_ = nullptr;
    QSplitter* split_ = nullptr; ///< the workbench's history and comparison beside the plots
    QAction* workbenchAction_ = nullptr; ///< opens and folds the workbench's panel (F9)
    int panelWidth_ = 0;                 ///< the panel's width when last open, none yet
    WindowWidening widening_;            ///< the width F9 gave the window for the panel
    QScrollArea* scroll_ = nullptr; ///< all of the window's contents

    // Last, so that it goes first: it stops and joins its thread before the widgets go.
    Runner analysis_;
};
