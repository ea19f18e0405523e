#pragma once

#include "analysis/grid.h"
#include "analysis/seek.h"
#include "platform/jobrunner.h"
#include "ship/shipfile.h"

#include <QPointer>
#include <QProgressDialog>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class MapCanvas;
class MapRequirements;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace run {
class RunDialog;
}

/// A number typed into one of the map's fields, read as the dialog reads its own.
double mapFieldNumber(const QLineEdit* edit);
/// Sets `figure` of `figures` to `value`.
void setShipFigure(ship::Figures& figures, analysis::Figure figure, double value);
/// A new list of the figures, by their titles in the table's order, with `current` chosen.
QComboBox* figureBox(analysis::Figure current);
/// Threads a map, a seek or a save computes on: one a core.
unsigned mapThreads();
/// Whether the figures off the two axes x and y (which may be the same) are equal (NaN
/// equals itself).
bool sameOffAxes(const motion::ShipFigures& a, const motion::ShipFigures& b, analysis::Figure x, analysis::Figure y);

/// The map: a settled figure (the colour) over two figures of the ship (the axes), the
/// others as the dialog's figures say. A click puts a cell's two figures into the dialog;
/// "Seek..." finds every value of a figure that meets a target.
///
/// The map is computed on all cores by a job of a `platform::JobRunner`: a 16 x 16 map first,
/// then, once that is shown, the full one. A change of a figure off the axes (once the
/// dialog's figures have settled, as the plots wait) cancels the job and starts again.
/// During a run the map follows the run's figures, as the analysis window does: fields
/// edited off the axes wait for Stop (a note says so) and are mapped once when it comes,
/// the dialog telling its figures again. The computing threads
/// ring a bell at every hundredth of the cells for the progress bar; nothing polls. A hidden
/// map computes nothing: hiding cancels, and showing starts again if the fields have changed.
/// User-interface thread only.
class MapView : public QWidget {
    Q_OBJECT

public:
    /// Most frames a cell's run computes ("until settled", at most this many).
    static constexpr std::uint64_t FrameCap = 20'000;
    /// Values per axis of the coarse first map.
    static constexpr std::size_t CoarseCount = 16;

    MapView(run::RunDialog* dialog, QWidget* parent = nullptr);
    ~MapView() override;

    /// Places the window beside `dialog` where it stands (platform::placeByStandingDialog),
    /// else by the analysis window's rules (platform::placeBeside): within the screen's
    /// available area, over the dialog's graph area at most, never over its fields; the
    /// dialog moves only where neither side of it leaves room for the map.
    void placeBeside(QWidget* dialog);
    /// Places the window beside `dialog` again where it stands over the dialog's fields (the
    /// dialog moved since, by the window's widening or its folding); else it stays where it is.
    void keepClearOf(QWidget* dialog);

    /// The map shown (coarse or full), or null before the first has come.
    std::shared_ptr<const analysis::Grid> shown() const;
    /// Whether a computation is going on, or a change off the axes waits for the dialog's
    /// figures to settle (not during a run, which waits for Stop).
    bool busy() const;
    /// Whether the note that fields edited off the axes wait for the run's Stop is up.
    bool waitingForStop() const;
    /// Computations started so far (for tests: a restart adds one).
    std::uint64_t starts() const { return starts_; }

    /// Sets the axes (their figures, ranges, scales and counts) and starts again.
    void setAxes(const analysis::Axis& across, const analysis::Axis& up);
    analysis::Axis acrossAxis() const;
    analysis::Axis upAxis() const;
    /// The summary column the colour shows.
    void setColour(analysis::Outcome outcome);
    /// The target whose contour is drawn, or none; in the summary's unit (an offset as a
    /// fraction), shown in the window's (an offset in percent).
    void setTarget(std::optional<double> target);

    /// Puts cell (i, j)'s two figures into the dialog, as a click does.
    void chooseCell(std::size_t i, std::size_t j);
    /// The text hover shows for cell (i, j).
    QString cellText(std::size_t i, std::size_t j) const;
    /// The cell under a point of the canvas, if any.
    std::optional<std::pair<std::size_t, std::size_t>> cellAt(QPoint canvasPoint) const;
    /// The canvas's widget and the rectangle of it that the cells fill.
    QWidget* canvasWidget() const;
    QRect plotRect() const;

    /// Saves the full map's summaries as `trevalo-trace --summary` prints them for the same
    /// values as lists (until settled), or the picture with its colour bar as PNG, through
    /// platform::saveFile on a thread of its own; saveFinished() tells the outcome. The CSV,
    /// whose cells that did not settle run on for up to a million frames each, shows its
    /// rows' progress in a dialog that does not block the window; its Cancel ends the save
    /// before anything is committed, leaving no file ("cancelled").
    void saveCsvTo(const QString& path);
    void savePngTo(const QString& path);
    /// Makes the CSV's text from the grid on the save's thread, returning "" once `cancel`
    /// is set and calling `rowDone` for each row made: analysis::gridSummaryCsv by default
    /// (tests: one that stops where they want).
    using CsvRows = std::function<std::string(const analysis::Grid& grid, const std::atomic<bool>* cancel,
                                              const analysis::CellFinished& rowDone)>;
    void setCsvRows(CsvRows rows);
    /// The CSV save's progress dialog while one goes on, else null.
    QProgressDialog* saveProgress() const { return saveProgress_; }
    /// The map as the window shows it.
    QImage picture() const;
    /// Size of the map PNG, in pixels, whatever the window's size.
    static constexpr QSize ImageSize{1400, 1000};
    /// The map PNG's picture: a caption with the ship's name and figures over the map drawn
    /// at ImageSize.
    QImage savedPicture() const;
    /// Where the ship's name for that caption comes from (the workbench's).
    void setShipName(std::function<std::string()> name) { shipName_ = std::move(name); }

