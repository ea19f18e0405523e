#include "run/rundialog.h"

#include "display/drawing.h"
#include "display/framerenderer.h"
#include "motion/integrator.h"
#include "motion/motionworker.h"
#include "platform/surfacewindow.h"
#include "res/resource.h"
#include "run/fieldtext.h"
#include "run/runsetup.h"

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
}

RunDialog::~RunDialog()
{
    DestroyWindow();
}

motion::ShipFigures RunDialog::fieldFigures() const
{
    return motion::ShipFigures{readField(*this, IDC_MAXSPEED), readField(*this, IDC_BASEORBIT),
                               readField(*this, IDC_MASS), readField(*this, IDC_AGILITY),
                               readField(*this, IDC_DELTA)};
}

double RunDialog::fieldNumber(int id) const
{
    return readField(*this, id);
}

std::optional<motion::ShipFigures> RunDialog::runFigures() const
{
    if (!graphWindow)
        return std::nullopt;
    const motion::MotionState& s = motion::motionState; // run parameters: fixed while it runs
    return motion::ShipFigures{s.maxSpeed, s.baseOrbit, s.mass, s.agility, s.delta};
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
    emit runStarted(*runFigures());
}

void RunDialog::PrepareRun()
{
    motion::MotionState& s = motion::motionState;
    s.maxSpeed = readField(*this, IDC_MAXSPEED);
    s.baseOrbit = readField(*this, IDC_BASEORBIT);
    s.mass = readField(*this, IDC_MASS);
    s.agility = readField(*this, IDC_AGILITY);
    const double timeFactor = readField(*this, IDC_TIMEFACTOR);
    s.delta = readField(*this, IDC_DELTA);
    s.refreshRate = readField(*this, IDC_REFRESH);
    if (s.refreshRate < LowestRefreshRate)
        s.refreshRate = LowestRefreshRate;

    s.framesPerTick = motion::FramesPerTick;
    motion::setRelaxFactors(s);
    s.stepsPerSecond = timeFactor * StepsPerTimeFactor;
    s.scale = display::OrbitRadiusPixels / s.baseOrbit;

    s.lastDrawnPosition = motion::Vec2{};
    s.lastDrawnStep = 0;
    s.clearEachFrame = IsDlgButtonChecked(IDC_CLEAR_EACH_FRAME) ? 1 : 0;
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
    emit runEnded();

}

void RunDialog::OnDestroy()
{
    EndRun();
}

void RunDialog::OnTimer(unsigned)
{
    const std::int32_t before = motion::motionState.lastDrawnStep;
    display::DrawFrame(*this, graphWindow, motion::motionState);
    if (motion::motionState.lastDrawnStep != before)
        emit frameDrawn(motion::motionState.lastDrawnStep);
}

} // namespace run
