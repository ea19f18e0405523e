#include "app/workbench/fileactions.h"

#include "trace/trace.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

FileActions::FileActions(QWidget* window, QWidget* plots, std::function<std::shared_ptr<const AnalysisResult>()> shown)
    : QObject(window)
    , window_(window)
    , plots_(plots)
    , shown_(std::move(shown))
    , saver_([this](const Saved& outcome) { saved(outcome); })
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

void FileActions::saveBytes(const QString& path, std::function<QByteArray()> make)
{
    if (saver_.busy()) {
        saved({path, QStringLiteral("another save is still being written")});
        return;
    }
    // The mode a new file gets here, read on this thread: umask() sets as it reads.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    saver_.start([path, mask, make = std::move(make)](const std::atomic<bool>&) -> Saved {
        const QByteArray bytes = make();
        // Written aside in the same folder and renamed into place, so that a failure
        // leaves no partial file. Plain C library calls: this thread touches no Qt object
        // but the bytes.
        const std::string target = QFile::encodeName(path).toStdString();
        std::string aside = target + ".XXXXXX";
        const int fd = mkstemp(aside.data());
        if (fd < 0)
            return {path, QString::fromLocal8Bit(std::strerror(errno))};
        const char* p = bytes.constData();
        std::size_t left = static_cast<std::size_t>(bytes.size());
        int error = 0;
        while (left > 0 && error == 0) {
            const ssize_t n = ::write(fd, p, left);
            if (n < 0 && errno != EINTR)
                error = errno;
            else if (n > 0)
                p += n, left -= static_cast<std::size_t>(n);
        }
        if (::fchmod(fd, 0666 & ~mask) != 0 && error == 0) // as a new file would be, not mkstemp's 0600
            error = errno;
        if (::close(fd) != 0 && error == 0)
            error = errno;
        if (error == 0 && std::rename(aside.c_str(), target.c_str()) != 0)
            error = errno;
        if (error != 0) {
            std::remove(aside.c_str());
            return {path, QString::fromLocal8Bit(std::strerror(error))};
        }
        return {path, QString()};
    });
}

void FileActions::saved(const Saved& outcome)
{
    const auto& [path, error] = outcome;
    if (!error.isEmpty())
        QMessageBox::warning(window_, QStringLiteral("Orbit analysis"), QStringLiteral("Could not save %1: %2").arg(path, error));
    emit finished(path, error);
}

void FileActions::saveDataTo(const QString& path)
{
    const auto shown = shown_();
    if (!shown)
        return;
    trace::TraceOptions options;
    options.figures = shown->figures;
    options.frames = shown->frames;
    saveBytes(path, [options] {
        char* data = nullptr;
        std::size_t size = 0;
        std::FILE* f = open_memstream(&data, &size);
        trace::writeTrace(options, f, 1);
        std::fclose(f);
        QByteArray bytes(data, static_cast<qsizetype>(size));
        std::free(data);
        return bytes;
    });
}

void FileActions::saveSummaryTo(const QString& path)
{
    const auto shown = shown_();
    if (!shown)
        return;
    const std::string text = analysis::summaryHeader() + "\n" + analysis::summaryRow(shown->summary) + "\n";
    saveBytes(path, [text] { return QByteArray::fromStdString(text); });
}

void FileActions::savePlotsTo(const QString& path)
{
    const QImage image = plots_->grab().toImage();
    saveBytes(path, [image] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    });
}
