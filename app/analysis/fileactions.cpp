#include "app/analysis/fileactions.h"

#include "app/analysis/plotspicture.h"
#include "app/analysis/plotsview.h"
#include "analysis/csv.h"
#include "platform/picture.h"
#include "platform/savefile.h"
#include "ship/shipfile.h"
#include "tuning/figuretext.h"

#include <QChart>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string_view>

FileActions::~FileActions() = default;

FileActions::FileActions(QWidget* window, PlotsView* plots, std::function<std::shared_ptr<const AnalysisResult>()> shown)
    : QObject(window)
    , window_(window)
    , plots_(plots)
    , shown_(std::move(shown))
    , saver_([this](const platform::JobRunner<Saved>::Outcome& outcome) { saved(outcome); })
{
}

void FileActions::saveDataAs()
{
    const QString path = askPath(QStringLiteral("Save data as CSV"), QStringLiteral("trevalo-data.csv"),
                                 QStringLiteral("CSV files (*.csv)"));
    if (!path.isEmpty())
        saveDataTo(path);
}

void FileActions::saveSummaryAs()
{
    const QString path = askPath(QStringLiteral("Save summary as CSV"), QStringLiteral("trevalo-summary.csv"),
                                 QStringLiteral("CSV files (*.csv)"));
    if (!path.isEmpty())
        saveSummaryTo(path);
}

void FileActions::savePlotsAs()
{
    const QString path = askPath(QStringLiteral("Save plots as PNG"), QStringLiteral("trevalo-plots.png"),
                                 QStringLiteral("PNG images (*.png)"));
    if (!path.isEmpty())
        savePlotsTo(path);
}

QString FileActions::askPath(const QString& title, const QString& name, const QString& filter)
{
    return QFileDialog::getSaveFileName(window_, title, name, filter, nullptr, QFileDialog::DontUseNativeDialog);
}

void FileActions::save(const QString& path, std::function<QString(QIODevice&)> write)
{
    if (saver_.busy()) {
        saved({Saved{path, QStringLiteral("another save is still being written")}, {}});
        return;
    }
    lastPath_ = path;
    saver_.start([path, write = std::move(write)](const std::atomic<bool>&) {
        return Saved{path, platform::saveFile(path, write)};
    });
}

void FileActions::saved(const platform::JobRunner<Saved>::Outcome& outcome)
{
    // A save that failed by throwing has no path of its own in the outcome: the saver runs
    // one save at a time, so it is the one asked for last.
    const QString path = outcome.result ? outcome.result->first : lastPath_;
    const QString error = outcome.result ? outcome.result->second : outcome.error;
    if (!error.isEmpty())
        QMessageBox::warning(window_, QStringLiteral("Orbit analysis"), QStringLiteral("Could not save %1: %2").arg(path, error));
    emit finished(path, error);
}

void FileActions::saveDataTo(const QString& path)
{
    const auto shown = shown_();
    if (!shown)
        return;
    const motion::ShipFigures figures = shown->figures;
    const std::uint64_t frames = shown->frames;
    save(path, [figures, frames](QIODevice& file) {
        const auto out = [&file](std::string_view text) {
            return file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
        };
        return analysis::writeTraceCsv(figures, frames, 1, out) ? QString() : platform::failureOf(file);
    });
}

void FileActions::saveSummaryTo(const QString& path)
{
    const auto shown = shown_();
    if (!shown)
        return;
    const QByteArray text =
        QByteArray::fromStdString(analysis::summaryHeader() + "\n" + analysis::summaryRow(shown->summary) + "\n");
    save(path, [text](QIODevice& file) { return platform::writeAll(file, text); });
}

void FileActions::setPathChart(const QChart* chart)
{
    path_ = chart;
}

std::unique_ptr<PlotsPicture> FileActions::plotsPicture() const
{
    const QString name = shipName_ ? QString::fromStdString(shipName_()) : QString();
    const auto shown = shown_();
    const QString figures = shown ? QString::fromStdString(tuning::figuresLine(shown->figures)) : QString();
    return std::make_unique<PlotsPicture>(PlotsImageSize, name, figures,
                                          QList<const QChart*>{plots_->distanceChart(), plots_->speedChart()},
                                          path_.data());
}

QImage FileActions::plotsImage() const
{
    const auto picture = plotsPicture();
    while (picture->step()) {
    }
    return picture->image();
}

void FileActions::savePlotsTo(const QString& path)
{
    if (picture_ || saver_.busy()) {
        saved({Saved{path, QStringLiteral("another save is still being written")}, {}});
        return;
    }
    // The copies now, each chart drawn on a later turn.
    picture_ = plotsPicture();
    QTimer::singleShot(0, this, [this, path] { drawPlots(path); });
}

void FileActions::drawPlots(const QString& path)
{
    // A chart per turn: the events waiting in between are handled between the charts.
    if (picture_->step()) {
        QTimer::singleShot(0, this, [this, path] { drawPlots(path); });
        return;
    }
    const QImage image = picture_->image();
    picture_.reset();
    save(path, [image](QIODevice& file) { return platform::writePng(file, image); });
}
