#pragma once

#include "app/analysis/analysisresult.h"
#include "platform/jobrunner.h"
#include "platform/picture.h"

#include <QIODevice>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <utility>

class PlotsPicture;
class QChart;
class PlotsView;
class QWidget;

/// The analysis window's exports: the frames plotted as `trevalo-trace` prints them, the
/// summary as `trevalo-trace --summary` prints it, and the plots as PNG, each streamed to
/// the file on a thread of its own with every write checked, by platform::saveFile (nothing
/// partial is left, a device is written into, a pipe refused). A failure is shown in a
/// message box naming the file and the reason. The plots PNG is PlotsImageSize whatever the
/// window's size, under a caption naming the ship and its figures, drawn from copies of the
/// charts a chart per event-loop turn (the window is not laid out again nor repainted) and
/// encoded on the saver's thread. User-interface thread only.
class FileActions : public QObject {
    Q_OBJECT

public:
    /// For `window`'s result shown (`shown`, null before the first) and its `plots`.
    FileActions(QWidget* window, PlotsView* plots, std::function<std::shared_ptr<const AnalysisResult>()> shown);
    ~FileActions() override;

    /// Ask for a file name, then save.
    void saveDataAs();
    void saveSummaryAs();
    void savePlotsAs();

    /// Size of the plots PNG, in pixels: room for the time plots and the path plot beside
    /// them, with their whole legends.
    static constexpr QSize PlotsImageSize{1600, 1000};
    /// Height of the caption band at the top of the plots PNG, in pixels.
    static constexpr int CaptionHeight = platform::CaptionHeight;

    /// Where the ship's name for the plots PNG's caption comes from (the workbench's).
    void setShipName(std::function<std::string()> name) { shipName_ = std::move(name); }
    /// The path plot's chart, drawn beside the time plots in the plots PNG (the workbench's).
    void setPathChart(const QChart* chart);
    /// The plots PNG's picture: the caption over the plots drawn at PlotsImageSize, all at
    /// once (a save draws it in steps).
    QImage plotsImage() const;

    /// Save to `path`; finished() tells the outcome.
    void saveDataTo(const QString& path);
    void saveSummaryTo(const QString& path);
    void savePlotsTo(const QString& path);

signals:
    /// A save has ended; `error` is empty when it worked.
    void finished(const QString& path, const QString& error);

private:
    /// A save: the path and the error (empty when it worked).
    using Saved = std::pair<QString, QString>;

    /// Writes the file on the saver's thread: `write` streams the content and returns the
    /// reason it failed, or empty.
    void save(const QString& path, std::function<QString(QIODevice& file)> write);
    void saved(const platform::JobRunner<Saved>::Outcome& outcome);
    QString askPath(const QString& title, const QString& name, const QString& filter);
    std::unique_ptr<PlotsPicture> plotsPicture() const;
    /// Draws the next chart of picture_, then again on the next turn, then saves it to `path`.
    void drawPlots(const QString& path);

    QWidget* window_;
    PlotsView* plots_;
    QPointer<const QChart> path_;
    std::unique_ptr<PlotsPicture> picture_; ///< the plots PNG being drawn, if any
    QString lastPath_; ///< of the save asked for last
    std::function<std::shared_ptr<const AnalysisResult>()> shown_;
    std::function<std::string()> shipName_;
    // Last, so that it goes first: it stops and joins its thread.
    platform::JobRunner<Saved> saver_;
};
