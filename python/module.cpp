// SPDX-License-Identifier: MIT
// The Python module `trevalo`: libtrevalo's ship, its trace and summary, a sweep and the
// batch, on the library's own calls (the module links its static form), so a script flies
// the tool's bits. Long calls let other Python threads run; each object takes one call at a
// time (its mutex, taken only with the interpreter's lock released, waited for in slices so
// Ctrl-C is felt).
#include "python/binding.h"

#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include <unistd.h>

namespace trevalo_python {

namespace {

unsigned long mainThread = 0; // Python's main thread, PyThread_get_thread_ident's number for it
std::atomic<std::uint64_t> interrupts{0}; // interruptsSoFar

} // namespace

void check(trevalo_status status)
{
    if (status == Interrupted) {
        if (!PyErr_Occurred()) // another thread's Ctrl-C stopped this thread's call
            PyErr_SetNone(PyExc_KeyboardInterrupt);
        throw py::error_already_set();
    }
    if (status != TREVALO_OK)
        throw py::value_error(trevalo_status_text(status));
}

std::uint64_t interruptsSoFar()
{
    return interrupts.load();
}

bool interrupted(std::uint64_t since)
{
    if (PyThread_get_thread_ident() != mainThread)
        return interrupts.load() != since;
    const py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() == 0)
        return false;
    interrupts.fetch_add(1);
    return true;
}

bool waitFor(std::mutex& mutex)
{
    // Polled rather than a timed lock: ThreadSanitizer does not see a lock taken by
    // pthread_mutex_clocklock and then reports its unlock as a fault. A millisecond's nap: the
    // object comes soon after it is let go; signals looked at every few naps (each look takes
    // the interpreter's lock), so Ctrl-C is answered at once to a person.
    constexpr std::chrono::milliseconds Nap{1};
    constexpr int NapsPerLook = 5;
    const std::uint64_t since = interruptsSoFar();
    for (int naps = 1; !mutex.try_lock(); ++naps) {
        if (naps % NapsPerLook == 0 && interrupted(since))
            return false;
        std::this_thread::sleep_for(Nap);
    }
    return true;
}

std::uint64_t countOf(const py::handle& value, const char* what)
{
    // operator.index: an int or anything that is one (a NumPy integer), not a float.
    const auto index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!index)
        throw py::error_already_set();
    if (PyObject_RichCompareBool(index.ptr(), py::int_(0).ptr(), Py_LT) == 1)
        throw py::value_error(std::string(what) + " must be 0 or more, not " + py::str(index).cast<std::string>());
    const unsigned long long n = PyLong_AsUnsignedLongLong(index.ptr());
    if (PyErr_Occurred()) {
        if (!PyErr_ExceptionMatches(PyExc_OverflowError))
            throw py::error_already_set();
        PyErr_Clear(); // a number out of range, as a negative one
        throw py::value_error(std::string(what) + " must be at most 2^64 - 1, not " + py::str(index).cast<std::string>());
    }
    return n;
}

std::uint64_t summaryFrames(const py::handle& frames)
{
    if (frames.is_none())
        return 0; // the library's "until settled"
    const std::uint64_t n = countOf(frames, "frames");
    if (n == 0)
        throw py::value_error("frames must be 1 or more, or None to run until settled");
    return n;
}

namespace {

using Vec = std::pair<double, double>;

/// This machine's memory in bytes, or 0 when the system does not say.
std::uint64_t physicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

trevalo_vec2 vecOf(const Vec& v)
{
    return {v.first, v.second};
}

Vec pairOf(trevalo_vec2 v)
{
    return {v.x, v.y};
}

/// A ship in flight, freed with its Python object.
struct Ship {
    explicit Ship(const trevalo_ship_def& def)
    {
        trevalo_ship* made = nullptr;
        check(trevalo_ship_create(&def, &made));
        ship.reset(made);
    }

    /// Runs `work` on the ship under its mutex, with other Python threads free to run.
    template <class Work>
    trevalo_status locked(Work&& work)
    {
        return underLock(mutex, [&] { return work(ship.get()); });
    }

