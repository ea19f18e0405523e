// The window under extreme pinned figures: the longest gap between the user-interface
// thread's events while they are typed and drawn, and the time from the last keystroke
// to the plots with six pins of which two never settle.
#include "bench/eventgap.h"
#include "app/keshdlg.h"
#include "app/analysis/analysiswindow.h"
#include "app/workbench/workbenchcontroller.h"
#include "res/resource.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QPainter>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

/// A dialog with its analysis window open and the workbench on a clock that moves 10 s at
/// each look, so that every change is an entry of its own.
struct Window {
    Window()
    {
        dlg.show();
        dlg.openAnalysis();
        win = dlg.analysisWindow();
        win->resize(1300, 800);
        auto now = std::make_shared<tuning::Time>();
        win->workbench()->setClock([now] { return *now += std::chrono::seconds(10); });
        settle();
    }
    ~Window() { dlg.reject(); }

    void settle() const
    {
        while (!win->shown() || win->busy() || win->workbench()->recomputing())
            QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    /// Types `text` over the field a keystroke at a time, each analysed, as a hand types.
    void type(int id, const QString& text) const
    {
        auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(id));
        edit->clear();
        for (const QChar c : text) {
            edit->insert(QString(c));
            settle();
        }
    }
    void pinNewest() const
    {
        win->workbench()->pin(0);
        settle();
    }

    CKeshDlg dlg;
    AnalysisWindow* win = nullptr;
};

/// Six pins of BaseOrbit 0, which never settle, saved as a session in `dir`.
QString unsettledSession(const QTemporaryDir& dir)
{
    Window w;
    for (const char* mass : {"1", "2", "3", "4", "5", "6"}) {
        w.type(IDC_BASEORBIT, QStringLiteral("0"));
        w.type(IDC_MASS, QString::fromLatin1(mass));
        w.pinNewest();
    }
    const QString path = dir.filePath(QStringLiteral("unsettled.json"));
    QString error;
    w.win->workbench()->saveSessionTo(path, error);
    return path;
}

/// The longest gap between the firings of a 1 ms timer on the user-interface thread while
/// one freeze of old is typed (or opened) and drawn, to the end of its analyses.
void BM_LongestEventGap(benchmark::State& state, int which)
{
    QTemporaryDir dir;
    const QString session = which == 3 ? unsettledSession(dir) : QString();
    double longestMs = 0, longestCpuMs = 0;
    for (auto _ : state) {
        Window w;
        EventGapProbe probe;
        switch (which) {
        case 0: // pinned, then MaxSpeed 1e999
            w.pinNewest();
            w.type(IDC_MAXSPEED, QStringLiteral("1e999"));
            break;
        case 1: // pinned BaseOrbit 0, then 5000
            w.type(IDC_BASEORBIT, QStringLiteral("0"));
            w.pinNewest();
            w.type(IDC_BASEORBIT, QStringLiteral("5000"));
            break;
        case 2: // pinned Delta 100, then a keystroke
            w.type(IDC_DELTA, QStringLiteral("100"));
            w.pinNewest();
            w.type(IDC_MASS, QStringLiteral("2"));
            break;
        default: // a session of six unsettled pins opened
            w.dlg.openFile(session);
            w.win = w.dlg.analysisWindow();
            w.settle();
            break;
        }
        // The drawing that follows the last result.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 300)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        longestMs = std::max(longestMs, probe.longestMs());
        longestCpuMs = std::max(longestCpuMs, probe.longestCpuMs());
        // What each plot's painting costs, drawn once more into an image.
        for (QChartView* view : w.win->findChildren<QChartView*>()) {
            QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            const double start = EventGapProbe::threadCpuMs();
            view->render(&painter);
            state.counters["paint_" + view->chart()->title().section(QLatin1Char(' '), 0, 0).toLower().toStdString() + "_cpu_ms"] =
                EventGapProbe::threadCpuMs() - start;
        }
    }
    state.counters["longest_gap_ms"] = longestMs;
    state.counters["longest_gap_cpu_ms"] = longestCpuMs;
}
BENCHMARK_CAPTURE(BM_LongestEventGap, pinned_maxspeed_1e999, 0)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_LongestEventGap, pinned_baseorbit_0_then_5000, 1)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_LongestEventGap, pinned_delta_100, 2)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_LongestEventGap, six_unsettled_pins_opened, 3)->Iterations(1)->Unit(benchmark::kSecond);

/// From the last keystroke in a field until the window shows the new plots beside six
/// pinned entries of which two never settle (BaseOrbit 0), the 150 ms debounce included.
void BM_KeystrokeToPlotsSixPinsTwoUnsettled(benchmark::State& state)
{
    Window w;
    for (int i = 0; i < 4; ++i) {
        w.type(IDC_AGILITY, QString::number(0.5 + i * 0.25));
        w.pinNewest();
    }
    w.type(IDC_BASEORBIT, QStringLiteral("0"));
    w.pinNewest();
    w.type(IDC_MASS, QStringLiteral("2"));
    w.pinNewest();
    w.type(IDC_BASEORBIT, QStringLiteral("5000"));
    auto* edit = qobject_cast<QLineEdit*>(w.dlg.GetDlgItem(IDC_AGILITY));
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        edit->setText(QStringLiteral("1.5"));
        w.settle();
        QElapsedTimer t;
        t.start();
        edit->setText(QStringLiteral("1.25"));
        w.settle();
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        total += s;
        ++n;
    }
    state.counters["ms_after_debounce"] = total / n * 1e3 - 150;
}
BENCHMARK(BM_KeystrokeToPlotsSixPinsTwoUnsettled)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
