#include "app/map/mapview.h"

#include "app/map/mapcanvas.h"
#include "app/map/maprequirements.h"
#include "app/map/seekinput.h"
#include "platform/placement.h"
#include "run/fieldtext.h"
#include "run/rundialog.h"
#include "tuning/figuretext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

constexpr int OutcomeCount = 10;
constexpr QSize DefaultSize(980, 720);
constexpr int Gap = 8; // between the dialog and the window beside it
/// The figures a new map shows across and up.
constexpr analysis::Figure DefaultAcross = analysis::Figure::Agility;
constexpr analysis::Figure DefaultUp = analysis::Figure::MaxSpeed;

bool sameAxis(const analysis::Axis& a, const analysis::Axis& b)
{
    return a.figure == b.figure && a.from == b.from && a.to == b.to && a.count == b.count && a.scale == b.scale;
}

/// The two requests give the same map.
bool sameRequest(const analysis::GridRequest& a, const analysis::GridRequest& b)
{
    return sameAxis(a.across, b.across) && sameAxis(a.up, b.up) &&
           sameOffAxes(a.figures, b.figures, a.across.figure, a.up.figure) && a.horizon.frames == b.horizon.frames &&
           a.horizon.cap == b.horizon.cap && a.horizon.lapsAfterSettled == b.horizon.lapsAfterSettled;
}

} // namespace

bool sameOffAxes(const motion::ShipFigures& a, const motion::ShipFigures& b, analysis::Figure x, analysis::Figure y)
{
    for (int k = 0; k < motion::FigureCount; ++k) {
        const auto f = static_cast<analysis::Figure>(k);
        if (f == x || f == y)
            continue;
        const double u = analysis::figureOf(a, f), v = analysis::figureOf(b, f);
        if (!(u == v) && !(std::isnan(u) && std::isnan(v)))
            return false;
    }
    return true;
}

unsigned mapThreads()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

