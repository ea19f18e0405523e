#include "app/workbench/mapview.h"

#include "app/workbench/colourmap.h"
#include "run/fieldtext.h"
#include "run/rundialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int DebounceMs = 150;
constexpr int PollMs = 4;

const char* const FigureTitles[] = {"MaxSpeed", "BaseOrbit", "Mass", "Agility", "Delta"};
const char* const OutcomeNames[] = {"capture_time", "period",          "r_min",     "r_mean",     "r_max",
                                    "offset",       "closest_approach", "speed_min", "speed_mean", "speed_max"};

double figureOf(const motion::ShipFigures& f, analysis::Figure figure)
{
    switch (figure) {
    case analysis::Figure::MaxSpeed: return f.maxSpeed;
    case analysis::Figure::BaseOrbit: return f.baseOrbit;
    case analysis::Figure::Mass: return f.mass;
    case analysis::Figure::Agility: return f.agility;
    case analysis::Figure::Delta: return f.delta;
    }
    return 0;
}

void setFigure(ship::Figures& f, analysis::Figure figure, double v)
{
    switch (figure) {
    case analysis::Figure::MaxSpeed: f.maxSpeed = v; break;
    case analysis::Figure::BaseOrbit: f.baseOrbit = v; break;
    case analysis::Figure::Mass: f.mass = v; break;
    case analysis::Figure::Agility: f.agility = v; break;
    case analysis::Figure::Delta: f.delta = v; break;
    }
}

/// The figures off the two axes are equal (NaN equals itself).
bool sameOffAxes(const motion::ShipFigures& a, const motion::ShipFigures& b, analysis::Figure x, analysis::Figure y)
{
    for (int k = 0; k < 5; ++k) {
        const auto f = static_cast<analysis::Figure>(k);
        if (f == x || f == y)
            continue;
        const double u = figureOf(a, f), v = figureOf(b, f);
        if (!(u == v) && !(std::isnan(u) && std::isnan(v)))
            return false;
    }
    return true;
}

QString number(double v)
{
    return QString::number(v, 'g', 6);
}

double readNumber(const QLineEdit* edit)
{
    const QString text = edit->text();
    return run::fieldTextToDouble(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}

/// Where value v lies along an axis, 0 at its first value and 1 at its last.
double axisFraction(const analysis::Axis& axis, double v)
{
    if (axis.scale == analysis::AxisScale::Log)
        return std::log(v / axis.from) / std::log(axis.to / axis.from);
    return (v - axis.from) / (axis.to - axis.from);
}

double axisValueAt(const analysis::Axis& axis, double fraction)
{
    if (axis.scale == analysis::AxisScale::Log)
        return axis.from * std::pow(axis.to / axis.from, fraction);
    return axis.from + (axis.to - axis.from) * fraction;
}

} // namespace

/// Draws the map with its axes, colour bar and legend; hover and click go to the view.
class MapCanvas : public QWidget {
public:
    explicit MapCanvas(MapView* view) : view_(view)
    {
        setMouseTracking(true);
        setMinimumSize(560, 420);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Base);
    }

    /// The rectangle the cells fill.
    QRect plotRect() const { return rect().adjusted(78, 14, -230, -52); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        draw(p);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const auto cell = view_->cellAt(event->position().toPoint());
        const QString text = cell ? view_->cellText(cell->first, cell->second) : QString();
        view_->status_->setText(text);
        if (cell)
            QToolTip::showText(event->globalPosition().toPoint(), text, this);
        else
            QToolTip::hideText();
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        if (const auto cell = view_->cellAt(event->position().toPoint()))
            view_->chooseCell(cell->first, cell->second);
    }