    /// The same for a read of a few nanoseconds (quickly).
    template <class Read>
    trevalo_status quick(Read&& read)
    {
        return quickly(mutex, [&] { return read(ship.get()); });
    }

    Vec vector(trevalo_status (*read)(const trevalo_ship*, trevalo_vec2*))
    {
        trevalo_vec2 v{};
        check(quick([&](trevalo_ship* s) { return read(s, &v); }));
        return pairOf(v);
    }

    std::uint64_t number(trevalo_status (*read)(const trevalo_ship*, std::uint64_t*))
    {
        std::uint64_t n = 0;
        check(quick([&](trevalo_ship* s) { return read(s, &n); }));
        return n;
    }

    std::unique_ptr<trevalo_ship, decltype(&trevalo_ship_destroy)> ship{nullptr, trevalo_ship_destroy};
    std::mutex mutex; // guards `ship` while a call runs with the interpreter's lock released
};

/// Frames 0 .. frames - 1 of a run of `def`: row n is frame n's x, y, vx, vy, the columns
/// of trevalo-trace's CSV after the frame number.
py::array_t<double> trace(const trevalo_ship_def& def, const py::handle& framesArg)
{
    const std::uint64_t frames = countOf(framesArg, "frames");
    constexpr std::uint64_t Columns = 4;
    // Refused before anything is allocated: an array that cannot be had is a bad argument
    // with a reason, not NumPy's MemoryError after a failed allocation.
    if (frames > static_cast<std::uint64_t>(PY_SSIZE_T_MAX) / (Columns * sizeof(double)))
        throw py::value_error("frames: too many for one array");
    const std::uint64_t bytes = frames * Columns * sizeof(double);
    if (const std::uint64_t memory = physicalMemory(); memory != 0 && bytes > memory)
        throw py::value_error("frames: " + std::to_string(frames) + " frames need " + std::to_string(bytes) +
                              " bytes, more than this machine's memory (" + std::to_string(memory) + " bytes)");
    Ship ship(def); // a def the library refuses is refused before the array is made
    py::array_t<double> out = [&] {
        try {
            return py::array_t<double>({static_cast<py::ssize_t>(frames), static_cast<py::ssize_t>(Columns)});
        } catch (py::error_already_set& e) {
            if (!e.matches(PyExc_MemoryError))
                throw;
            throw py::value_error("frames: " + std::to_string(frames) + " frames need " + std::to_string(bytes) +
                                  " bytes, more memory than can be had now");
        }
    }();
    double* row = out.mutable_data();
    const trevalo_status status = ship.locked([&](trevalo_ship* s) {
        if (frames == 0)
            return trevalo_status{TREVALO_OK};
        // Row 0 is the frame the ship is made at; the library's trace writes the rest.
        trevalo_vec2 p{}, v{};
        if (const trevalo_status st = trevalo_ship_position(s, &p); st != TREVALO_OK)
            return st;
        if (const trevalo_status st = trevalo_ship_velocity(s, &v); st != TREVALO_OK)
            return st;
        row[0] = p.x;
        row[1] = p.y;
        row[2] = v.x;
        row[3] = v.y;
        return inPieces(frames - 1, FramesPerPiece, [&](std::uint64_t first, std::uint64_t count) {
            return trevalo_ship_trace(s, count, row + Columns * (first + 1));
        });
    });
    check(status);
    return out;
}

/// The row of `trevalo-trace --summary` for `def` as a dict keyed by the header's columns;
/// an undefined figure (an empty field there) is None.
py::dict summary(const trevalo_ship_def& def, const py::handle& framesArg)
{
    const std::uint64_t frames = summaryFrames(framesArg);
    trevalo_summary_result r{};
    trevalo_status status;
    {
        py::gil_scoped_release release;
        status = trevalo_summary(&def, frames, &r);
    }
    check(status);
    py::dict d;
    for (const FigureColumn& f : FigureColumns)
        d[f.name] = def.*f.value;
    d["frames"] = r.frames;
    d["laps"] = r.laps;
    d["settled"] = r.settled != 0;
    const auto figure = [&](const SummaryColumn& c) {
        d[c.name] = (r.defined & c.defined) ? py::object(py::float_(r.*c.value)) : py::object(py::none());
    };
    for (int k = 0; k < BeforeInside; ++k)
        figure(SummaryColumns[k]);
    d["inside"] = r.inside != 0;
    for (std::size_t k = BeforeInside; k < std::size(SummaryColumns); ++k)
        figure(SummaryColumns[k]);
    return d;
}

/// A def read from a ship file's text or from a file: ValueError with the tool's message.
template <class Read>
trevalo_ship_def readDef(Read&& read)
{
    trevalo_ship_def def{};
    char message[1024] = {};
    trevalo_status status;
    {
        py::gil_scoped_release release;
        status = read(&def, message, sizeof message);
    }
    if (status == TREVALO_ERROR_BAD_FILE || status == TREVALO_ERROR_NOT_FINITE)
        throw py::value_error(message);
    check(status);
    return def;
}

std::string reprOf(const trevalo_ship_def& d)
{
    const auto r = [](double v) { return py::repr(py::float_(v)).cast<std::string>(); };
    return "ShipDef(max_speed=" + r(d.max_speed) + ", base_orbit=" + r(d.base_orbit) + ", mass=" + r(d.mass) +
           ", agility=" + r(d.agility) + ", delta=" + r(d.delta) + ", position=(" + r(d.position.x) + ", " +
           r(d.position.y) + "), velocity=(" + r(d.velocity.x) + ", " + r(d.velocity.y) + "))";
}

void addShipDef(py::module_& m)
{
    const trevalo_ship_def d = trevalo_default_ship_def();
    py::class_<trevalo_ship_def>(m, "ShipDef",
                                 "A ship: the five figures it is tuned by and where its run starts (relative to "
                                 "the orbit's centre). The defaults are the dialog's, at its start point at rest.")
        .def(py::init([](double maxSpeed, double baseOrbit, double mass, double agility, double delta, Vec position,
                         Vec velocity) {
                 return trevalo_ship_def{maxSpeed, baseOrbit, mass, agility, delta, vecOf(position), vecOf(velocity)};
             }),
             py::kw_only(), py::arg("max_speed") = d.max_speed, py::arg("base_orbit") = d.base_orbit,
             py::arg("mass") = d.mass, py::arg("agility") = d.agility, py::arg("delta") = d.delta,
             py::arg("position") = pairOf(d.position), py::arg("velocity") = pairOf(d.velocity))
        .def_readwrite("max_speed", &trevalo_ship_def::max_speed, "target speed, length units per second")
        .def_readwrite("base_orbit", &trevalo_ship_def::base_orbit, "orbit radius, length units")
        .def_readwrite("mass", &trevalo_ship_def::mass, "one factor of the time constant")
        .def_readwrite("agility", &trevalo_ship_def::agility, "agility * mass is the time constant, seconds")
        .def_readwrite("delta", &trevalo_ship_def::delta, "tick length, seconds of model time")
        .def_property(
            "position", [](const trevalo_ship_def& s) { return pairOf(s.position); },
            [](trevalo_ship_def& s, Vec v) { s.position = vecOf(v); }, "start position (x, y), length units")
        .def_property(
            "velocity", [](const trevalo_ship_def& s) { return pairOf(s.velocity); },
            [](trevalo_ship_def& s, Vec v) { s.velocity = vecOf(v); },
            "start velocity (x, y), length units per second")
        .def_static(
            "from_file",
            [](const py::object& path) {
                const std::string name = py::str(py::module_::import("os").attr("fsdecode")(path));
                if (name.find('\0') != std::string::npos)
                    throw py::value_error("embedded null byte"); // as open() says: C would read another file
                return readDef([&](trevalo_ship_def* out, char* message, std::size_t size) {
                    return trevalo_ship_def_from_file(name.c_str(), out, message, size);
                });
            },
            py::arg("path"), "Reads a ship (or session) file; ValueError with the tool's message when it cannot.")
        .def_static(
            "from_string",
            [](const py::object& text) {
                const std::string bytes = py::isinstance<py::bytes>(text) ? text.cast<std::string>()
                                                                          : py::str(text).cast<std::string>();
                return readDef([&](trevalo_ship_def* out, char* message, std::size_t size) {
                    return trevalo_ship_def_from_string(bytes.data(), bytes.size(), out, message, size);
                });
            },
            py::arg("text"), "Reads a ship file's text (str or bytes) as from_file does.")
        .def("__repr__", &reprOf);
}

void addShip(py::module_& m)
{
    py::class_<Ship>(m, "Ship", "A ship in flight, at frame 0 of a run of its ShipDef when made.")
        .def(py::init<const trevalo_ship_def&>(), py::arg("ship_def"))
        .def(
            "step",
            [](Ship& s, const py::handle& frames) {
                const std::uint64_t n = countOf(frames, "frames");
                check(s.locked([&](trevalo_ship* ship) {
                    std::uint64_t frame = 0;
                    if (const trevalo_status st = trevalo_ship_frame(ship, &frame); st != TREVALO_OK)
                        return st;
                    if (const trevalo_status st = roomFor(frame, n); st != TREVALO_OK)
                        return st;
                    return inPieces(n, FramesPerPiece,
                                    [&](std::uint64_t, std::uint64_t piece) { return trevalo_ship_step(ship, piece); });
                }));
            },
            py::arg("frames") = 1,
            "Computes the next `frames` frames, each delta / 10 seconds of model time. Ctrl-C stops it between "
            "pieces of a few milliseconds (the frame says how far it went).")
        .def_property_readonly("position", [](Ship& s) { return s.vector(trevalo_ship_position); },
                               "the current frame's position (x, y), length units")
        .def_property_readonly("velocity", [](Ship& s) { return s.vector(trevalo_ship_velocity); },
                               "the current frame's velocity (x, y), length units per second")
        .def_property_readonly("course_point", [](Ship& s) { return s.vector(trevalo_ship_course_point); },
                               "the point steering heads for in the current tick")
        .def_property_readonly("frame", [](Ship& s) { return s.number(trevalo_ship_frame); },
                               "frames stepped since the ship was made")
        .def_property_readonly("tick", [](Ship& s) { return s.number(trevalo_ship_tick); }, "the frame // 10")
        .def(
            "set_state",
            [](Ship& s, Vec position, Vec velocity) {
                check(s.locked(
                    [&](trevalo_ship* ship) { return trevalo_ship_set_state(ship, vecOf(position), vecOf(velocity)); }));
            },
            py::arg("position"), py::arg("velocity"),
            "At a tick boundary: goes on as a run started at `position` with `velocity`.");
}

} // namespace

} // namespace trevalo_python

