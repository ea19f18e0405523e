#pragma once

// The map's test fixture: the dialog and the analysis window with the map open on a small
// map, and what its tests do with them.
#include "app/analysis/analysiswindow.h"
#include "app/keshdlg.h"
#include "app/map/mapview.h"
#include "res/resource.h"
#include "tests/support/analysisfixture.h"
#include "tests/support/modal.h"
#include "tests/support/tracesummary.h"

#include <QProcess>
#include <QRect>
#include <QStringList>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace maptest {

using analysis::Axis;
using analysis::AxisScale;
using analysis::Figure;
using testsupport::waitUntil;

inline Axis axis(Figure f, double from, double to, std::size_t count, AxisScale scale = AxisScale::Linear)
{
    return Axis{f, from, to, count, scale};
}

class Map : public testsupport::AnalysisFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AnalysisFixture::SetUp());
        win->openMap();
        map = win->map();
        ASSERT_NE(map, nullptr);
        // Small maps: the tests are about what is shown, not how much.
        map->setAxes(axis(Figure::Agility, 0.2, 3, 5), axis(Figure::MaxSpeed, 1000, 16000, 4, AxisScale::Log));
        ASSERT_TRUE(full());
    }

    /// Waits until the map shows the full grid of what was asked for last.
    bool full()
    {
        return waitUntil([this] { return map->shown() && !map->busy(); });
    }
    /// The number the dialog's field `id` holds.
    double number(int id) { return dlg.GetDlgItemText(id).toDouble(); }
    /// Which Agility in [0.05, 5] captures the dialog's ship after 20 s (two answers).
    analysis::SeekRequest captureIn20Seconds()
    {
        analysis::SeekRequest r;
        r.figures = dlg.figures().motion();
        r.figure = Figure::Agility;
        r.start = 0.05;
        r.stop = 5;
        r.outcome = analysis::Outcome::CaptureTime;
        r.target = 20;
        return r;
    }
    QPoint cellCentre(std::size_t i, std::size_t j)
    {
        const QRect plot = map->plotRect();
        const auto nx = static_cast<double>(map->shown()->acrossValues.size());
        const auto ny = static_cast<double>(map->shown()->upValues.size());
        return QPoint(static_cast<int>(plot.left() + (static_cast<double>(i) + 0.5) * plot.width() / nx),
                      static_cast<int>(plot.bottom() - (static_cast<double>(j) + 0.5) * plot.height() / ny));
    }

    /// trevalo-trace's standard output for `command` (its words, the program's name first).
    static QByteArray traceOutput(const std::string& command)
    {
#if defined(__SANITIZE_THREAD__)
        // ThreadSanitizer cannot start a process from a threaded one: run the tool's main in this one.
        return QByteArray::fromStdString(testsupport::traceSummary(command));
#else
        std::istringstream words(command);
        QStringList args;
        for (std::string w; words >> w;)
            args << QString::fromStdString(w);
        args.removeFirst();
        QProcess p;
        p.start(QStringLiteral(TREVALO_TRACE), args);
        EXPECT_TRUE(p.waitForFinished(testsupport::HangMs));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return p.readAllStandardOutput();
#endif
    }

    MapView* map = nullptr;
};

} // namespace maptest