public:
    void draw(QPainter& p) const
    {
        p.setRenderHint(QPainter::Antialiasing);
        const auto grid = view_->shown_;
        const QRect plot = plotRect();
        p.fillRect(rect(), palette().base());
        if (!grid) {
            p.drawText(plot, Qt::AlignCenter, QStringLiteral("Computing the map..."));
            return;
        }
        const std::size_t nx = grid->acrossValues.size(), ny = grid->upValues.size();
        const analysis::Outcome outcome = view_->colour();
        std::vector<double> value(nx * ny, std::nan(""));
        double lo = INFINITY, hi = -INFINITY;
        for (std::size_t k = 0; k < value.size(); ++k) {
            const analysis::Summary& s = grid->cells[k];
            if (!s.settled)
                continue;
            if (const auto v = analysis::outcomeOf(s, outcome); v && std::isfinite(*v)) {
                value[k] = *v;
                lo = std::min(lo, *v);
                hi = std::max(hi, *v);
            }
        }
        if (!(lo <= hi))
            lo = 0, hi = 1;
        if (lo == hi)
            hi = lo + 1;

        const QColor neutral(0xc8, 0xc8, 0xc8);
        QImage cells(static_cast<int>(nx), static_cast<int>(ny), QImage::Format_RGB32);
        for (std::size_t j = 0; j < ny; ++j)
            for (std::size_t i = 0; i < nx; ++i) {
                const double v = value[j * nx + i];
                const QColor c = std::isnan(v) ? neutral : viridis((v - lo) / (hi - lo));
                cells.setPixel(static_cast<int>(i), static_cast<int>(ny - 1 - j), c.rgb());
            }
        p.drawImage(QRectF(plot), cells);
        const double cw = plot.width() / static_cast<double>(nx), ch = plot.height() / static_cast<double>(ny);
        // Not settled: hatched over the neutral colour.
        p.setPen(Qt::NoPen);
        p.setBrush(QBrush(QColor(0x70, 0x70, 0x70), Qt::BDiagPattern));
        for (std::size_t j = 0; j < ny; ++j)
            for (std::size_t i = 0; i < nx; ++i)
                if (!grid->cells[j * nx + i].settled)
                    p.drawRect(QRectF(plot.left() + cw * static_cast<double>(i),
                                      plot.bottom() + 1 - ch * static_cast<double>(j + 1), cw, ch));
        const auto toScreen = [&](double ci, double cj) {
            return QPointF(plot.left() + (ci + 0.5) * cw, plot.bottom() + 1 - (cj + 0.5) * ch);
        };

        // The target's contour.
        if (view_->targetValue()) {
            p.setPen(QPen(Qt::white, 2.5));
            const auto segments = analysis::contour(value, nx, ny, *view_->targetValue());
            for (const auto& s : segments)
                p.drawLine(toScreen(s.x0, s.y0), toScreen(s.x1, s.y1));
            p.setPen(QPen(QColor(0xd0, 0x20, 0x20), 1.2));
            for (const auto& s : segments)
                p.drawLine(toScreen(s.x0, s.y0), toScreen(s.x1, s.y1));
        }

        // The current figures: a cross.
        if (view_->dialog_) {
            const motion::ShipFigures now = view_->dialog_->fieldFigures();
            const auto& ax = grid->request.across;
            const auto& ay = grid->request.up;
            const double fx = axisFraction(ax, figureOf(now, ax.figure)),
                         fy = axisFraction(ay, figureOf(now, ay.figure));
            if (std::isfinite(fx) && std::isfinite(fy) && fx >= 0 && fx <= 1 && fy >= 0 && fy <= 1) {
                const QPointF c = toScreen(fx * static_cast<double>(nx - 1), fy * static_cast<double>(ny - 1));
                for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 4.0}, std::pair{QColor(Qt::black), 2.0}}) {
                    p.setPen(QPen(colour, width));
                    p.drawLine(c + QPointF(-8, -8), c + QPointF(8, 8));
                    p.drawLine(c + QPointF(-8, 8), c + QPointF(8, -8));
                }
            }
        }

        // Axes: ticks at the ends and between, values at the cells' centres.
        p.setPen(palette().text().color());
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(plot).adjusted(0, 0, 0, 0));
        const QFontMetrics fm = p.fontMetrics();
        for (int t = 0; t <= 4; ++t) {
            const double f = t / 4.0;
            const QPointF bx = toScreen(f * static_cast<double>(nx - 1), 0);
            const double x = bx.x();
            p.drawLine(QPointF(x, plot.bottom() + 1), QPointF(x, plot.bottom() + 5));
            const QString tx = number(axisValueAt(grid->request.across, f));
            p.drawText(QPointF(x - fm.horizontalAdvance(tx) / 2.0, plot.bottom() + 5 + fm.ascent()), tx);
            const double y = toScreen(0, f * static_cast<double>(ny - 1)).y();
            p.drawLine(QPointF(plot.left() - 5, y), QPointF(plot.left(), y));
            const QString ty = number(axisValueAt(grid->request.up, f));
            p.drawText(QPointF(plot.left() - 8 - fm.horizontalAdvance(ty), y + fm.ascent() / 2.0 - 1), ty);
        }
        const auto scaleName = [](const analysis::Axis& a) {
            return QString::fromLatin1(FigureTitles[static_cast<int>(a.figure)]) +
                   (a.scale == analysis::AxisScale::Log ? QStringLiteral(" (log)") : QString());
        };
        QFont bold = p.font();
        bold.setBold(true);
        p.setFont(bold);
        p.drawText(QRect(plot.left(), plot.bottom() + 22, plot.width(), fm.height() + 4), Qt::AlignCenter,
                   scaleName(grid->request.across));
        p.save();
        p.translate(14, plot.center().y());
        p.rotate(-90);
        p.drawText(QRect(-plot.height() / 2, -fm.height() + 4, plot.height(), fm.height() + 4), Qt::AlignCenter,
                   scaleName(grid->request.up));
        p.restore();

        // The colour bar and its scale.
        const QRect bar(plot.right() + 24, plot.top(), 22, plot.height() * 2 / 3);
        p.drawText(QPointF(bar.left(), bar.top() - 2 + fm.ascent() - fm.height() + 2),
                   QString::fromLatin1(OutcomeNames[static_cast<int>(outcome)]));
        p.setFont(font());
        for (int y = 0; y < bar.height(); ++y)
            p.fillRect(QRect(bar.left(), bar.bottom() - y, bar.width(), 1),
                       viridis(y / static_cast<double>(bar.height() - 1)));
        p.setPen(palette().text().color());
        p.drawRect(bar);
        for (int t = 0; t <= 4; ++t) {
            const double y = bar.bottom() - t / 4.0 * (bar.height() - 1);
            p.drawLine(QPointF(bar.right(), y), QPointF(bar.right() + 4, y));
            p.drawText(QPointF(bar.right() + 7, y + fm.ascent() / 2.0 - 1), number(lo + (hi - lo) * t / 4.0));
        }

        // The legend.
        int ly = bar.bottom() + 18;
        const int lx = bar.left();
        const QRect swatch(lx, ly, 18, 14);
        p.fillRect(swatch, neutral);
        p.setBrush(QBrush(QColor(0x70, 0x70, 0x70), Qt::BDiagPattern));
        p.drawRect(swatch);
        p.setBrush(Qt::NoBrush);
        p.drawText(QPointF(lx + 24, ly + fm.ascent()),
                   QStringLiteral("not settled in %1 frames").arg(grid->request.horizon.cap));
        ly += 20;
        p.fillRect(QRect(lx, ly, 18, 14), neutral);
        p.drawRect(QRect(lx, ly, 18, 14));
        p.drawText(QPointF(lx + 24, ly + fm.ascent()), QStringLiteral("no value"));
        ly += 20;
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(QPointF(lx + 4, ly + 2), QPointF(lx + 14, ly + 12));
        p.drawLine(QPointF(lx + 4, ly + 12), QPointF(lx + 14, ly + 2));
        p.setPen(palette().text().color());
        p.drawText(QPointF(lx + 24, ly + fm.ascent()), QStringLiteral("current figures"));
        if (view_->targetValue()) {
            ly += 20;
            p.setPen(QPen(QColor(0xd0, 0x20, 0x20), 2));
            p.drawLine(QPointF(lx, ly + 7), QPointF(lx + 18, ly + 7));
            p.setPen(palette().text().color());
            p.drawText(QPointF(lx + 24, ly + fm.ascent()),
                       QStringLiteral("%1 = %2").arg(QString::fromLatin1(OutcomeNames[static_cast<int>(outcome)]),
                                                     number(*view_->targetValue())));
        }
        if (!grid->complete || grid->acrossValues.size() < grid->request.across.count) {
            ly += 20;
            p.drawText(QPointF(lx, ly + fm.ascent()), QStringLiteral("(coarse)"));
        }
    }

