#pragma once

#include "app/workbench/entryseries.h"
#include "app/workbench/pinoverlay.h"
#include "platform/jobrunner.h"
#include "tuning/comparison.h"
#include "tuning/history.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class ComparisonView;
class HistoryView;
class PathPlot;
class RequirementsPanel;
class ShipRequirements;
class QChart;
class QLineEdit;
class ShipNameBox;
class QWidget;

namespace run {
class RunDialog;
}

/// The tuning workbench in the analysis window: every analysis of the dialog's figures
/// becomes an entry of the history (amending the newest while one field is typed into),
/// a run's figures too; Ctrl+Z and Ctrl+Shift+Z put the previous and next entry's figures
/// into the dialog, Enter an entry's, F2 names it; Ctrl+P pins the entry shown, whose
/// kept series are then drawn in the plots and the path plot and compared in the table.
///
/// The ship's name (a ship file's `name`) is shown and edited above the history, and in
/// the window's title; it goes into sessions and, through the dialog, into ship files. It
/// is not an entry of the history: its edit box keeps its own undo (Ctrl+Z while typing
/// in it).
///
/// An entry keeps its figures and summary in the history and its thinned series here, by
/// id; both come with the window's results, computed on the window's job thread. Entries
/// loaded from a session get theirs on a job thread of the workbench's own, pinned
/// entries first. User-interface thread only.
class WorkbenchController : public QObject {
    Q_OBJECT

public:
    /// The time the history's amend rule goes by; tests give their own.
    using Clock = std::function<tuning::Time()>;
    /// An analysis of the figures; any thread; may end early once `cancel` is set.
    using Compute = std::function<Analysed(const motion::ShipFigures& figures, const std::atomic<bool>* cancel)>;

    /// For `window` beside `dialog`, whose figures it reads and writes: `compute` is the
    /// window's analysis, `showFigures` asks the window to analyse and show figures (a
    /// selected entry's), `distance` and `speed` are the window's plots.
    WorkbenchController(QWidget* window, run::RunDialog* dialog, Compute compute,
                        std::function<void(const motion::ShipFigures&)> showFigures, QChart* distance,
                        QChart* speed);
    ~WorkbenchController() override;

    /// The history list with the comparison table under it, for the window's left side.
    QWidget* panel() const { return panel_; }
    HistoryView* historyView() const { return historyView_; }
    ComparisonView* comparisonView() const { return comparisonView_; }
    PathPlot* pathPlot() const { return pathPlot_; }
    PinOverlay* overlay() const { return overlay_; }
    RequirementsPanel* requirementsPanel() const;
    /// The ship's requirements in force (a file's "requirements", as edited since).
    const ship::Requirements& requirements() const;
    /// What is wrong with the requirements the panel shows (a bound typed as 1e999), which
    /// keep them out of force; empty when the panel shows those in force.
    std::string requirementsNotInForce() const;
    /// Puts a file's requirements in force: nothing to undo, nothing left unsaved.
    void setRequirements(const ship::Requirements& requirements);
    /// Puts the requirements of a ship file opened over the workbench in force (none for a
    /// file without them): a step the window's Ctrl+Z takes back, so that requirements typed
    /// before are not lost to the file.
    void openRequirements(const ship::Requirements& requirements);
    /// The verdicts of the ships shown (ShipRequirements).
    ShipRequirements* shipRequirements() const { return requirements_; }

    const tuning::History& history() const { return history_; }
    void setClock(Clock clock) { clock_ = std::move(clock); }
    /// Replaces the analysis that computes a loaded entry's series again (the window's).
    void setCompute(Compute compute) { compute_ = std::move(compute); }
    /// Whether loaded entries are still waiting for their series.
    bool recomputing() const { return recompute_.busy(); }
    /// The kept series of the entry with this id, or null before its analysis has come.
    std::shared_ptr<const EntrySeries> seriesOf(std::uint64_t id) const;
    /// Bytes the history and the kept series hold, for the memory benchmark.
    std::size_t bytes() const;

    /// The window shows `result` (of the fields, a run or a selected entry): a try of the
    /// fields is recorded at once; the views show it at refreshShown().
    void resultShown(const Analysed& result);
    /// Shows the history, the table and the path plot as they are now.
    void refreshShown();
    /// The window's plots have been drawn again: widen them to the pins.
    void plotsReplotted();

