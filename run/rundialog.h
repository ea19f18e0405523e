#pragma once

#include "motion/integrator.h"
#include "platform/dialog.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace motion {
class MotionWorker;
}
namespace platform {
class SurfaceWindow;
}

namespace run {

/// The main dialog's run control: the Start button toggles between idle and running.
///
/// Starting reads the fields into the motion state, shows a white graph surface, starts
/// the frame timer and the worker; ending (Start again, or the dialog's destruction) stops
/// and joins the worker, kills the timer and removes the surface with its drawing. At most
/// one worker exists, and it has always returned by the time a run has ended.
/// User-interface thread only.
class RunDialog : public platform::Dialog {
    Q_OBJECT

public:
    explicit RunDialog(const platform::DialogTemplate& tmpl, QWidget* parent = nullptr);
    ~RunDialog() override;

    /// Starts a run when idle, ends it when running.
    void OnBnClickedStart();
    /// The graph surface of the run going on, or null when idle.
    platform::SurfaceWindow* graphSurface() const { return graphWindow; }
    /// The ship's figures as the fields give them now, read as Start reads them.
    motion::ShipFigures fieldFigures() const;
    /// The number the field `id` gives now, read as Start reads it.
    double fieldNumber(int id) const;
    /// The figures of the run going on, or none when idle.
    std::optional<motion::ShipFigures> runFigures() const;

signals:
    /// A run has started with these figures, read from the fields at Start.
    void runStarted(const motion::ShipFigures& figures);
    /// The run has ended and its worker has returned.
    void runEnded();
    /// A timer event drew the frame numbered `step` of the run going on.
    void frameDrawn(std::int32_t step);

protected:
    /// Creates the state lock, showing why when that fails. True when the lock exists.
    bool createStateLock();
    /// Reads the fields and resets the motion state for a new run; paints the surface white.
    void PrepareRun();
    /// Ends the run going on, if any, and waits for its worker to return.
    void EndRun();

    void OnDestroy() override;
    void OnTimer(unsigned id) override;

private:
    platform::SurfaceWindow* graphWindow = nullptr;
    unsigned timerId = 0;
    std::unique_ptr<motion::MotionWorker> worker; ///< stops and joins when destroyed
};

} // namespace run
