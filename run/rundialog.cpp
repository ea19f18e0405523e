#include "run/rundialog.h"

#include "display/drawing.h"
#include "display/framerenderer.h"
#include "motion/integrator.h"
#include "motion/motionworker.h"
#include "platform/surfacewindow.h"
#include "res/resource.h"
#include "run/fieldtext.h"
#include "run/runsetup.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <string_view>

namespace run {

namespace {

constexpr unsigned FrameTimerId = 100;
constexpr int StateLockSpinCount = 1024;
// Field texts are read as the edit box would hand them over into a buffer of 2^20
// characters, terminator included.
constexpr qsizetype FieldTextLimit = (1 << 20) - 1;

double readField(const platform::Dialog& dlg, int id)
{
    const QString text = dlg.GetDlgItemText(id).left(FieldTextLimit);
    return fieldTextToDouble(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                 static_cast<std::size_t>(text.size())));
}


} // namespace

RunDialog::RunDialog(const platform::DialogTemplate& tmpl, QWidget* parent)
    : platform::Dialog(tmpl, parent)
{
    settle_.setSingleShot(true);
    settle_.setInterval(SettleMs);
    connect(&settle_, &QTimer::timeout, this, &RunDialog::figuresChanged);
    for (const motion::FieldInfo& field : motion::Fields) {
        if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(field.id)))
            connect(edit, &QLineEdit::textChanged, this, &RunDialog::edited);
        else if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(field.id)))
            connect(box, &QAbstractButton::toggled, this, &RunDialog::edited);
    }
}

RunDialog::~RunDialog()
{
    DestroyWindow();
}

ship::Figures RunDialog::figures() const
{
    ship::Figures f;
    for (const motion::FieldInfo& field : motion::Fields) {
        if (field.checkBox)
            f.clearEachFrame = IsDlgButtonChecked(field.id);
        else
            f.*motion::memberOf(field.field) = readField(*this, field.id);
    }
    return f;
}

void RunDialog::setFigures(const ship::Figures& f)
{
    for (const motion::FieldInfo& field : motion::Fields) {
        if (!field.checkBox)
            SetDlgItemText(field.id, QString::fromStdString(ship::numberText(f.*motion::memberOf(field.field))));
        else if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(field.id)))
            box->setChecked(f.clearEachFrame);
    }
}

void RunDialog::edited()
{
    if (isDestroyed())
        return;
    settle_.start();
    const bool differ = fieldsDifferFromRun();
    if (differ != runDiffers_) {
        runDiffers_ = differ;
        emit fieldsDifferFromRunChanged(differ);
    }
}

std::optional<motion::ShipFigures> RunDialog::runFigures() const
{
    if (!graphWindow)
        return std::nullopt;
    const motion::MotionState& s = motion::motionState; // run parameters: fixed while it runs
    return motion::ShipFigures{s.maxSpeed, s.baseOrbit, s.mass, s.agility, s.delta};
}

bool RunDialog::fieldsDifferFromRun() const
{
    const auto run = runFigures();
    return run && !motion::sameBits(figures().motion(), *run);
}

bool RunDialog::createStateLock()
{
    if (motion::motionState.stateLock.isValid())
        return true;
    if (motion::motionState.stateLock.initialize(StateLockSpinCount))
        return true;
    platform::AfxMessageBox(this, QStringLiteral("OMG, can't create critical section"));
    return false;
}

void RunDialog::OnBnClickedStart()
{
    if (graphWindow) {
        EndRun();
        return;
    }
    // A lock that could not be made when the dialog opened is tried once more; without
    // one no run can start.
    if (!createStateLock())
        return;

    graphWindow = new platform::SurfaceWindow(this, IDC_GRAPH, QRect(0, 0, display::SurfaceSize, display::SurfaceSize),
                                              QStringLiteral("Graph Data"));
    PrepareRun();

    motion::MotionState& s = motion::motionState;
    timerId = SetTimer(FrameTimerId, timerIntervalMs(s.refreshRate));
    motion::clearStopRequest(s);

    const std::int32_t stepMs = stepTimeMs(s.stepsPerSecond);
    worker = std::make_unique<motion::MotionWorker>();
    if (!worker->start(stepMs))
        worker.reset(); // the ship never moves; Start again still ends the run
    runDiffers_ = false; // the run took the fields' figures
    emit runStarted(*runFigures());
}

void RunDialog::PrepareRun()
{
    motion::MotionState& s = motion::motionState;
    const ship::Figures f = figures();
    s.maxSpeed = f.maxSpeed;
    s.baseOrbit = f.baseOrbit;
    s.mass = f.mass;
    s.agility = f.agility;
    const double timeFactor = f.timeFactor;
    s.delta = f.delta;
    s.refreshRate = f.refresh;
    if (s.refreshRate < LowestRefreshRate)
        s.refreshRate = LowestRefreshRate;

    s.framesPerTick = motion::FramesPerTick;
    motion::setRelaxFactors(s);
    s.stepsPerSecond = timeFactor * StepsPerTimeFactor;
    s.scale = display::OrbitRadiusPixels / s.baseOrbit;

    s.lastDrawnPosition = motion::Vec2{};
    s.lastDrawnStep = 0;
    s.clearEachFrame = f.clearEachFrame ? 1 : 0;
    motion::resetShip(s);

    if (auto graphics = display::Graphics::fromWindow(graphWindow))
        graphics->fillRectangle(display::SolidBrush{display::White}, 0, 0, display::SurfaceSize, display::SurfaceSize);
}

void RunDialog::EndRun()
{
    if (!graphWindow)
        return;
    if (worker)
        worker->requestStop(); // also ends a pacing wait at once
    else
        motion::requestStop(motion::motionState);

    KillTimer(timerId);
    delete graphWindow;
    graphWindow = nullptr;

    worker.reset(); // joins the worker
    runDiffers_ = false;
    settle_.start(); // the fields' figures are in force again: told as an edit is
    emit runEnded();
}

void RunDialog::OnDestroy()
{
    EndRun();
    settle_.stop();
}

void RunDialog::OnTimer(unsigned)
{
    const std::int32_t before = motion::motionState.lastDrawnStep;
    display::DrawFrame(*this, graphWindow, motion::motionState);
    if (motion::motionState.lastDrawnStep != before)
        emit frameDrawn(motion::motionState.lastDrawnStep);
}

} // namespace run