PYBIND11_MODULE(trevalo, m)
{
    using namespace trevalo_python;
    m.doc() = "Fly a ship tuned in Trevalo with the same bits as the tool (libtrevalo).\n\n"
              "Threads: long calls let other Python threads run, and each Ship or Batch takes one call at a "
              "time (another thread's call on it waits). Python runs signal handlers on its main thread only. "
              "Ctrl-C that finds the main thread in a long call of this module, or waiting for a Ship or Batch "
              "another thread is using, raises KeyboardInterrupt there, and every long call or wait of this "
              "module that other threads began before it stops too, raising KeyboardInterrupt in its thread. "
              "Ctrl-C that finds the main thread elsewhere (time.sleep, Thread.join) stops no call of this "
              "module: step in slices on other threads and look at a flag of your own between them. A call "
              "stops between pieces of about a tenth of a second; what it did before stays done (the frame "
              "says how far it went).";
    mainThread = py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
    m.def("version", &trevalo_version, "libtrevalo's semantic version, 'MAJOR.MINOR.PATCH'.");
    m.def("model_version", &trevalo_model_version,
          "Changes whenever any output bit of any figure set may change.");
    addShipDef(m);
    addShip(m);
    m.def("trace", &trace, py::arg("ship_def"), py::arg("frames"),
          "Frames 0 .. frames - 1 of a run as a (frames, 4) float64 array: x, y, vx, vy per frame.");
    m.def("summary", &summary, py::arg("ship_def"), py::arg("frames") = py::none(),
          "The row of `trevalo-trace --summary` as a dict; undefined figures are None. frames=None runs until "
          "settled (at most 1,000,000 frames).");
    addSweep(m);
    addBatch(m);
}