private:
    MapView* view_;
};

MapView::MapView(run::RunDialog* dialog, WorkbenchController::Fields fields, QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , dialog_(dialog)
    , fields_(std::move(fields))
    , seeker_([this](Background<analysis::SeekResult>::Outcome o) {
        if (o.result) {
            seekDone(std::move(*o.result));
            return;
        }
        seek_->setEnabled(true);
        seeking_.reset();
        status_->setText(QStringLiteral("Seek failed: ") + o.error);
    })
    , saver_([this](Background<std::pair<QString, QString>>::Outcome o) {
        if (o.result)
            saveDone(o.result->first, o.result->second);
        else
            saveDone(savingPath_, o.error);
    })
{
    setWindowTitle(QStringLiteral("Map"));
    canvas_ = new MapCanvas(this);
    const auto figureBox = [](int current) {
        auto* box = new QComboBox;
        for (const char* name : FigureTitles)
            box->addItem(QString::fromLatin1(name));
        box->setCurrentIndex(current);
        return box;
    };
    acrossFigure_ = figureBox(static_cast<int>(analysis::Figure::Agility));
    upFigure_ = figureBox(static_cast<int>(analysis::Figure::MaxSpeed));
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
    for (const char* name : OutcomeNames)
        colour_->addItem(QString::fromLatin1(name));
    colour_->setCurrentIndex(static_cast<int>(analysis::Outcome::Offset));
    target_ = new QLineEdit;
    target_->setPlaceholderText(QStringLiteral("none"));
    target_->setMaximumWidth(90);
    seek_ = new QPushButton(QStringLiteral("Seek..."));
    auto* saveCsv = new QPushButton(QStringLiteral("Save map as CSV..."));
    auto* savePng = new QPushButton(QStringLiteral("Save map as PNG..."));
    progress_ = new QProgressBar;
    progress_->setMaximumWidth(160);
    status_ = new QLabel;
    status_->setMinimumWidth(400);

    auto* axes = new QHBoxLayout;
    axes->addWidget(new QLabel(QStringLiteral("Across")));
    axes->addWidget(acrossFigure_);
    axes->addWidget(acrossFrom_);
    axes->addWidget(new QLabel(QStringLiteral("to")));
    axes->addWidget(acrossTo_);
    axes->addWidget(acrossLog_);
    axes->addSpacing(16);
    axes->addWidget(new QLabel(QStringLiteral("Up")));
    axes->addWidget(upFigure_);
    axes->addWidget(upFrom_);
    axes->addWidget(new QLabel(QStringLiteral("to")));
    axes->addWidget(upTo_);
    axes->addWidget(upLog_);
    axes->addSpacing(16);
    axes->addWidget(size_);
    axes->addStretch();
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(new QLabel(QStringLiteral("Colour")));
    colourRow->addWidget(colour_);
    colourRow->addWidget(new QLabel(QStringLiteral("Target")));
    colourRow->addWidget(target_);
    colourRow->addWidget(seek_);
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
    layout->addLayout(statusRow);
    resize(980, 720);

    const motion::ShipFigures now = dialog ? dialog->fieldFigures() : motion::ShipFigures{};
    acrossFrom_->setText(number(now.agility / 4));
    acrossTo_->setText(number(now.agility * 4));
    upFrom_->setText(number(now.maxSpeed / 4));
    upTo_->setText(number(now.maxSpeed * 4));

    debounce_.setSingleShot(true);
    debounce_.setInterval(DebounceMs);
    connect(&debounce_, &QTimer::timeout, this, &MapView::restart);
    poll_.setInterval(PollMs);
    connect(&poll_, &QTimer::timeout, this, &MapView::poll);

    connect(acrossFigure_, &QComboBox::currentIndexChanged, this, [this] { axisFigureChanged(true); });
    connect(upFigure_, &QComboBox::currentIndexChanged, this, [this] { axisFigureChanged(false); });
    for (QLineEdit* e : {acrossFrom_, acrossTo_, upFrom_, upTo_})
        connect(e, &QLineEdit::editingFinished, this, &MapView::restart);
    for (QCheckBox* b : {acrossLog_, upLog_})
        connect(b, &QCheckBox::toggled, this, &MapView::restart);
    connect(size_, &QComboBox::currentIndexChanged, this, &MapView::restart);
    connect(colour_, &QComboBox::currentIndexChanged, canvas_, qOverload<>(&QWidget::update));
    connect(target_, &QLineEdit::textChanged, canvas_, qOverload<>(&QWidget::update));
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
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
            if (!edit->isReadOnly())
                connect(edit, &QLineEdit::textChanged, this, &MapView::fieldsChanged);
    }
    restart();
}

