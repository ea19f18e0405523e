// SPDX-License-Identifier: MIT
#pragma once

// The Python module's pieces share these: a failed library call becomes ValueError with the
// library's text, Python's numbers become counts, and the summary's columns are named once.
#include <trevalo/trevalo.h>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <mutex>
#include <string>

namespace trevalo_python {

namespace py = pybind11;

/// Not a status of the library: a long call stopped for a Python exception raised by a
/// signal handler (Ctrl-C's KeyboardInterrupt), pending on Python's main thread; on another
/// thread a call stopped so raises KeyboardInterrupt.
constexpr trevalo_status Interrupted = -1;

/// Throws ValueError with the library's text for `status` unless it is TREVALO_OK, or the
/// pending exception (else KeyboardInterrupt) for Interrupted. With the interpreter's lock held.
void check(trevalo_status status);

/// How many times a signal's handler has raised on Python's main thread during a call of
/// this module: a call on another thread that began before the latest stops too.
std::uint64_t interruptsSoFar();

/// Between pieces of a long call that began when interruptsSoFar() was `since`, with the
/// interpreter's lock released: on Python's main thread, takes the lock for a moment and runs
/// the signal handlers (true when one raised); elsewhere, whether one has raised on the main
/// thread since (Python runs handlers on its main thread only), so Ctrl-C stops every thread's
/// long calls, not the main thread's alone.
bool interrupted(std::uint64_t since);

/// Runs `step(done, n)`, which returns a trevalo_status, over `total` things in pieces of at
/// most `piece`, looking at signals between pieces (interrupted); the first status that is
/// not TREVALO_OK, or Interrupted. A call stopped so has done the pieces before.
template <class Step>
trevalo_status inPieces(std::uint64_t total, std::uint64_t piece, Step&& step)
{
    const std::uint64_t since = interruptsSoFar();
    for (std::uint64_t done = 0; done < total;) {
        const std::uint64_t n = total - done < piece ? total - done : piece;
        if (const trevalo_status status = step(done, n); status != TREVALO_OK)
            return status;
        done += n;
        if (done < total && interrupted(since))
            return Interrupted;
    }
    return TREVALO_OK;
}

/// Waits for `mutex` (an object's: one call at a time) with the interpreter's lock released,
/// a few milliseconds at a time, looking at signals between (interrupted): Ctrl-C stops a
/// wait for an object another thread is stepping (and that thread's call). False, with the exception pending, when a
/// handler raised; then the mutex is not held.
bool waitFor(std::mutex& mutex);

/// Runs `work()`, which returns a trevalo_status, holding `mutex`, with the interpreter's
/// lock released (the mutex is let go before it is taken back); Interrupted when a signal's
/// handler raised while waiting.
template <class Work>
trevalo_status underLock(std::mutex& mutex, Work&& work)
{
    // Not py::gil_scoped_release: Python ends a daemon thread that takes its lock back while
    // the interpreter exits by unwinding it, which a destructor (noexcept) turns into abort().
    // A daemon thread's call stopped by Ctrl-C returns just then.
    PyThreadState* const state = PyEval_SaveThread();
    trevalo_status status = Interrupted;
    try {
        if (waitFor(mutex)) {
            const std::lock_guard lock(mutex, std::adopt_lock);
            status = work();
        }
    } catch (...) {
        PyEval_RestoreThread(state);
        throw;
    }
    PyEval_RestoreThread(state);
    return status;
}

/// The same for a read of a few nanoseconds: it keeps the interpreter's lock unless another
/// thread's call has the object (letting go would hand the interpreter to any busy thread
/// for up to its switch interval, each read).
template <class Read>
trevalo_status quickly(std::mutex& mutex, Read&& read)
{
    if (mutex.try_lock()) {
        const std::lock_guard lock(mutex, std::adopt_lock);
        return read();
    }
    return underLock(mutex, std::forward<Read>(read));
}

/// TREVALO_ERROR_OVERFLOW when `frames` more would take `frame` past 2^64 - 1: checked once
/// before a long call's pieces, which would each pass the library's own check.
inline trevalo_status roomFor(std::uint64_t frame, std::uint64_t frames)
{
    return frames > UINT64_MAX - frame ? TREVALO_ERROR_OVERFLOW : TREVALO_OK;
}

/// Frames computed between looks at signals: about a tenth of a second's work. Each look
/// takes the interpreter's lock, which a thread that wants it can get only once it has woken
/// (a short piece would take the lock back first, again and again).
constexpr std::uint64_t FramesPerPiece = std::uint64_t{1} << 20;

/// A count of things (frames, ships) from a Python integer: ValueError for a negative one or
/// one past 2^64 - 1, TypeError for something that is not an integer. `what`
/// names it in the message ("frames").
std::uint64_t countOf(const py::handle& value, const char* what);

/// A column of the summary: its name in `trevalo-trace --summary`'s header, where its value
/// lies and the bit that says it is defined.
struct SummaryColumn {
    const char* name;                      ///< the header's column name
    double trevalo_summary_result::*value; ///< the figure
    std::uint32_t defined;                 ///< its TREVALO_SUMMARY_* bit
};

/// The summary's figures that may be undefined, in the header's order, with where each goes
/// between "settled" and "inside" (the first BeforeInside) or after "inside".
constexpr SummaryColumn SummaryColumns[] = {
    {"capture_time", &trevalo_summary_result::capture_time, TREVALO_SUMMARY_CAPTURE_TIME},
    {"period", &trevalo_summary_result::period, TREVALO_SUMMARY_PERIOD},
    {"r_min", &trevalo_summary_result::r_min, TREVALO_SUMMARY_R_MIN},
    {"r_mean", &trevalo_summary_result::r_mean, TREVALO_SUMMARY_R_MEAN},
    {"r_max", &trevalo_summary_result::r_max, TREVALO_SUMMARY_R_MAX},
    {"offset", &trevalo_summary_result::offset, TREVALO_SUMMARY_OFFSET},
    {"closest_approach", &trevalo_summary_result::closest_approach, TREVALO_SUMMARY_CLOSEST_APPROACH},
    {"speed_min", &trevalo_summary_result::speed_min, TREVALO_SUMMARY_SPEED_MIN},
    {"speed_mean", &trevalo_summary_result::speed_mean, TREVALO_SUMMARY_SPEED_MEAN},
    {"speed_max", &trevalo_summary_result::speed_max, TREVALO_SUMMARY_SPEED_MAX},
};
constexpr int BeforeInside = 7;

/// The five figures' names in the summary's header, in its order, with the def's fields.
struct FigureColumn {
    const char* name;                  ///< "maxspeed"
    double trevalo_ship_def::*value;   ///< the def's field
};
constexpr FigureColumn FigureColumns[] = {
    {"maxspeed", &trevalo_ship_def::max_speed}, {"baseorbit", &trevalo_ship_def::base_orbit},
    {"mass", &trevalo_ship_def::mass},          {"agility", &trevalo_ship_def::agility},
    {"delta", &trevalo_ship_def::delta},
};

/// The frames a summary runs for: None until settled (0 for the library), else 1 or more.
std::uint64_t summaryFrames(const py::handle& frames);

/// Adds trevalo.sweep.
void addSweep(py::module_& m);

/// Adds trevalo.Batch.
void addBatch(py::module_& m);

} // namespace trevalo_python
