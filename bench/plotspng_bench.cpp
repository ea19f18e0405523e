// Saving the analysis window's plots as PNG: what the user-interface thread spends drawing
// the picture (copies of the charts, a chart per event-loop turn), what encoding and writing it cost (on the save's thread), and the longest
// gap between the interface thread's events from the click until the save has ended.
// Times spent on one thread are its processor time, so that they mean something on a
// machine shared with other work.
#include "app/analysis/analysiswindow.h"
#include "app/analysis/fileactions.h"
#include "app/analysis/plotspicture.h"
#include "app/analysis/plotsview.h"
#include "app/keshdlg.h"
#include "app/workbench/workbenchcontroller.h"
#include "bench/eventgap.h"
#include "platform/savefile.h"
#include "res/resource.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QChart>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include <time.h>

namespace {

void settle(AnalysisWindow* win)
{
    while (!win->shown() || win->busy() || win->workbench()->recomputing())
        QApplication::processEvents(QEventLoop::AllEvents, 1);
}

/// Lets the window paint what is pending for `ms` milliseconds, waiting idle in between (a
/// loop of processEvents() would spin, and its processor time be taken for painting).
void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

/// The dialog with the analysis window open at its default size and six pins drawn.
struct Window {
    Window()
    {
        dlg.show();
        dlg.openAnalysis();
        win = dlg.analysisWindow();
        win->resize(1640, 900);
        auto now = std::make_shared<tuning::Time>();
        win->workbench()->setClock([now] { return *now += std::chrono::seconds(10); });
        settle(win);
        for (int i = 0; i < 6; ++i) {
            dlg.SetDlgItemText(IDC_AGILITY, QString::number(0.5 + i * 0.25));
            settle(win);
        }
        for (std::size_t i = 0; i < 6; ++i)
            win->workbench()->pin(i);
        settle(win);
        pump(300);
        files = win->findChild<FileActions*>();
    }
    ~Window() { dlg.reject(); }

    CKeshDlg dlg;
    AnalysisWindow* win = nullptr;
    FileActions* files = nullptr;
};

/// This thread's processor time in milliseconds: on a loaded machine, what a step costs
/// the interface thread where wall-clock time would count the others' work too.
double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

/// The picture drawn on the interface thread as a save draws it (PlotsPicture): the
/// charts copied, then each chart drawn in an event-loop turn of its own; the longest of
/// these stretches is what holds the window. Then the window's own repaint that follows.
void BM_PlotsPngDrawing(benchmark::State& state)
{
    Window w;
    auto* plots = w.win->findChild<PlotsView*>();
    const QList<const QChart*> charts{plots->distanceChart(), plots->speedChart()};
    double drawMs = 0, copyMs = 0, chartMs = 0, longestMs = 0, repaintMs = 0;
    for (auto _ : state) {
        const double a = threadMs();
        PlotsPicture picture(FileActions::PlotsImageSize, QStringLiteral("Bench"), QStringLiteral("figures"), charts);
        double b = threadMs();
        copyMs += b - a;
        longestMs = std::max(longestMs, b - a);
        for (bool more = true; more;) {
            more = picture.step();
            const double c = threadMs();
            chartMs += c - b;
            longestMs = std::max(longestMs, c - b);
            b = c;
        }
        state.SetIterationTime((b - a) / 1e3);
        drawMs += b - a;
        benchmark::DoNotOptimize(picture.image().constBits());
        const double d = threadMs();
        pump(100);
        repaintMs += threadMs() - d;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["draw_cpu_ms"] = drawMs / n;
    state.counters["copy_cpu_ms"] = copyMs / n;
    state.counters["chart_cpu_ms"] = chartMs / n / static_cast<double>(charts.size());
    state.counters["longest_step_cpu_ms"] = longestMs;
    state.counters["repaint_cpu_ms"] = repaintMs / n;
}
BENCHMARK(BM_PlotsPngDrawing)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

/// Encoding the picture as PNG, and writing the bytes through QSaveFile (the save's thread).
void BM_PlotsPngEncoding(benchmark::State& state)
{
    Window w;
    const QImage image = w.files->plotsImage();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plots.png"));
    double encodeMs = 0, writeMs = 0;
    for (auto _ : state) {
        const double a = threadMs();
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const double encoded = threadMs();
        platform::saveFile(path, buffer.data());
        const double written = threadMs();
        state.SetIterationTime((written - a) / 1e3);
        encodeMs += encoded - a;
        writeMs += written - encoded;
    }
    state.counters["encode_ms"] = encodeMs / static_cast<double>(state.iterations());
    state.counters["write_ms"] = writeMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlotsPngEncoding)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

/// The longest gap between the interface thread's events from "Save plots as PNG" until
/// the file is written, the window's repaint after it included.
void BM_PlotsPngSaveEventGap(benchmark::State& state)
{
    Window w;
    QTemporaryDir dir;
    double longest = 0, clickMs = 0;
    for (auto _ : state) {
        bool done = false;
        const auto connection = QObject::connect(w.win, &AnalysisWindow::saveFinished, [&done] { done = true; });
        EventGapProbe probe;
        pump(50);
        QElapsedTimer t;
        t.start();
        const double a = threadMs();
        w.win->savePlotsTo(dir.filePath(QStringLiteral("plots.png")));
        clickMs += threadMs() - a;
        while (!done)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        pump(100);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        longest = std::max(longest, probe.longestMs());
        QObject::disconnect(connection);
    }
    state.counters["longest_gap_ms"] = longest;
    // What the click itself keeps the interface thread for, in processor time.
    state.counters["click_cpu_ms"] = clickMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlotsPngSaveEventGap)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
