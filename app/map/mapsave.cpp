// The map's saves: its summaries as trevalo-trace prints them, and its picture.
#include "app/map/mapcanvas.h"
#include "app/map/mapview.h"

#include "platform/picture.h"
#include "platform/savefile.h"
#include "tuning/figuretext.h"

#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProgressDialog>

#include <algorithm>

void MapView::setCsvRows(CsvRows rows)
{
    csvRows_ = std::move(rows);
}

void MapView::saveCsvTo(const QString& path)
{
    const auto grid = shown();
    if (saver_.busy() || !grid || shownCoarse_) {
        saveDone(path, saver_.busy() ? QStringLiteral("another save is going on")
                                     : QStringLiteral("the full map is not ready yet"));
        return;
    }
    savingPath_ = path;
    note(QStringLiteral("Saving..."));
    rows_ = grid->cells.size();
    rowsDone_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    // Modeless: the map and the dialog stay in use while the rows are made.
    saveProgress_ = new QProgressDialog(QStringLiteral("Saving %1...").arg(path), QStringLiteral("Cancel"), 0,
                                        static_cast<int>(rows_), this);
    saveProgress_->setWindowTitle(QStringLiteral("Save map"));
    saveProgress_->setWindowModality(Qt::NonModal);
    saveProgress_->setAutoClose(false);
    saveProgress_->setAutoReset(false);
    saveProgress_->setMinimumDuration(500); // a save of settled cells is over before it would show
    saveProgress_->setValue(0);
    connect(saveProgress_, &QProgressDialog::canceled, this, [this] {
        // Finished rows are thrown away and nothing is committed; the job says when it has stopped.
        // The dialog hides itself on Cancel; the status line tells the rest.
        saver_.interrupt();
        note(QStringLiteral("Cancelling the save..."));
    });
    const CsvRows rows = csvRows_ ? csvRows_ : [](const analysis::Grid& g, const std::atomic<bool>* cancel,
                                                   const analysis::CellFinished& rowDone) {
        // The cells that did not settle within the map's cap run on as trevalo-trace's
        // summary would, until settled (at most 1,000,000 frames).
        return analysis::gridSummaryCsv(g, analysis::Horizon{}, mapThreads(), cancel, rowDone);
    };
    const auto counter = rowsDone_;
    const std::uint64_t total = rows_;
    platform::JobBell* bell = &saveBell_; // outlives the job: saver_ joins its thread first
    saver_.start([grid, path, rows, counter, total, bell](const std::atomic<bool>& cancel) {
        const std::string csv = rows(*grid, &cancel, [counter, total, bell] {
            const std::uint64_t n = counter->fetch_add(1, std::memory_order_relaxed) + 1;
            if (n * 100 / total != (n - 1) * 100 / total)
                emit bell->rung();
        });
        const QString cancelled = QStringLiteral("cancelled");
        if (csv.empty() || cancel.load())
            return std::pair{path, cancelled};
        // A cancel that comes while writing keeps the file from being committed.
        return std::pair{path, platform::saveFile(path, [&csv, &cancel, &cancelled](QIODevice& file) {
                             const QString error = platform::writeAll(file, QByteArray::fromStdString(csv));
                             return error.isEmpty() && cancel.load() ? cancelled : error;
                         })};
    });
}

void MapView::showSaveProgress()
{
    if (saveProgress_ && rowsDone_)
        saveProgress_->setValue(static_cast<int>(std::min(rowsDone_->load(std::memory_order_relaxed), rows_)));
}

QImage MapView::picture() const
{
    QImage image(canvas_->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    canvas_->draw(p);
    return image;
}

QImage MapView::savedPicture() const
{
    const QString name = shipName_ ? QString::fromStdString(shipName_()) : QString();
    const QString figures = QString::fromStdString(tuning::figuresLine(mapped_));
    return platform::captionedPicture(ImageSize, name, figures, [this](QPainter& p, QSize size) {
        // Drawn at the picture's size, then given back its own before anything is painted.
        const QSize own = canvas_->size();
        canvas_->resize(size);
        p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        canvas_->draw(p);
        canvas_->resize(own);
    });
}

void MapView::savePngTo(const QString& path)
{
    if (saver_.busy()) {
        saveDone(path, QStringLiteral("another save is going on"));
        return;
    }
    const QImage image = savedPicture();
    savingPath_ = path;
    saver_.start([image, path](const std::atomic<bool>&) {
        return std::pair{path, platform::saveFile(path, [&image](QIODevice& file) { return platform::writePng(file, image); })};
    });
}

void MapView::saveDone(QString path, QString error)
{
    if (saveProgress_)
        saveProgress_->deleteLater();
    saveProgress_ = nullptr;
    rowsDone_.reset(); // a late ring moves no bar
    const bool cancelled = error == QStringLiteral("cancelled");
    note(error.isEmpty() ? QStringLiteral("Saved %1").arg(path)
         : cancelled     ? QStringLiteral("Save of %1 cancelled; nothing was written").arg(path)
                         : QStringLiteral("Could not save %1: %2").arg(path, error));
    // The box is opened from the event loop, not from inside the runner's hand-over.
    if (!error.isEmpty() && !cancelled && isVisible())
        QMetaObject::invokeMethod(
            this, [this, text = note_] { QMessageBox::warning(this, QStringLiteral("Save map"), text); },
            Qt::QueuedConnection);
    emit saveFinished(path, error);
}