double mapFieldNumber(const QLineEdit* edit)
{
    const QString text = edit->text();
    return run::fieldTextToDouble(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}

void setShipFigure(ship::Figures& f, analysis::Figure figure, double v)
{
    f.*motion::memberOf(motion::fieldOf(figure)) = v;
}

QComboBox* figureBox(analysis::Figure current)
{
    auto* box = new QComboBox;
    for (int k = 0; k < motion::FigureCount; ++k)
        box->addItem(figureTitle(static_cast<analysis::Figure>(k)));
    box->setCurrentIndex(static_cast<int>(current));
    return box;
}

MapView::MapView(run::RunDialog* dialog, QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , dialog_(dialog)
    , seeker_([this](platform::JobRunner<analysis::SeekResult>::Outcome o) {
        seek_->setEnabled(true);
        note({});
        const std::optional<analysis::SeekRequest> r = std::exchange(seeking_, std::nullopt);
        if (!o.result) {
            note(QStringLiteral("Seek failed: ") + o.error);
            emit seekFinished({}, o.error);
            return;
        }
        emit seekFinished(*o.result, {});
        if (!r || !isVisible())
            return;
        // An answer is a value of one figure with the others as they were: put into fields
        // whose other figures have changed since, it would not meet the target.
        if (const auto now = dialogFigures(); now && !sameOffAxes(*now, r->figures, r->figure, r->figure)) {
            note(QStringLiteral("The fields changed during the seek; its answers were for the figures "
                                "before, so seek again."));
            return;
        }
        // From the event loop, not from inside the runner's hand-over; dropped if the map goes first.
        QMetaObject::invokeMethod(
            this, [this, request = *r, result = std::move(*o.result)] { offerAnswers(request, result); },
            Qt::QueuedConnection);
    })
    , saver_([this](platform::JobRunner<std::pair<QString, QString>>::Outcome o) {
        if (o.result)
            saveDone(o.result->first, o.result->second);
        else
            saveDone(savingPath_, o.error);
    })
    , computer_([this](platform::JobRunner<analysis::Grid>::Outcome o) { gridDone(std::move(o)); })
{
    setWindowTitle(QStringLiteral("Map"));
    canvas_ = new MapCanvas;
    acrossFigure_ = figureBox(DefaultAcross);
    upFigure_ = figureBox(DefaultUp);
    acrossFigure_->setObjectName(QStringLiteral("acrossFigure"));
    upFigure_->setObjectName(QStringLiteral("upFigure"));
    acrossFrom_ = new QLineEdit;
    acrossTo_ = new QLineEdit;
    upFrom_ = new QLineEdit;
    upTo_ = new QLineEdit;
    for (QLineEdit* e : {acrossFrom_, acrossTo_, upFrom_, upTo_})
        e->setMaximumWidth(90);
    acrossLog_ = new QCheckBox(QStringLiteral("log"));
    upLog_ = new QCheckBox(QStringLiteral("log"));
    acrossLog_->setChecked(true); // the default range runs from a quarter to four times
    upLog_->setChecked(true);
    size_ = new QComboBox;
    for (int n : {64, 128, 256})
        size_->addItem(QStringLiteral("%1 x %1").arg(n), n);
    colour_ = new QComboBox;
    for (int k = 0; k < OutcomeCount; ++k)
        colour_->addItem(QString::fromLatin1(analysis::nameOf(static_cast<analysis::Outcome>(k))));
    colour_->setCurrentIndex(static_cast<int>(analysis::Outcome::Offset));
    target_ = new QLineEdit;
    target_->setPlaceholderText(QStringLiteral("none"));
    target_->setMaximumWidth(90);
    seek_ = new QPushButton(QStringLiteral("Seek..."));
    requirements_ = new MapRequirements(canvas_, dialog, [this](const QString& text) { note(text); }, this);
    auto* saveCsv = saveCsv_ = new QPushButton(QStringLiteral("Save map as CSV..."));
    saveCsv->setObjectName(QStringLiteral("saveCsv"));
    auto* savePng = savePng_ = new QPushButton(QStringLiteral("Save map as PNG..."));
    savePng->setObjectName(QStringLiteral("savePng"));
    showCsvReady();
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setMaximumWidth(160);
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("status"));
    status_->setMinimumWidth(400);
    waiting_ = new QLabel(QStringLiteral("The fields differ from the running figures off the axes; the map "
                                         "follows them after Stop."));
    waiting_->setObjectName(QStringLiteral("waiting"));
    waiting_->setWordWrap(true);
    waiting_->setStyleSheet(QStringLiteral("color: #a05000"));
    waiting_->hide();

    auto* axes = new QHBoxLayout;
    const auto addAxis = [axes](const QString& name, QComboBox* figure, QLineEdit* from, QLineEdit* to,
                                QCheckBox* log) {
        axes->addWidget(new QLabel(name));
        axes->addWidget(figure);
        axes->addWidget(from);
        axes->addWidget(new QLabel(QStringLiteral("to")));
        axes->addWidget(to);
        axes->addWidget(log);
        axes->addSpacing(16);
    };
    addAxis(QStringLiteral("Across"), acrossFigure_, acrossFrom_, acrossTo_, acrossLog_);
    addAxis(QStringLiteral("Up"), upFigure_, upFrom_, upTo_, upLog_);
    axes->addWidget(size_);
    axes->addStretch();
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(new QLabel(QStringLiteral("Colour")));
    colourRow->addWidget(colour_);
    targetLabel_ = new QLabel;
    targetLabel_->setObjectName(QStringLiteral("targetLabel"));
    colourRow->addWidget(targetLabel_);
    colourRow->addWidget(target_);
    colourRow->addWidget(seek_);
    colourRow->addWidget(requirements_->button());
    colourRow->addStretch();
    colourRow->addWidget(saveCsv);
    colourRow->addWidget(savePng);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(status_, 1);
    statusRow->addWidget(progress_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(axes);
    layout->addLayout(colourRow);
    layout->addWidget(canvas_, 1);
    layout->addWidget(waiting_);
    layout->addLayout(statusRow);
    resize(DefaultSize);

    const motion::ShipFigures now = dialog ? dialog->figures().motion() : motion::ShipFigures{};
    setDefaultRange(true, analysis::figureOf(now, DefaultAcross));
    setDefaultRange(false, analysis::figureOf(now, DefaultUp));

    connect(&progressBell_, &platform::JobBell::rung, this, &MapView::showProgress, Qt::QueuedConnection);
    connect(&saveBell_, &platform::JobBell::rung, this, &MapView::showSaveProgress, Qt::QueuedConnection);
    connect(canvas_, &MapCanvas::cellHovered, this, &MapView::hover);
    connect(canvas_, &MapCanvas::cellClicked, this,
            [this](int i, int j) { chooseCell(static_cast<std::size_t>(i), static_cast<std::size_t>(j)); });

    connect(acrossFigure_, &QComboBox::currentIndexChanged, this, [this] { axisFigureChanged(true); });
    connect(upFigure_, &QComboBox::currentIndexChanged, this, [this] { axisFigureChanged(false); });
    for (QLineEdit* e : {acrossFrom_, acrossTo_, upFrom_, upTo_})
        connect(e, &QLineEdit::editingFinished, this, &MapView::restart);
    for (QCheckBox* b : {acrossLog_, upLog_})
        connect(b, &QCheckBox::toggled, this, &MapView::restart);
    connect(size_, &QComboBox::currentIndexChanged, this, &MapView::restart);
    connect(colour_, &QComboBox::currentIndexChanged, this, [this](int k) {
        canvas_->setColour(static_cast<analysis::Outcome>(k));
        showTargetUnit(); // the target is typed in the colour's unit
        canvas_->setTarget(targetValue());
    });
    showTargetUnit();
    connect(target_, &QLineEdit::textChanged, this, [this] { canvas_->setTarget(targetValue()); });
    connect(seek_, &QPushButton::clicked, this, &MapView::seekDialog);
    connect(saveCsv, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save map as CSV"), QStringLiteral("map.csv"),
                                                          QStringLiteral("CSV (*.csv)"));
        if (!path.isEmpty())
            saveCsvTo(path);
    });
    connect(savePng, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save map as PNG"), QStringLiteral("map.png"),
                                                          QStringLiteral("PNG (*.png)"));
        if (!path.isEmpty())
            savePngTo(path);
    });

    if (dialog) {
        running_ = dialog->runFigures(); // opened during a run, it shows that run
        connect(dialog, &run::RunDialog::figuresChanged, this, &MapView::figuresChanged);
        connect(dialog, &run::RunDialog::fieldsDifferFromRunChanged, this, &MapView::updateWaiting);
        connect(dialog, &run::RunDialog::runStarted, this, &MapView::runStarted);
        connect(dialog, &run::RunDialog::runEnded, this, &MapView::runEnded);
    }
    updateWaiting();
    canvas_->setCross(dialogFigures());
    restart();
}