MapView::~MapView()
{
    cancel();
}

std::optional<double> MapView::targetValue() const
{
    const double v = readNumber(target_);
    if (target_->text().trimmed().isEmpty() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

analysis::Axis MapView::acrossAxis() const
{
    analysis::Axis a;
    a.figure = static_cast<analysis::Figure>(acrossFigure_->currentIndex());
    a.from = readNumber(acrossFrom_);
    a.to = readNumber(acrossTo_);
    a.count = static_cast<std::size_t>(size_->currentData().toInt());
    a.scale = acrossLog_->isChecked() ? analysis::AxisScale::Log : analysis::AxisScale::Linear;
    return a;
}

analysis::Axis MapView::upAxis() const
{
    analysis::Axis a;
    a.figure = static_cast<analysis::Figure>(upFigure_->currentIndex());
    a.from = readNumber(upFrom_);
    a.to = readNumber(upTo_);
    a.count = static_cast<std::size_t>(size_->currentData().toInt());
    a.scale = upLog_->isChecked() ? analysis::AxisScale::Log : analysis::AxisScale::Linear;
    return a;
}

analysis::Outcome MapView::colour() const
{
    return static_cast<analysis::Outcome>(colour_->currentIndex());
}

void MapView::setAxes(const analysis::Axis& across, const analysis::Axis& up)
{
    const QSignalBlocker blocks[] = {QSignalBlocker(acrossFigure_), QSignalBlocker(upFigure_), QSignalBlocker(acrossLog_),
                                     QSignalBlocker(upLog_), QSignalBlocker(size_)};
    acrossFigure_->setCurrentIndex(static_cast<int>(across.figure));
    upFigure_->setCurrentIndex(static_cast<int>(up.figure));
    acrossFrom_->setText(QString::number(across.from, 'g', 17));
    acrossTo_->setText(QString::number(across.to, 'g', 17));
    upFrom_->setText(QString::number(up.from, 'g', 17));
    upTo_->setText(QString::number(up.to, 'g', 17));
    acrossLog_->setChecked(across.scale == analysis::AxisScale::Log);
    upLog_->setChecked(up.scale == analysis::AxisScale::Log);
    const int at = size_->findData(static_cast<int>(across.count));
    if (at < 0)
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
    target_->setText(target ? QString::number(*target, 'g', 17) : QString());
}

void MapView::axisFigureChanged(bool across)
{
    if (!dialog_)
        return;
    const motion::ShipFigures now = dialog_->fieldFigures();
    const auto figure = static_cast<analysis::Figure>((across ? acrossFigure_ : upFigure_)->currentIndex());
    const double v = figureOf(now, figure);
    (across ? acrossFrom_ : upFrom_)->setText(number(v / 4));
    (across ? acrossTo_ : upTo_)->setText(number(v * 4));
    restart();
}

void MapView::fieldsChanged()
{
    if (!dialog_)
        return;
    canvas_->update(); // the cross follows the fields at once
    const motion::ShipFigures now = dialog_->fieldFigures();
    const analysis::Axis across = acrossAxis(), up = upAxis();
    if (!sameOffAxes(now, mapped_, across.figure, up.figure))
        debounce_.start();
}

analysis::GridRequest MapView::request() const
{
    analysis::GridRequest r;
    r.figures = dialog_ ? dialog_->fieldFigures() : motion::ShipFigures{};
    r.across = acrossAxis();
    r.up = upAxis();
    r.horizon.cap = FrameCap;
    return r;
}

void MapView::cancel()
{
    if (!worker_.joinable())
        return;
    cancel_ = true;
    worker_.join(); // the thread looks at the flag every few thousand frames: this is short
    poll_.stop();
    std::lock_guard lock(mutex_);
    ready_.reset();
}

void MapView::restart()
{
    debounce_.stop();
    const analysis::GridRequest wanted = request();
    QString error;
    for (const analysis::Axis* a : {&wanted.across, &wanted.up})
        if (const std::string e = analysis::axisError(*a); !e.empty())
            error = QString::fromStdString(e);
    if (wanted.across.figure == wanted.up.figure)
        error = QStringLiteral("the two axes need different figures");
    if (!error.isEmpty()) {
        status_->setText(QStringLiteral("Cannot map: ") + error);
        return;
    }
    cancel();
    mapped_ = wanted.figures;
    ++starts_;
    analysis::GridRequest coarse = wanted;
    coarse.across.count = std::min(wanted.across.count, CoarseCount);
    coarse.up.count = std::min(wanted.up.count, CoarseCount);
    cells_ = coarse.across.count * coarse.up.count + wanted.across.count * wanted.up.count;
    progress_->setRange(0, static_cast<int>(cells_));
    progress_->setValue(0);
    cancel_ = false;
    finished_ = false;
    done_ = 0;
    poll_.start();
    const unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    worker_ = std::thread([this, coarse, wanted, jobs] {
        const auto hand = [this](analysis::Grid grid) {
            auto shared = std::make_shared<const analysis::Grid>(std::move(grid));
            std::lock_guard lock(mutex_);
            ready_ = std::move(shared);
        };
        analysis::Grid first = analysis::computeGrid(coarse, jobs, &cancel_, &done_);
        if (first.complete) {
            hand(std::move(first));
            analysis::Grid full = analysis::computeGrid(wanted, jobs, &cancel_, &done_);
            if (full.complete)
                hand(std::move(full));
        }
        finished_ = true;
    });
}

void MapView::poll()
{
    progress_->setValue(static_cast<int>(done_.load()));
    std::shared_ptr<const analysis::Grid> grid;
    {
        std::lock_guard lock(mutex_);
        grid.swap(ready_);
    }
    if (finished_ && worker_.joinable()) {
        worker_.join(); // it has left its last map: this returns at once
        poll_.stop();
    }
    if (!grid)
        return;
    shown_ = std::move(grid);
    canvas_->update();
    emit updated();
}

QWidget* MapView::canvasWidget() const
{
    return canvas_;
}

QRect MapView::plotRect() const
{
    return canvas_->plotRect();
}

std::optional<std::pair<std::size_t, std::size_t>> MapView::cellAt(QPoint point) const
{
    if (!shown_)
        return std::nullopt;
    const QRect plot = canvas_->plotRect();
    if (!plot.contains(point))
        return std::nullopt;
    const std::size_t nx = shown_->acrossValues.size(), ny = shown_->upValues.size();
    const auto i = static_cast<std::size_t>((point.x() - plot.left()) * static_cast<double>(nx) / plot.width());
    const auto j = static_cast<std::size_t>((plot.bottom() - point.y()) * static_cast<double>(ny) / plot.height());
    return std::pair{std::min(i, nx - 1), std::min(j, ny - 1)};
}

QString MapView::cellText(std::size_t i, std::size_t j) const
{
    if (!shown_)
        return {};
    const auto& r = shown_->request;
    const analysis::Summary& s = shown_->at(i, j);
    QString text = QStringLiteral("%1 %2, %3 %4: ")
                       .arg(QString::fromLatin1(FigureTitles[static_cast<int>(r.across.figure)]),
                            number(shown_->acrossValues[i]),
                            QString::fromLatin1(FigureTitles[static_cast<int>(r.up.figure)]), number(shown_->upValues[j]));
    const char* name = OutcomeNames[static_cast<int>(colour())];
    if (!s.settled)
        return text + QStringLiteral("not settled in %1 frames").arg(s.frames);
    const auto v = analysis::outcomeOf(s, colour());
    return text + QString::fromLatin1(name) + QStringLiteral(" ") + (v ? number(*v) : QStringLiteral("(none)"));
}

void MapView::chooseCell(std::size_t i, std::size_t j)
{
    if (!shown_ || !fields_.read)
        return;
    ship::Figures f = fields_.read();
    setFigure(f, shown_->request.across.figure, shown_->acrossValues[i]);
    setFigure(f, shown_->request.up.figure, shown_->upValues[j]);
    fields_.write(f);
}

void MapView::saveCsvTo(const QString& path)
{
    if (saver_.busy() || !shown_ || !shown_->complete ||
        shown_->acrossValues.size() != shown_->request.across.count) {
        emit saveFinished(path, QStringLiteral("the full map is not ready yet"));
        return;
    }
    const auto grid = shown_;
    savingPath_ = path;
    status_->setText(QStringLiteral("Saving..."));
    saver_.start([grid, path](const std::atomic<bool>& cancel) {
        // The cells that did not settle within the map's cap run on as trevalo-trace's
        // summary would, until settled (at most 1,000,000 frames).
        const std::string csv =
            analysis::gridSummaryCsv(*grid, analysis::Horizon{}, std::max(1u, std::thread::hardware_concurrency()), &cancel);
        if (csv.empty())
            return std::pair{path, QStringLiteral("cancelled")};
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size()) || !file.commit())
            return std::pair{path, file.errorString()};
        return std::pair{path, QString()};
    });
}

