/*
 * Shows the orbit analysis of the dialog's figures. Field edits are debounced into requests, each
 * request runs analysis::analyse on the analysis_ worker, and resultReady shows the newest result
 * as figure labels and two decimated plots. During a run the running figures are analysed instead:
 * frameDrawn records the step drawn and a timer moves a thin cursor widget over both plots. Saves
 * make their bytes on the saver_ worker and write them beside the target before renaming, one save
 * at a time. pending_ holds at most one waiting request, shown_ the result on screen.
 */
#include "app/analysiswindow.h"

#include "run/rundialog.h"
#include "trace/trace.h"

#include <QAreaSeries>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPushButton>
#include <QFile>
#include <QValueAxis>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Quiet time after the last field edit before the fields are analysed; each edit restarts it.
constexpr int DebounceMs = 150;
constexpr int CursorMs = 33; // the run cursor moves at most this often, whatever Refresh is
constexpr QRgb Aqua = 0xFF00FFFF;

// Byte for byte, so 0.0 and -0.0 count as different figures.
bool sameFigures(const motion::ShipFigures& a, const motion::ShipFigures& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0; // NaN equals itself here, as it should
}

// Seven significant digits in g format, so 1234567.8 gives 1234568; values that are not finite are
// spelt out in words.
QString number(double v)
{
    if (std::isnan(v))
        return QStringLiteral("not a number");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("infinite") : QStringLiteral("minus infinite");
    return QString::number(v, 'g', 7);
}

// Returned without a parent; chartView's addSeries gives it to the chart, which then owns it.
QLineSeries* lineSeries(const QString& name, const QColor& color, Qt::PenStyle style = Qt::SolidLine, qreal width = 1.5)
{
    auto* series = new QLineSeries;
    series->setName(name);
    QPen pen(color);
    pen.setWidthF(width);
    pen.setStyle(style);
    series->setPen(pen);
    return series;
}

