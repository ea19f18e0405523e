#pragma once

#include "analysis/grid.h"
#include "analysis/seek.h"
#include "app/workbench/background.h"
#include "app/workbench/workbenchcontroller.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class MapCanvas;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace run {
class RunDialog;
}

/// The map: a settled figure (the colour) over two figures of the ship (the axes), the
/// others as the dialog's fields say. A click puts a cell's two figures into the fields;
/// "Seek..." finds every value of a figure that meets a target.
///
/// The map is computed on threads of ours, all cores: a 16 x 16 map first, then the full
/// one. A change of a figure off the axes (150 ms after the last one, as the plots wait)
/// cancels the computation and starts it again. The computing thread leaves each map under
/// `mutex_`, where a timer of the user-interface thread looks every few milliseconds (as
/// the window's job runner does, so that ThreadSanitizer sees the whole hand-over); the
/// mutex is never held while computing or drawing. User-interface thread only.
class MapView : public QWidget {
    Q_OBJECT

public:
    /// Most frames a cell's run computes ("until settled", at most this many).
    static constexpr std::uint64_t FrameCap = 20'000;
    /// Values per axis of the coarse first map.
    static constexpr std::size_t CoarseCount = 16;

    MapView(run::RunDialog* dialog, WorkbenchController::Fields fields, QWidget* parent = nullptr);
    ~MapView() override;

    /// The map shown (coarse or full), or null before the first has come.
    std::shared_ptr<const analysis::Grid> shown() const { return shown_; }
    /// Whether a computation is going on or waiting for the fields to settle.
    bool busy() const { return worker_.joinable() || debounce_.isActive(); }
    /// Computations started so far (for tests: a restart adds one).
    std::uint64_t starts() const { return starts_; }

    /// Sets the axes (their figures, ranges, scales and counts) and starts again.
    void setAxes(const analysis::Axis& across, const analysis::Axis& up);
    analysis::Axis acrossAxis() const;
    analysis::Axis upAxis() const;
    /// The summary column the colour shows.
    void setColour(analysis::Outcome outcome);
    /// The target whose contour is drawn, or none.
    void setTarget(std::optional<double> target);

    /// Puts cell (i, j)'s two figures into the dialog's fields, as a click does.
    void chooseCell(std::size_t i, std::size_t j);
    /// The text hover shows for cell (i, j).
    QString cellText(std::size_t i, std::size_t j) const;
    /// The cell under a point of the canvas, if any.
    std::optional<std::pair<std::size_t, std::size_t>> cellAt(QPoint canvasPoint) const;
    MapCanvas* canvas() const { return canvas_; }
    /// The canvas's widget and the rectangle of it that the cells fill.
    QWidget* canvasWidget() const;
    QRect plotRect() const;

    /// Saves the full map's summaries as `trevalo-trace --summary` prints them for the same
    /// values as lists (until settled), or the picture with its colour bar as PNG, through
    /// QSaveFile on a thread of its own; saveFinished() tells the outcome.
    void saveCsvTo(const QString& path);
    void savePngTo(const QString& path);
    /// The picture as saved.
    QImage picture() const;

signals:
    /// A map (coarse or full) is shown.
    void updated();
    void saveFinished(const QString& path, const QString& error);

private:
    friend class MapCanvas;
    void fieldsChanged();
    void restart();
    void cancel();
    void poll();
    void axisFigureChanged(bool across);
    void seekDialog();
    void seekDone(analysis::SeekResult result);
    void saveDone(QString path, QString error);
    analysis::GridRequest request() const;
    analysis::Outcome colour() const;
    std::optional<double> targetValue() const;

    QPointer<run::RunDialog> dialog_;
    WorkbenchController::Fields fields_;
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
    QPushButton* seek_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;

    QTimer debounce_;
    QTimer poll_;
    std::shared_ptr<const analysis::Grid> shown_;
    std::uint64_t starts_ = 0;
    std::uint64_t cells_ = 0;      // cells the computation going on has in all
    motion::ShipFigures mapped_;   // the figures of the computation wanted now
    std::optional<analysis::SeekRequest> seeking_;
    QString savingPath_; // of the save going on

    // Shared with the computing thread. `cancel_`, `finished_` and `done_` are atomics;
    // `mutex_` guards `ready_`, the newest map the thread has finished and not yet handed over.
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    std::atomic<std::uint64_t> done_{0};
    std::mutex mutex_;
    std::shared_ptr<const analysis::Grid> ready_;
    std::thread worker_;

    Background<analysis::SeekResult> seeker_;
    Background<std::pair<QString, QString>> saver_;
};