QImage MapView::picture() const
{
    QImage image(canvas_->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    canvas_->draw(p);
    return image;
}

void MapView::savePngTo(const QString& path)
{
    const QImage image = picture();
    if (saver_.busy()) {
        emit saveFinished(path, QStringLiteral("another save is going on"));
        return;
    }
    savingPath_ = path;
    saver_.start([image, path](const std::atomic<bool>&) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
            return std::pair{path, file.errorString()};
        return std::pair{path, QString()};
    });
}

void MapView::saveDone(QString path, QString error)
{
    status_->setText(error.isEmpty() ? QStringLiteral("Saved %1").arg(path)
                                     : QStringLiteral("Could not save %1: %2").arg(path, error));
    if (!error.isEmpty() && isVisible())
        QMessageBox::warning(this, QStringLiteral("Save map"), status_->text());
    emit saveFinished(path, error);
}

void MapView::seekDialog()
{
    if (seeker_.busy() || !dialog_)
        return;
    QDialog ask(this);
    ask.setWindowTitle(QStringLiteral("Seek"));
    auto* figure = new QComboBox;
    for (const char* name : FigureTitles)
        figure->addItem(QString::fromLatin1(name));
    figure->setCurrentIndex(acrossFigure_->currentIndex());
    auto* from = new QLineEdit(acrossFrom_->text());
    auto* to = new QLineEdit(acrossTo_->text());
    auto* outcome = new QComboBox;
    for (const char* name : OutcomeNames)
        outcome->addItem(QString::fromLatin1(name));
    outcome->setCurrentIndex(colour_->currentIndex());
    auto* target = new QLineEdit(target_->text());
    connect(figure, &QComboBox::currentIndexChanged, &ask, [this, figure, from, to] {
        const double v = figureOf(dialog_->fieldFigures(), static_cast<analysis::Figure>(figure->currentIndex()));
        from->setText(number(v / 4));
        to->setText(number(v * 4));
    });
    auto* form = new QFormLayout(&ask);
    form->addRow(QStringLiteral("Figure"), figure);
    form->addRow(QStringLiteral("From"), from);
    form->addRow(QStringLiteral("To"), to);
    form->addRow(QStringLiteral("Outcome"), outcome);
    form->addRow(QStringLiteral("Target"), target);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    form->addRow(buttons);
    if (ask.exec() != QDialog::Accepted || !dialog_)
        return;

    analysis::SeekRequest r;
    r.figures = dialog_->fieldFigures();
    r.figure = static_cast<analysis::Figure>(figure->currentIndex());
    r.start = readNumber(from);
    r.stop = readNumber(to);
    r.outcome = static_cast<analysis::Outcome>(outcome->currentIndex());
    r.target = readNumber(target);
    r.horizon.cap = FrameCap;
    r.jobs = std::max(1u, std::thread::hardware_concurrency());
    if (const std::string e = analysis::seekRangeError(r.start, r.stop, r.samples); !e.empty() || !std::isfinite(r.target)) {
        QMessageBox::warning(this, QStringLiteral("Seek"),
                             e.empty() ? QStringLiteral("The target must be a number.") : QString::fromStdString(e));
        return;
    }
    seeking_ = r;
    seek_->setEnabled(false);
    status_->setText(QStringLiteral("Seeking..."));
    seeker_.start([r](const std::atomic<bool>& cancel) {
        analysis::SeekRequest c = r;
        c.horizon.cancel = &cancel;
        return analysis::seek(c);
    });
}