/// A chart of one quantity against model time, with its axes.
QChartView* chartView(const QString& title, const QString& yTitle, const QList<QAbstractSeries*>& series)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto* x = new QValueAxis;
    x->setTitleText(QStringLiteral("model time (s)"));
    x->setLabelFormat(QStringLiteral("%.6g"));
    auto* y = new QValueAxis;
    y->setTitleText(yTitle);
    y->setLabelFormat(QStringLiteral("%.6g"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // Each series is added before its axes are attached, as attachAxis needs the series in the
    // chart already.
    for (QAbstractSeries* s : series) {
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
    }
    auto* view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    // Keeps both plots readable when the window is narrow; the window scrolls or shrinks other
    // parts instead.
    view->setMinimumSize(480, 240);
    return view;
}

/// At most two points per pixel column: each column's least and greatest value, in frame
/// order. Values that are not finite cannot be plotted and are left out.
QList<QPointF> decimate(const std::vector<double>& values, double delta, int columns)
{
    QList<QPointF> points;
    const std::size_t n = values.size();
    if (n == 0)
        return points;
    // Frames per column, rounded up: 1000 values over 300 columns give 4 per column, so 250
    // columns are used. Columns must be positive; replot passes at least 100.
    const std::size_t per = std::max<std::size_t>(1, (n + columns - 1) / static_cast<std::size_t>(columns));
    // Model time of frame i is i times delta over ten, the same scale replot and applyCursor use.
    const auto time = [delta](std::size_t i) { return static_cast<double>(i) * delta / 10; };
    for (std::size_t start = 0; start < n; start += per) {
        const std::size_t end = std::min(n, start + per);
        // n stands for no finite value found yet in this column.
        std::size_t lo = n, hi = n;
        for (std::size_t i = start; i < end; ++i) {
            if (!std::isfinite(values[i]))
                continue;
            if (lo == n || values[i] < values[lo])
                lo = i;
            if (hi == n || values[i] > values[hi])
                hi = i;
        }
        // A column of only values that are not finite adds no point.
        if (lo == n)
            continue;
        // Emitted in frame order so the line never runs backwards in time within a column.
        const std::size_t first = std::min(lo, hi), second = std::max(lo, hi);
        points.append(QPointF(time(first), values[first]));
        if (second != first)
            points.append(QPointF(time(second), values[second]));
    }
    return points;
}

// The text for the figure row named by key; an unknown key gives an empty QString.
QString figureLabel(const analysis::Summary& s, const QString& key)
{
    const std::optional<analysis::Lap>& lap = s.settledLap;
    const QString noOrbit = QStringLiteral("no orbit");
    const QString notSettled = QStringLiteral("not settled");
    // Laps are shown only once settled; the other orbit figures depend on settledLap or their own
    // optional.
    if (key == "laps")
        return s.settled ? QString::number(s.laps) : notSettled;
    if (key == "capture")
        return s.captureTime ? number(*s.captureTime) + " s" : notSettled;
    if (key == "period")
        return lap ? number(lap->period) + " s" : noOrbit;
    if (key == "distance")
        return lap ? number(lap->rMin) + " / " + number(lap->rMean) + " / " + number(lap->rMax) + " length units"
                   : noOrbit;
    if (key == "offset")
        return s.offset ? number(*s.offset * 100) + " %" : noOrbit;
    if (key == "closest")
        return s.closestApproach ? number(*s.closestApproach) + " length units" : noOrbit;
    if (key == "speed")
        return lap ? number(lap->speedMin) + " / " + number(lap->speedMean) + " / " + number(lap->speedMax) +
                         " length units/s"
                   : noOrbit;
    if (key == "frames")
        return QString::number(s.frames);
    return {};
}

// Each row's key becomes its value label's object name, by which showResult and figureText find
// the label again; the second string is the row's caption.
const char* const figureKeys[][2] = {
    {"laps", "Laps until settled"},
    {"capture", "Capture time"},
    {"period", "Period"},
    {"distance", "Distance min / mean / max"},
    {"offset", "Offset from BaseOrbit"},
    {"closest", "Closest approach"},
    {"speed", "Speed min / mean / max"},
    {"frames", "Frames analysed"},
};

} // namespace

// Runs the analysis twice with the same cancel flag: once for the summary, and once with a trace
// filled in for the plotted distance and speed series, the two horizons differing only in their
// third value.
AnalysisWindow::Result AnalysisWindow::compute(const motion::ShipFigures& figures, const std::atomic<bool>* cancel)
{
    Result r;
    r.figures = figures;
    r.summary = analysis::analyse(figures, analysis::Horizon{std::nullopt, 1'000'000, 0, cancel});
    analysis::Trace trace;
    analysis::analyse(figures, analysis::Horizon{std::nullopt, 1'000'000, 2, cancel}, &trace);
    // The traced frame count sets the plots' time span in replot and the frames written by
    // saveDataTo.
    r.frames = trace.frames.size();
    r.distance = std::move(trace.distance);
    r.speed = std::move(trace.speed);
    return r;
}