MapView::~MapView() = default;

void MapView::placeBeside(QWidget* dialog)
{
    const std::optional<platform::DialogFrame> d = platform::dialogFrame(*dialog);
    if (!d)
        return;
    // Beside the dialog where it stands: the analysis window stands beside it too, and
    // moving the dialog would put it under that window. Only where there is no room for the
    // map either side does the dialog move as the window's rules move it.
    if (const std::optional<QRect> at = platform::placeByStandingDialog(
            d->room, d->frame, d->controlsLeft, DefaultSize + d->margins, minimumSizeHint() + d->margins, Gap)) {
        resize(at->size() - d->margins);
        move(at->topLeft());
        return;
    }
    // Narrowed as far as its rows of controls allow, where the screen leaves no more.
    const platform::Placement p = platform::placeBeside(d->room, d->frame, d->controlsLeft, DefaultSize + d->margins,
                                                        minimumSizeHint() + d->margins, Gap);
    dialog->move(p.dialog);
    resize(p.window.size() - d->margins);
    move(p.window.topLeft());
}

void MapView::keepClearOf(QWidget* dialog)
{
    const std::optional<platform::DialogFrame> d = platform::dialogFrame(*dialog);
    if (!d)
        return;
    const QRect fields(d->frame.topLeft() + QPoint(d->controlsLeft - Gap, 0), d->frame.bottomRight());
    if (frameGeometry().intersects(fields))
        placeBeside(dialog);
}

void MapView::showTargetUnit()
{
    const bool percent = inPercent(static_cast<analysis::Outcome>(colour_->currentIndex()));
    targetLabel_->setText(percent ? QStringLiteral("Target (%)") : QStringLiteral("Target"));
    target_->setToolTip(percent ? QStringLiteral("The offset whose line is drawn, in percent of BaseOrbit (0.5 is "
                                                 "half a percent)")
                                : QStringLiteral("The value of the colour's figure whose line is drawn"));
}