void MapView::seekDone(analysis::SeekResult result)
{
    seek_->setEnabled(true);
    if (!seeking_)
        return;
    const analysis::SeekRequest r = *seeking_;
    seeking_.reset();
    status_->clear();
    if (result.answers.empty()) {
        QMessageBox::information(this, QStringLiteral("Seek"),
                                 QString::fromStdString(analysis::noAnswerMessage(r, result.search)));
        return;
    }
    QStringList items;
    for (const analysis::SeekAnswer& a : result.answers)
        items << QStringLiteral("%1 %2 (%3): %4 %5")
                     .arg(QString::fromLatin1(FigureTitles[static_cast<int>(r.figure)]),
                          QString::number(a.crossing.value, 'g', 17),
                          a.crossing.kind == analysis::AnswerKind::Root ? QStringLiteral("root") : QStringLiteral("step"),
                          QString::fromLatin1(OutcomeNames[static_cast<int>(r.outcome)]), number(a.crossing.outcome));
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, QStringLiteral("Seek"),
                                                 QStringLiteral("%1 answer(s); choose one for the field:").arg(items.size()),
                                                 items, 0, false, &ok);
    if (!ok || !fields_.read)
        return;
    const auto index = static_cast<std::size_t>(items.indexOf(chosen));
    ship::Figures f = fields_.read();
    setFigure(f, r.figure, result.answers[index].crossing.value);
    fields_.write(f);
}