AnalysisWindow::AnalysisWindow(run::RunDialog* dialog)
    : QWidget(dialog, Qt::Tool)
    , dialog_(dialog)
    , saver_([this](const Saved& outcome) { saved(outcome); })
    , analysis_([this](std::shared_ptr<const Result> result) { resultReady(std::move(result)); })
{
    setWindowTitle(QStringLiteral("Orbit analysis"));
    setAttribute(Qt::WA_DeleteOnClose, false); // closing hides; the dialog owns the window

    distanceSeries_ = lineSeries(QStringLiteral("distance from the centre"), QColor(0xC0, 0, 0));
    orbitLine_ = lineSeries(QStringLiteral("BaseOrbit"), QColor::fromRgba(Aqua), Qt::SolidLine, 2);
    bandLow_ = new QLineSeries(this); // an area series does not own its bounds
    bandHigh_ = new QLineSeries(this);
    // The band fills between the two bound series, which replot sets to the settled lap's rMin and
    // rMax.
    auto* band = new QAreaSeries(bandHigh_, bandLow_);
    band->setName(QStringLiteral("settled band"));
    band->setBrush(QColor(255, 160, 0, 70));
    band->setPen(Qt::NoPen);
    captureLine_ = lineSeries(QStringLiteral("capture"), QColor(0, 0x80, 0), Qt::DashLine);

    speedSeries_ = lineSeries(QStringLiteral("speed"), QColor(0, 0, 0xC0));
    maxSpeedLine_ = lineSeries(QStringLiteral("MaxSpeed"), QColor(0x80, 0x80, 0x80), Qt::DashLine);

    // The series are drawn in this order, so the band lies beneath the lines.
    distanceView_ = chartView(QStringLiteral("Distance from the centre"), QStringLiteral("length units"),
                              {band, orbitLine_, distanceSeries_, captureLine_});
    speedView_ = chartView(QStringLiteral("Speed"), QStringLiteral("length units per second"),
                           {maxSpeedLine_, speedSeries_});
    // The run cursor is a thin widget over each plot: moving it repaints a strip two pixels
    // wide, where moving a chart series would repaint the whole chart.
    for (QChartView* view : {distanceView_, speedView_}) {
        // Children of the viewport, so their geometry is in the viewport's coordinates, into which
        // applyCursor maps the plot area.
        auto* cursor = new QFrame(view->viewport());
        cursor->setObjectName(QStringLiteral("cursor"));
        cursor->setStyleSheet(QStringLiteral("background: black"));
        // Hidden until applyCursor finds the run's time inside the time axis.
        cursor->hide();
        (view == distanceView_ ? distanceCursor_ : speedCursor_) = cursor;
    }

    plots_ = new QWidget;
    auto* plotLayout = new QVBoxLayout(plots_);
    plotLayout->setContentsMargins(0, 0, 0, 0);
    plotLayout->addWidget(distanceView_);
    plotLayout->addWidget(speedView_);

    auto* figures = new QFormLayout;
    for (const auto& [key, text] : figureKeys) {
        auto* value = new QLabel(QStringLiteral("..."));
        // The object name is the key, by which showResult and figureText find this label.
        value->setObjectName(QString::fromLatin1(key));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        figures->addRow(QString::fromLatin1(text) + ":", value);
    }
    // Its room is kept when it says nothing, so that showing it moves nothing (a relayout
    // would repaint both charts during a run).
    note_ = new QLabel;
    note_->setWordWrap(true);
    note_->setStyleSheet(QStringLiteral("color: #a05000"));
    note_->setMinimumHeight(note_->fontMetrics().lineSpacing() * 3);
    note_->setMaximumWidth(420);

    auto* saveData = new QPushButton(QStringLiteral("Save data as CSV..."));
    auto* saveSummary = new QPushButton(QStringLiteral("Save summary as CSV..."));
    auto* savePlots = new QPushButton(QStringLiteral("Save plots as PNG..."));
    connect(saveData, &QPushButton::clicked, this, [this] {
        const QString path = askPath(QStringLiteral("Save data as CSV"), QStringLiteral("trevalo-data.csv"),
                                     QStringLiteral("CSV files (*.csv)"));
        // An empty path means the file dialog was cancelled; nothing is saved then.
        if (!path.isEmpty())
            saveDataTo(path);
    });
    connect(saveSummary, &QPushButton::clicked, this, [this] {
        const QString path = askPath(QStringLiteral("Save summary as CSV"), QStringLiteral("trevalo-summary.csv"),
                                     QStringLiteral("CSV files (*.csv)"));
        if (!path.isEmpty())
            saveSummaryTo(path);
    });
    connect(savePlots, &QPushButton::clicked, this, [this] {
        const QString path = askPath(QStringLiteral("Save plots as PNG"), QStringLiteral("trevalo-plots.png"),
                                     QStringLiteral("PNG images (*.png)"));
        if (!path.isEmpty())
            savePlotsTo(path);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(saveData);
    buttons->addWidget(saveSummary);
    buttons->addWidget(savePlots);
    buttons->addStretch();

    auto* side = new QVBoxLayout;
    side->addLayout(figures);
    side->addWidget(note_);
    side->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(plots_, 1);
    body->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(1100, 720);

    // Single-shot: each start restarts the delay, so a burst of edits gives one request.
    debounce_.setSingleShot(true);
    debounce_.setInterval(DebounceMs);
    connect(&debounce_, &QTimer::timeout, this, [this] {
        // No request during a run; runEnded starts the timer again so the fields are analysed as
        // they then are.
        if (dialog_ && !running_)
            request(dialog_->fieldFigures());
    });
    // Repeats while a run is on; runStarted starts it and runEnded stops it.
    cursorTimer_.setInterval(CursorMs);
    connect(&cursorTimer_, &QTimer::timeout, this, &AnalysisWindow::applyCursor);

    // Every field and the check box of the dialog.
    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
        if (!edit->isReadOnly())
            connect(edit, &QLineEdit::textChanged, this, &AnalysisWindow::fieldsChanged);
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
        connect(box, &QCheckBox::toggled, this, &AnalysisWindow::fieldsChanged);
    // These three signals drive the run state: runStarted and runEnded bracket a run, and
    // frameDrawn gives its current step.
    connect(dialog, &run::RunDialog::runStarted, this, &AnalysisWindow::runStarted);
    connect(dialog, &run::RunDialog::runEnded, this, &AnalysisWindow::runEnded);
    connect(dialog, &run::RunDialog::frameDrawn, this, &AnalysisWindow::frameDrawn);

    if (const auto run = dialog->runFigures())
        runStarted(*run); // opened during a run: show that run
    else
        request(dialog->fieldFigures());
}

AnalysisWindow::~AnalysisWindow() = default; // the threads stop and join with their members

// Empty when no label has that object name.
QString AnalysisWindow::figureText(const QString& name) const
{
    const auto* label = findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

// True while updateNote's message is shown, which is only during a run.
bool AnalysisWindow::fieldsDifferNoteShown() const
{
    return !note_->text().isEmpty();
}

// During a run the fields are not analysed, only compared with the running figures for the note.
void AnalysisWindow::fieldsChanged()
{
    if (running_)
        updateNote();
    else
        debounce_.start();
}

void AnalysisWindow::request(const motion::ShipFigures& figures)
{
    // Only one analysis runs at a time.
    if (analysis_.busy()) {
        pending_ = figures; // the newest request waits; an older waiting one is dropped
        return;
    }
    // Figures already on screen need no new analysis; a waiting request skips this check here, and
    // resultReady compares it with the result itself.
    if (shown_ && sameFigures(shown_->figures, figures))
        return;
    // The task holds its own copy of the figures and gets the cancel flag, which compute passes on
    // to analyse.
    analysis_.start([figures](const std::atomic<bool>& cancel) {
        return std::shared_ptr<const Result>(new Result(compute(figures, &cancel)));
    });
}

void AnalysisWindow::resultReady(std::shared_ptr<const Result> result)
{
    // A waiting request for this result's own figures is dropped, as the result already answers
    // it.
    if (pending_) {
        const motion::ShipFigures next = *pending_;
        pending_.reset();
        if (!sameFigures(next, result->figures)) {
            request(next); // superseded: this result is no longer wanted
            return;
        }
    }
    showResult(std::move(result));
}

void AnalysisWindow::showResult(std::shared_ptr<const Result> result)
{
    // The labels are rewritten from the summary, then the plots; updated is emitted last, once
    // both are current.
    shown_ = std::move(result);
    for (const auto& [key, text] : figureKeys)
        if (auto* label = findChild<QLabel*>(QString::fromLatin1(key)))
            label->setText(figureLabel(shown_->summary, QString::fromLatin1(key)));
    replot();
    emit updated();
}

void AnalysisWindow::replot()
{
    // Resize events can come before any result; there is nothing to draw then.
    if (!shown_)
        return;
    const Result& r = *shown_;
    const double delta = r.figures.delta;
    // The time axis ends at the last frame's model time, at least 1e-9 so its range is never
    // empty: 500 frames at a delta of 0.2 end at 10 s.
    const double end = std::max(static_cast<double>(r.frames) * delta / 10, 1e-9);
    // At least 100 columns, so a plot area not yet laid out, of width 0, still gets points.
    const auto columns = [](QChartView* view) { return std::max(100, view->chart()->plotArea().toRect().width()); };

    const QList<QPointF> distance = decimate(r.distance, delta, columns(distanceView_));
    const QList<QPointF> speed = decimate(r.speed, delta, columns(speedView_));
    distanceSeries_->replace(distance);
    speedSeries_->replace(speed);

    // The range of the points and of the extra levels that are finite, padded by 5 % of the span
    // or 1 % of the top value, whichever is more: 10 to 20 gives a pad of 0.5 and a range of 9.5
    // to 20.5.
    const auto range = [](const QList<QPointF>& points, std::initializer_list<double> also) {
        double lo = INFINITY, hi = -INFINITY;
        for (const QPointF& p : points) {
            lo = std::min(lo, p.y());
            hi = std::max(hi, p.y());
        }
        for (double v : also)
            if (std::isfinite(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        // With no finite value at all, lo stays above hi; 0 to 1 is used then.
        if (!(lo <= hi))
            lo = 0, hi = 1;
        const double pad = std::max((hi - lo) * 0.05, std::max(1.0, std::abs(hi)) * 0.01);
        // Distances and speeds are never negative: no room below zero.
        return std::pair(lo >= 0 ? std::max(0.0, lo - pad) : lo - pad, hi + pad);
    };
    const double orbit = std::abs(r.figures.baseOrbit);
    const auto [dLo, dHi] = range(distance, {orbit});
    const auto [sLo, sHi] = range(speed, {std::abs(r.figures.maxSpeed)});

    // Takes axes()[0] as the time axis and axes()[1] as the value axis, the order chartView added
    // them in.
    const auto setAxes = [end](QChartView* view, double lo, double hi) {
        const auto axes = view->chart()->axes();
        static_cast<QValueAxis*>(axes[0])->setRange(0, end);
        auto* y = static_cast<QValueAxis*>(axes[1]);
        y->setRange(lo, hi);
        // May widen the value range to round tick values; the capture line below uses dLo and dHi
        // as computed.
        y->applyNiceNumbers();
    };
    setAxes(distanceView_, dLo, dHi);
    setAxes(speedView_, sLo, sHi);

    // A level that is not finite gets an empty series, so no line.
    orbitLine_->replace(std::isfinite(orbit) ? QList<QPointF>{{0, orbit}, {end, orbit}} : QList<QPointF>{});
    const double maxSpeed = std::abs(r.figures.maxSpeed);
    maxSpeedLine_->replace(std::isfinite(maxSpeed) ? QList<QPointF>{{0, maxSpeed}, {end, maxSpeed}} : QList<QPointF>{});
    const auto& lap = r.summary.settledLap;
    // The band is drawn only when the run settled and both of the lap's bounds are finite.
    if (r.summary.settled && std::isfinite(lap->rMin) && std::isfinite(lap->rMax)) {
        bandLow_->replace({{0, lap->rMin}, {end, lap->rMin}});
        bandHigh_->replace({{0, lap->rMax}, {end, lap->rMax}});
    } else {
        bandLow_->clear();
        bandHigh_->clear();
    }
    // The capture line is vertical at the capture time, spanning the distance plot's value range.
    if (r.summary.captureTime)
        captureLine_->replace({{*r.summary.captureTime, dLo}, {*r.summary.captureTime, dHi}});
    else
        captureLine_->clear();
    captureLine_->setVisible(r.summary.captureTime.has_value());
    // The cursor is placed again, as the axis ranges may have changed.
    applyCursor();
}

void AnalysisWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    replot(); // two points per pixel column of the new width
}

void AnalysisWindow::runStarted(const motion::ShipFigures& figures)
{
    // While running_ is set, field edits only update the note.
    running_ = figures;
    // Debounced and waiting field requests are dropped; the run's figures are analysed instead.
    debounce_.stop();
    pending_.reset();
    // The previous run's step and time are forgotten, so the cursor stays hidden until this run
    // draws a frame.
    cursorStep_.reset();
    cursorTime_.reset();
    request(figures);
    cursorTimer_.start();
    updateNote();
}

void AnalysisWindow::runEnded()
{
    running_.reset();
    cursorTimer_.stop();
    cursorStep_.reset();
    cursorTime_.reset();
    applyCursor();
    updateNote();
    debounce_.start(); // the fields, as they are now, once the dialog has settled
}

void AnalysisWindow::frameDrawn(std::int32_t step)
{
    cursorStep_ = step; // applied by the cursor timer, so a fast Refresh costs no replots
}

void AnalysisWindow::applyCursor()
{
    // The cursor shows only during a run, once a frame has been drawn, and only while the result
    // on screen is of the running figures, whose time axis matches the run.
    const bool show = running_ && cursorStep_ && shown_ && sameFigures(shown_->figures, *running_);
    cursorTime_.reset();
    if (show)
        cursorTime_ = static_cast<double>(*cursorStep_) * running_->delta / 10;
    for (QChartView* view : {distanceView_, speedView_}) {
        QFrame* cursor = view == distanceView_ ? distanceCursor_ : speedCursor_;
        const QRectF area = view->chart()->plotArea();
        const auto* x = static_cast<QValueAxis*>(view->chart()->axes(Qt::Horizontal).at(0));
        // Outside the time axis, or on an axis whose range is empty, the cursor is hidden.
        bool inside = show && *cursorTime_ >= x->min() && *cursorTime_ <= x->max() && x->max() > x->min();
        if (inside) {
            // Maps time linearly into the plot area: 5 s on an axis from 0 to 10, over a 400-pixel
            // area starting at x 50, gives 250.
            const double at = area.left() + (*cursorTime_ - x->min()) / (x->max() - x->min()) * area.width();
            // plotArea is in chart coordinates; it is mapped through the scene into the viewport's
            // coordinates, which the cursor widget is placed in.
            const QPoint top = view->mapFromScene(view->chart()->mapToScene(QPointF(at, area.top())));
            // Two pixels wide, centred on the time, and as tall as the plot area.
            const QRect geometry(top.x() - 1, top.y(), 2, static_cast<int>(area.height()));
            // Set only when it changes, so a cursor that has not moved repaints nothing.
            if (cursor->geometry() != geometry)
                cursor->setGeometry(geometry);
        }
        cursor->setVisible(inside);
    }
}

void AnalysisWindow::updateNote()
{
    // The note is shown only during a run whose figures differ from the dialog's fields.
    const bool differ = running_ && dialog_ && !sameFigures(dialog_->fieldFigures(), *running_);
    note_->setText(differ ? QStringLiteral("The fields differ from the running figures; they are analysed after Stop.")
                          : QString());
}

QString AnalysisWindow::askPath(const QString& title, const QString& name, const QString& filter)
{
    // Qt's own file dialog, not the platform's native one.
    return QFileDialog::getSaveFileName(this, title, name, filter, nullptr, QFileDialog::DontUseNativeDialog);
}

void AnalysisWindow::saveBytes(const QString& path, std::function<QByteArray()> make)
{
    // One save at a time: a second one is reported through saved as failed, without being written.
    if (saver_.busy()) {
        saved({path, QStringLiteral("another save is still being written")});
        return;
    }
    // The mode a new file gets here, read on this thread: umask() sets as it reads.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The bytes are made on the saver thread, so each make captures what it needs by value:
    // options, text or image.
    saver_.start([path, mask, make = std::move(make)](const std::atomic<bool>&) -> Saved {
        const QByteArray bytes = make();
        // Written aside in the same folder and renamed into place, so that a failure
        // leaves no partial file. Plain C library calls: this thread touches no Qt object
        // but the bytes.
        const std::string target = QFile::encodeName(path).toStdString();
        // mkstemp replaces the six X's in place with a unique name and creates that file, open,
        // with mode 0600.
        std::string aside = target + ".XXXXXX";
        const int fd = mkstemp(aside.data());
        if (fd < 0)
            return {path, QString::fromLocal8Bit(std::strerror(errno))};
        const char* p = bytes.constData();
        std::size_t left = static_cast<std::size_t>(bytes.size());
        int error = 0;
        // Loops over short writes and retries on EINTR; any other error ends the loop.
        while (left > 0 && error == 0) {
            const ssize_t n = ::write(fd, p, left);
            if (n < 0 && errno != EINTR)
                error = errno;
            else if (n > 0)
                p += n, left -= static_cast<std::size_t>(n);
        }
        if (::fchmod(fd, 0666 & ~mask) != 0 && error == 0) // as a new file would be, not mkstemp's 0600
            error = errno;
        // A close error counts too, as close may report a failed write.
        if (::close(fd) != 0 && error == 0)
            error = errno;
        // Renamed only when every step succeeded; rename replaces any file already at the target
        // in one step.
        if (error == 0 && std::rename(aside.c_str(), target.c_str()) != 0)
            error = errno;
        if (error != 0) {
            // The aside file is removed on any failure, whether or not it was written.
            std::remove(aside.c_str());
            return {path, QString::fromLocal8Bit(std::strerror(error))};
        }
        return {path, QString()};
    });
}

void AnalysisWindow::saved(const Saved& outcome)
{
    // An empty error means the save succeeded.
    const auto& [path, error] = outcome;
    if (!error.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Orbit analysis"), QStringLiteral("Could not save %1: %2").arg(path, error));
    // Emitted for failures too, with the error text, after any warning box is closed.
    emit saveFinished(path, error);
}

void AnalysisWindow::saveDataTo(const QString& path)
{
    // With nothing shown, nothing is saved: no file and no signal.
    if (!shown_)
        return;
    trace::TraceOptions options;
    options.figures = shown_->figures;
    // The data file is made from the shown figures and frame count alone, not from the plotted
    // points.
    options.frames = shown_->frames;
    saveBytes(path, [options] {
        char* data = nullptr;
        std::size_t size = 0;
        // open_memstream gathers the output in a malloc'd buffer; after fclose, data and size hold
        // it, and it is freed once copied into the QByteArray.
        std::FILE* f = open_memstream(&data, &size);
        trace::writeTrace(options, f, 1);
        std::fclose(f);
        QByteArray bytes(data, static_cast<qsizetype>(size));
        std::free(data);
        return bytes;
    });
}

void AnalysisWindow::saveSummaryTo(const QString& path)
{
    if (!shown_)
        return;
    // A header line and one row for the shown summary, each ending in a newline.
    const std::string text = analysis::summaryHeader() + "\n" + analysis::summaryRow(shown_->summary) + "\n";
    saveBytes(path, [text] { return QByteArray::fromStdString(text); });
}

void AnalysisWindow::savePlotsTo(const QString& path)
{
    // Grabbed here, as widgets can only be painted on the user-interface thread; only the PNG
    // encoding runs on the saver thread.
    const QImage image = plots_->grab().toImage();
    saveBytes(path, [image] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    });
}