    /// The ship's requirements on the map: the cells that fail them dimmed, the region
    /// where all hold outlined, and Nearest passing ship (see MapRequirements).
    MapRequirements* requirements() const { return requirements_; }

    /// Asks for a seek's figure, range, column and target, starts it and offers its answers.
    void seekDialog();
    /// Starts a seek off the user-interface thread; seekFinished() tells its answers.
    void startSeek(const analysis::SeekRequest& request);

signals:
    /// A map (coarse or full) is shown.
    void updated();
    void saveFinished(const QString& path, const QString& error);
    /// A seek ended: its answers, or why it has none (`error` non-empty when it failed).
    void seekFinished(const analysis::SeekResult& result, const QString& error);

protected:
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void figuresChanged();
    void runStarted(const motion::ShipFigures& figures);
    void runEnded();
    /// Shows or hides the note that the fields wait for Stop.
    void updateWaiting();
    /// The figures the map follows: the run's during a run, else the dialog's; none once it has gone.
    std::optional<motion::ShipFigures> followedFigures() const;
    /// Whether the followed figures off the axes differ from those of the map wanted now.
    bool offAxesChanged() const;
    void restart();
    void startGrid(const analysis::GridRequest& request, bool coarse);
    void gridDone(platform::JobRunner<analysis::Grid>::Outcome outcome);
    void showProgress();
    /// Says `text` in the status line, which a hover shows a cell's text in for a while.
    void note(const QString& text);
    void hover(int i, int j, QPoint globalPosition);
    void axisFigureChanged(bool across);
    /// Sets an axis's range around value v, as the map opens with.
    void setDefaultRange(bool across, double v);
    void stopComputing();
    void offerAnswers(const analysis::SeekRequest& request, const analysis::SeekResult& result);
    void saveDone(QString path, QString error);
    void showSaveProgress();
    analysis::GridRequest request() const;
    analysis::Axis axisOf(const QComboBox* figure, const QLineEdit* from, const QLineEdit* to, const QCheckBox* log) const;
    /// The target typed, in the summary's unit; none when empty or not finite.
    std::optional<double> targetValue() const;
    /// Says in the Target's label and tooltip which unit it is typed in.
    void showTargetUnit();
    /// Greys "Save map as CSV..." until the full map is shown (the coarse one is not the map asked for).
    void showCsvReady();
    /// The dialog's figures, or none once it has gone.
    std::optional<motion::ShipFigures> dialogFigures() const;

    QPointer<run::RunDialog> dialog_;
    MapCanvas* canvas_ = nullptr;
    QComboBox* acrossFigure_ = nullptr;
    QComboBox* upFigure_ = nullptr;
    QLineEdit* acrossFrom_ = nullptr;
    QLineEdit* acrossTo_ = nullptr;
    QLineEdit* upFrom_ = nullptr;
    QLineEdit* upTo_ = nullptr;
    QCheckBox* acrossLog_ = nullptr;
    QCheckBox* upLog_ = nullptr;
    QComboBox* size_ = nullptr;
    QComboBox* colour_ = nullptr;
    QLineEdit* target_ = nullptr;
    QLabel* targetLabel_ = nullptr;
    QPushButton* seek_ = nullptr;
    QPushButton* saveCsv_ = nullptr;
    QPushButton* savePng_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* waiting_ = nullptr;
    MapRequirements* requirements_ = nullptr;

    std::uint64_t starts_ = 0;
    std::function<std::string()> shipName_;
    motion::ShipFigures mapped_;                   // the figures of the computation wanted now
    std::optional<motion::ShipFigures> running_;   // the run's going on, read at its Start
    std::optional<analysis::GridRequest> full_;    // the full map, to start once the coarse one is shown
    std::optional<analysis::GridRequest> computing_; // the full map of the computation started last
    bool computingCoarse_ = false;
    bool shownCoarse_ = false;
    bool stale_ = false;                           // the fields changed off the axes while hidden
    std::optional<analysis::SeekRequest> seeking_; // the seek going on, for its answers
    QString savingPath_;                           // of the save going on
    CsvRows csvRows_;
    QPointer<QProgressDialog> saveProgress_;       // of the CSV save going on
    // The CSV save's rows made, counted by its threads (a new save gets a new counter), its
    // bell rung at each hundredth, queued to this thread.
    std::shared_ptr<std::atomic<std::uint64_t>> rowsDone_;
    std::uint64_t rows_ = 0;
    platform::JobBell saveBell_;
    QString note_;                                 // the status line's text when no cell is hovered

    // Progress: the computing threads count finished cells into the counter of the
    // computation going on (a new one gets a new counter, so a cancelled job's late cells
    // count nowhere) and ring the bell, queued to this thread, at each hundredth.
    std::shared_ptr<std::atomic<std::uint64_t>> cellsDone_;
    std::uint64_t cells_ = 0; // cells the computation going on has in all
    platform::JobBell progressBell_;

    // Last, so that they go first: each cancels its job and joins its thread before the
    // bell and the widgets go.
    platform::JobRunner<analysis::SeekResult> seeker_;
    platform::JobRunner<std::pair<QString, QString>> saver_;
    platform::JobRunner<analysis::Grid> computer_;
};