    /// Puts the previous (next) entry's figures into the fields; false at the end.
    bool undo();
    bool redo();
    /// Puts the entry's figures into the fields.
    void restore(std::size_t index);
    /// Shows the entry's plots and figures.
    void select(std::size_t index);
    /// Pins the entry shown, or unpins it when it is pinned; false when six are pinned.
    bool togglePinShown();
    bool pin(std::size_t index);
    void unpin(std::size_t index);
    void makeBaseline(std::size_t index);
    void setNameAndNote(std::size_t index, std::string name, std::string note);
    /// The entry shown (selected, else the newest recorded), by id.
    std::optional<std::uint64_t> shownId() const { return shownId_; }

    /// Replaces the history with a session's: names, notes, pins and baseline, the entry
    /// with the session's current figures shown. Their series and summaries are computed
    /// again on the workbench's job thread (the model is deterministic). `saved` is false
    /// for a session kept from a program that ended, held in no file the user chose:
    /// opening another over it asks first, as for entries made here.
    void loadSession(const ship::Session& session, bool saved = true);

    /// The history, the ship's name and the dialog's figures, as a session file keeps them.
    ship::Session session() const;

    /// The ship's name, as typed above the history; may be empty.
    std::string shipName() const;
    /// Puts a name into the edit box and the title (a file opened): nothing left unsaved.
    void setShipName(const std::string& name);
    QLineEdit* shipNameEdit() const;
    /// Whether the history has changed since it was last saved or opened as a session
    /// (the figures the window first recorded alone do not count).
    bool unsaved() const { return unsaved_; }

    /// Writes the history and the dialog's figures as a session file (platform::saveFile);
    /// on failure returns false and says why in `error`. Every entry is kept, one with an
    /// infinite figure too.
    bool saveSessionTo(const QString& path, QString& error);
    /// Asks for a file name, saves, and shows a failure in a message box; true when saved.
    bool saveSessionAs();

signals:
    /// The history, its pins or the entry shown have changed.
    void changed();
    /// The pins' lines are about to be handed to every plot again.
    void pinsRedrawing();

private:
    /// Puts the figures the history's cursor moved to into the dialog and shows that entry;
    /// false when it did not move.
    bool showCursor(const std::optional<ship::Figures>& figures);
    void record(const ship::Figures& figures, bool mayAmend);
    void attach(const Analysed& result);
    void runStarted();
    void refresh();
    /// Shows the verdicts of the entries and the table's columns, asking for those missing.
    void showVerdicts();
    void editEntry(std::size_t index);
    void contextMenu(const QPoint& at);
    std::vector<PinnedSeries> pinnedSeries() const;
    /// Starts the analysis of the next loaded entry without series (pins first), if any.
    void recomputeNext();
    void recomputed(platform::JobRunner<Analysed>::Outcome outcome);
    /// The dialog's figures; the defaults once it has gone.
    ship::Figures dialogFigures() const;
    /// Puts figures into the dialog, if it is still there.
    void setDialogFigures(const ship::Figures& figures);

    /// An entry's kept series and the figures they were computed for.
    struct Kept {
        motion::ShipFigures of;
        std::shared_ptr<const EntrySeries> series;
    };

    QWidget* window_;
    QPointer<run::RunDialog> dialog_;
    std::function<void(const motion::ShipFigures&)> showFigures_;
    Clock clock_;
    Compute compute_;
    tuning::History history_;
    std::map<std::uint64_t, Kept> kept_;
    std::map<std::uint64_t, int> slots_; ///< pinned entry id to its colour and dash
    std::optional<std::uint64_t> shownId_;
    std::optional<Analysed> current_;
    std::vector<std::pair<std::uint64_t, const EntrySeries*>> drawnPins_;
    std::vector<std::string> drawnNames_;
    std::set<std::uint64_t> tried_; ///< loaded entries whose analysis has been asked for
    std::vector<tuning::Subject> subjects_; ///< the table's columns
    bool unsaved_ = false;

    QWidget* panel_ = nullptr;
    ShipNameBox* shipName_ = nullptr;
    HistoryView* historyView_ = nullptr;
    ComparisonView* comparisonView_ = nullptr;
    PathPlot* pathPlot_ = nullptr;
    PinOverlay* overlay_ = nullptr;
    ShipRequirements* requirements_ = nullptr;

    // Last, so that it goes first: it stops and joins its thread.
    platform::JobRunner<Analysed> recompute_;
};
