// SPDX-License-Identifier: MIT
// trevalo.Batch: many ships stepped together by libtrevalo's batch. Its state arrays are
// shown to Python as read-only NumPy views of the library's own memory (no copy); each view
// keeps the batch alive, and the library keeps the arrays where they are while it lives.
#include "python/binding.h"

#include "platform/parallelfor.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace trevalo_python {

namespace {

struct Batch {
    explicit Batch(const std::vector<trevalo_ship_def>& defs)
    {
        trevalo_batch* made = nullptr;
        check(trevalo_batch_create(defs.data(), defs.size(), &made));
        batch.reset(made);
        count = defs.size();
        check(trevalo_batch_state(made, &arrays));
    }

    std::unique_ptr<trevalo_batch, decltype(&trevalo_batch_destroy)> batch{nullptr, trevalo_batch_destroy};
    std::size_t count = 0;
    trevalo_batch_arrays arrays{};
    std::mutex mutex; // guards `batch` while a call runs with the interpreter's lock released
};

/// The library's task runner over the platform's parallel loop: up to `jobs` contiguous
/// ranges, none shorter than the library asks (but the last).
void runTasks(trevalo_task task, void* taskContext, std::size_t count, std::size_t minRange, void* runnerContext)
{
    const unsigned jobs = *static_cast<const unsigned*>(runnerContext);
    const std::size_t pieces = std::clamp<std::size_t>(count / std::max<std::size_t>(minRange, 1), 1, jobs);
    const auto begin = [&](std::size_t piece) { return count / pieces * piece + std::min(piece, count % pieces); };
    std::function<void(std::uint64_t)> body;
    try {
        body = [&](std::uint64_t piece) { task(begin(piece), begin(piece + 1), taskContext); };
    } catch (...) {
        task(0, count, taskContext); // no memory for the loop: nothing has run yet, so all of it here
        return;
    }
    // A helper thread that cannot start leaves its ranges to the others; ours never throw.
    platform::parallelFor(pieces, static_cast<unsigned>(pieces), body);
}

/// A read-only view of one of the batch's arrays, keeping the batch alive.
py::array_t<double> view(const py::object& self, const double* trevalo_batch_arrays::*array)
{
    const Batch& b = self.cast<const Batch&>();
    if (b.count == 0)
        return py::array_t<double>(0);
    py::array_t<double> a(static_cast<py::ssize_t>(b.count), b.arrays.*array, self);
    a.attr("setflags")(py::arg("write") = false);
    return a;
}

} // namespace

void addBatch(py::module_& m)
{
    auto c = py::class_<Batch>(m, "Batch",
                               "Many ships flown together, ship i from ship_defs[i]; every ship's frames are, bit "
                               "for bit, those of a Ship made from its ShipDef. The state arrays are read-only "
                               "views of the batch's memory: they change when it steps (do not read them while "
                               "another thread steps it).")
                 .def(py::init<const std::vector<trevalo_ship_def>&>(), py::arg("ship_defs"))
                 .def("__len__", [](const Batch& b) { return b.count; })
                 .def_property_readonly(
                     "frame",
                     [](Batch& b) {
                         std::uint64_t frame = 0;
                         // As a ship's reads: the interpreter's lock is let go only to wait for a step.
                         check(quickly(b.mutex, [&] { return trevalo_batch_frame(b.batch.get(), &frame); }));
                         return frame;
                     },
                     "frames stepped since the batch was made, shared by every ship")
                 .def(
                     "step",
                     [](Batch& b, const py::handle& framesArg, const py::handle& jobsArg) {
                         const std::uint64_t frames = countOf(framesArg, "frames");
                         const std::uint64_t jobsGiven = countOf(jobsArg, "jobs");
                         if (jobsGiven == 0)
                             throw py::value_error("jobs must be 1 or more");
                         const auto jobs = static_cast<unsigned>(std::min<std::uint64_t>(jobsGiven, 1024));
                         check(underLock(b.mutex, [&] {
                             std::uint64_t frame = 0;
                             if (const trevalo_status st = trevalo_batch_frame(b.batch.get(), &frame); st != TREVALO_OK)
                                 return st;
                             if (const trevalo_status st = roomFor(frame, frames); st != TREVALO_OK)
                                 return st;
                             const std::uint64_t piece =
                                 std::max<std::uint64_t>(1, FramesPerPiece / std::max<std::size_t>(b.count, 1));
                             return inPieces(frames, piece, [&](std::uint64_t, std::uint64_t n) {
                                 return trevalo_batch_step(b.batch.get(), n, jobs > 1 ? runTasks : nullptr,
                                                           const_cast<unsigned*>(&jobs));
                             });
                         }));
                     },
                     py::arg("frames") = 1, py::arg("jobs") = 1,
                     "Computes the next `frames` frames of every ship, on `jobs` threads; Ctrl-C stops it between "
                     "pieces (the frame says how far it went).")
                 .def(
                     "set_state",
                     [](Batch& b, const py::handle& indexArg, std::pair<double, double> position,
                        std::pair<double, double> velocity) {
                         const std::uint64_t index = countOf(indexArg, "index");
                         check(underLock(b.mutex, [&] {
                             return index >= b.count ? TREVALO_ERROR_BAD_ARGUMENT
                                                     : trevalo_batch_set_state(b.batch.get(), index,
                                                                               {position.first, position.second},
                                                                               {velocity.first, velocity.second});
                         }));
                     },
                     py::arg("index"), py::arg("position"), py::arg("velocity"),
                     "At a tick boundary: ship `index` goes on as a run started at `position` with `velocity`.");
    const std::pair<const char*, const double* trevalo_batch_arrays::*> arrays[] = {
        {"position_x", &trevalo_batch_arrays::position_x}, {"position_y", &trevalo_batch_arrays::position_y},
        {"velocity_x", &trevalo_batch_arrays::velocity_x}, {"velocity_y", &trevalo_batch_arrays::velocity_y},
        {"course_x", &trevalo_batch_arrays::course_x},     {"course_y", &trevalo_batch_arrays::course_y},
    };
    for (const auto& entry : arrays) {
        const auto array = entry.second; // a copy: clang 14 cannot capture a structured binding
        c.def_property_readonly(entry.first, [array](const py::object& self) { return view(self, array); },
                                "a read-only view of the current frame's values, one per ship");
    }
}

} // namespace trevalo_python
