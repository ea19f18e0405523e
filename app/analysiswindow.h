#pragma once

#include "analysis/orbit.h"
#include "app/background.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QLineSeries;
class QChartView;
class QValueAxis;

namespace run {
class RunDialog;
}

/// The "Orbit analysis" tool window: for the figures typed in the main dialog, plots of
/// distance and speed against model time and the figures the orbit settles into, with
/// exports. A run going on is shown instead, with a cursor at the frame drawn last.
///
/// The analysis runs on a pool thread, 150 ms after the last change of a field; a newer
/// request supersedes one that has not started, and a result that is no longer wanted
/// is dropped. The window is a child of the dialog and closes with it; it keeps no
/// settings. User-interface thread only.
class AnalysisWindow : public QWidget {
    Q_OBJECT

public:
    explicit AnalysisWindow(run::RunDialog* dialog);
    ~AnalysisWindow() override;

    /// What one analysis gives: the summary (as `trevalo-trace --summary` prints it) and
    /// the plotted series, "until settled" plus two laps.
    struct Result {
        motion::ShipFigures figures;
        analysis::Summary summary;
        std::uint64_t frames = 0;   ///< frames plotted
        std::vector<double> distance; ///< per frame
        std::vector<double> speed;    ///< per frame
    };
    /// Computes a result; any thread. Ends early, with a partial result, once `cancel` is set.
    static Result compute(const motion::ShipFigures& figures, const std::atomic<bool>* cancel = nullptr);

    /// The result shown, or null before the first one has come.
    const Result* shown() const { return shown_.get(); }
    /// The text of a figure's value label (its object name), for tests and screenshots.
    QString figureText(const QString& name) const;
    /// Whether the note that the fields differ from the running figures is up.
    bool fieldsDifferNoteShown() const;
    /// The model time of the run cursor, or none when no run is going.
    std::optional<double> cursorTime() const { return cursorTime_; }
    /// Whether an analysis is waiting or running.
    bool busy() const { return analysis_.busy() || debounce_.isActive(); }

    /// Saves the frames plotted as `trevalo-trace` prints them, the summary as
    /// `trevalo-trace --summary` prints it, or the window's plots as PNG, on a pool thread;
    /// saveFinished() tells the outcome, and a failure is also shown in a message box.
    /// Nothing partial is left: the file is written aside, then renamed into place.
    void saveDataTo(const QString& path);
    void saveSummaryTo(const QString& path);
    void savePlotsTo(const QString& path);

signals:
    /// A new result is shown.
    void updated();
    /// A save has ended; `error` is empty when it worked.
    void saveFinished(const QString& path, const QString& error);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    /// A save: the path and the error (empty when it worked).
    using Saved = std::pair<QString, QString>;

    void fieldsChanged();
    void request(const motion::ShipFigures& figures);
    void resultReady(std::shared_ptr<const Result> result);
    void showResult(std::shared_ptr<const Result> result);
    void replot();
    void runStarted(const motion::ShipFigures& figures);
    void runEnded();
    void frameDrawn(std::int32_t step);
    void applyCursor();
    void updateNote();
    void saveBytes(const QString& path, std::function<QByteArray()> make);
    void saved(const Saved& outcome);
    QString askPath(const QString& title, const QString& name, const QString& filter);

    QPointer<run::RunDialog> dialog_;
    QTimer debounce_;
    QTimer cursorTimer_;
    std::optional<motion::ShipFigures> pending_;
    std::shared_ptr<const Result> shown_;
    std::optional<motion::ShipFigures> running_;
    std::optional<double> cursorTime_;
    std::optional<std::int32_t> cursorStep_;

    QChartView* distanceView_ = nullptr;
    QChartView* speedView_ = nullptr;
    QLineSeries* distanceSeries_ = nullptr;
    QLineSeries* orbitLine_ = nullptr;
    QLineSeries* bandLow_ = nullptr;
    QLineSeries* bandHigh_ = nullptr;
    QLineSeries* captureLine_ = nullptr;
    QFrame* distanceCursor_ = nullptr;
    QLineSeries* speedSeries_ = nullptr;
    QLineSeries* maxSpeedLine_ = nullptr;
    QFrame* speedCursor_ = nullptr;
    QLabel* note_ = nullptr;
    QWidget* plots_ = nullptr;

    // Last, so that they go first: each stops and joins its thread before the widgets go.
    Background<Saved> saver_;
    Background<std::shared_ptr<const Result>> analysis_;
};