std::optional<double> MapView::targetValue() const
{
    const bool percent = inPercent(static_cast<analysis::Outcome>(colour_->currentIndex()));
    const double v = percent ? percentFieldFraction(target_->text()) : mapFieldNumber(target_);
    if (target_->text().trimmed().isEmpty() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

analysis::Axis MapView::axisOf(const QComboBox* figure, const QLineEdit* from, const QLineEdit* to,
                               const QCheckBox* log) const
{
    analysis::Axis a;
    a.figure = static_cast<analysis::Figure>(figure->currentIndex());
    a.from = mapFieldNumber(from);
    a.to = mapFieldNumber(to);
    a.count = static_cast<std::size_t>(size_->currentData().toInt());
    a.scale = log->isChecked() ? analysis::AxisScale::Log : analysis::AxisScale::Linear;
    return a;
}

analysis::Axis MapView::acrossAxis() const
{
    return axisOf(acrossFigure_, acrossFrom_, acrossTo_, acrossLog_);
}

analysis::Axis MapView::upAxis() const
{
    return axisOf(upFigure_, upFrom_, upTo_, upLog_);
}

void MapView::setAxes(const analysis::Axis& across, const analysis::Axis& up)
{
    const QSignalBlocker blocks[] = {QSignalBlocker(acrossFigure_), QSignalBlocker(upFigure_), QSignalBlocker(acrossLog_),
                                     QSignalBlocker(upLog_), QSignalBlocker(size_)};
    acrossFigure_->setCurrentIndex(static_cast<int>(across.figure));
    upFigure_->setCurrentIndex(static_cast<int>(up.figure));
    acrossFrom_->setText(QString::number(across.from, 'g', QLocale::FloatingPointShortest));
    acrossTo_->setText(QString::number(across.to, 'g', QLocale::FloatingPointShortest));
    upFrom_->setText(QString::number(up.from, 'g', QLocale::FloatingPointShortest));
    upTo_->setText(QString::number(up.to, 'g', QLocale::FloatingPointShortest));
    acrossLog_->setChecked(across.scale == analysis::AxisScale::Log);
    upLog_->setChecked(up.scale == analysis::AxisScale::Log);
    if (size_->findData(static_cast<int>(across.count)) < 0)
        size_->addItem(QStringLiteral("%1 x %1").arg(across.count), static_cast<int>(across.count));
    size_->setCurrentIndex(size_->findData(static_cast<int>(across.count)));
    restart();
}

void MapView::setColour(analysis::Outcome outcome)
{
    colour_->setCurrentIndex(static_cast<int>(outcome));
}

void MapView::setTarget(std::optional<double> target)
{
    const bool percent = inPercent(static_cast<analysis::Outcome>(colour_->currentIndex()));
    target_->setText(!target  ? QString()
                     : percent ? percentFieldText(*target)
                               : QString::number(*target, 'g', QLocale::FloatingPointShortest));
}

void MapView::setDefaultRange(bool across, double v)
{
    // From a quarter to four times the value on a logarithmic scale; a value of 0 or below
    // has no such scale, so it gets a linear one (and 0 the range -1 to 1).
    const QSignalBlocker quiet(across ? acrossLog_ : upLog_);
    (across ? acrossLog_ : upLog_)->setChecked(v > 0);
    const double lo = v == 0 ? -1 : std::min(v / 4, v * 4), hi = v == 0 ? 1 : std::max(v / 4, v * 4);
    // An infinity as the fields type it, so that it reads back as what it is.
    const auto text = [](double x) { return std::isfinite(x) ? mapNumber(x) : QString::fromStdString(tuning::typedText(x)); };
    (across ? acrossFrom_ : upFrom_)->setText(text(lo));
    (across ? acrossTo_ : upTo_)->setText(text(hi));
}

void MapView::axisFigureChanged(bool across)
{
    if (!dialog_)
        return;
    const auto figure = static_cast<analysis::Figure>((across ? acrossFigure_ : upFigure_)->currentIndex());
    setDefaultRange(across, analysis::figureOf(dialog_->figures().motion(), figure));
    restart();
}

void MapView::stopComputing()
{
    computer_.cancel();
    full_.reset();
    cellsDone_.reset(); // a cancelled job's late cells and rings move no bar
}

analysis::GridRequest MapView::request() const
{
    analysis::GridRequest r;
    r.figures = followedFigures().value_or(motion::ShipFigures{});
    r.across = acrossAxis();
    r.up = upAxis();
    r.horizon.cap = FrameCap;
    return r;
}

void MapView::restart()
{
    updateWaiting(); // the axes decide which edits wait
    if (!isVisible()) { // the axes changed while hidden: computed when shown
        stale_ = true;
        return;
    }
    stale_ = false;
    const analysis::GridRequest wanted = request();
    QString error;
    // Named with its range as the fields show it, so that the one to mend is plain.
    const auto axisFault = [](const analysis::Axis& a, const QString& axis, const QLineEdit* from, const QLineEdit* to) {
        const std::string e = analysis::axisError(a);
        return e.empty() ? QString()
                         : QStringLiteral("the %1 axis, %2 from %3 to %4: %5")
                               .arg(axis, figureTitle(a.figure), from->text().trimmed(), to->text().trimmed(),
                                    QString::fromStdString(e));
    };
    error = axisFault(wanted.across, QStringLiteral("Across"), acrossFrom_, acrossTo_);
    if (error.isEmpty())
        error = axisFault(wanted.up, QStringLiteral("Up"), upFrom_, upTo_);
    if (error.isEmpty() && wanted.across.figure == wanted.up.figure)
        error = QStringLiteral("the two axes need different figures");
    if (!error.isEmpty()) {
        stopComputing();
        progress_->reset();
        error = QStringLiteral("Cannot map: ") + error;
        canvas_->setMessage(error); // where no map was shown yet, in place of "Computing"
        note(error);
        return;
    }
    canvas_->setMessage(QStringLiteral("Computing the map..."));
    // Only the fault mended goes: a seek's word that the fields changed under it stays, as
    // this map follows that very change.
    if (note_.startsWith(QStringLiteral("Cannot map: ")))
        note({});
    mapped_ = wanted.figures;
    // A range field left without a change, or the figures back to those of the map shown or
    // under way: nothing new to compute.
    if (const auto grid = shown(); grid && !shownCoarse_ && sameRequest(grid->request, wanted)) {
        stopComputing();
        progress_->setValue(progress_->maximum());
        return;
    }
    if (computer_.busy() && computing_ && sameRequest(*computing_, wanted))
        return;
    computing_ = wanted;
    ++starts_;
    // A ship found on the map shown would be put in for axes or figures no longer mapped.
    requirements_->cancelSearch(QStringLiteral("Nearest passing ship cancelled: the map changed"));
    analysis::GridRequest coarse = wanted;
    coarse.across.count = std::min(wanted.across.count, CoarseCount);
    coarse.up.count = std::min(wanted.up.count, CoarseCount);
    const bool twoMaps = coarse.across.count != wanted.across.count || coarse.up.count != wanted.up.count;
    cells_ = coarse.across.count * coarse.up.count + (twoMaps ? wanted.across.count * wanted.up.count : 0);
    cellsDone_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    progress_->setRange(0, static_cast<int>(cells_));
    progress_->setValue(0);
    full_ = twoMaps ? std::optional(wanted) : std::nullopt;
    startGrid(coarse, twoMaps);
}

void MapView::startGrid(const analysis::GridRequest& request, bool coarse)
{
    computingCoarse_ = coarse;
    const auto counter = cellsDone_;
    const std::uint64_t total = cells_;
    platform::JobBell* bell = &progressBell_; // outlives the job: computer_ joins its thread first
    computer_.start([request, counter, total, bell](const std::atomic<bool>& cancel) {
        return analysis::computeGrid(request, mapThreads(), &cancel, [counter, total, bell] {
            const std::uint64_t n = counter->fetch_add(1, std::memory_order_relaxed) + 1;
            if (n * 100 / total != (n - 1) * 100 / total)
                emit bell->rung();
        });
    });
}

void MapView::gridDone(platform::JobRunner<analysis::Grid>::Outcome outcome)
{
    if (!outcome.result) {
        full_.reset();
        progress_->reset();
        note(QStringLiteral("Cannot map: ") + outcome.error);
        return;
    }
    if (!outcome.result->complete)
        return;
    const bool coarse = computingCoarse_;
    shownCoarse_ = coarse;
    canvas_->setGrid(std::make_shared<const analysis::Grid>(std::move(*outcome.result)), coarse);
    showCsvReady();
    requirements_->gridShown();
    if (coarse && full_)
        startGrid(*std::exchange(full_, std::nullopt), false);
    else
        progress_->setValue(progress_->maximum());
    emit updated();
}

void MapView::showCsvReady()
{
    savePng_->setEnabled(shown() != nullptr);
    savePng_->setToolTip(shown() ? QStringLiteral("Saves the map as a picture, with its colour bar and legend")
                                 : QStringLiteral("Ready once a map is shown"));
    const bool ready = shown() && !shownCoarse_;
    saveCsv_->setEnabled(ready);
    saveCsv_->setToolTip(ready ? QStringLiteral("Saves each cell's summary as trevalo-trace --summary prints it")
                               : QStringLiteral("Ready once the full map is computed"));
}

void MapView::showProgress()
{
    if (cellsDone_)
        progress_->setValue(static_cast<int>(std::min(cellsDone_->load(std::memory_order_relaxed), cells_)));
}
