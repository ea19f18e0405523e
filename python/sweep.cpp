// SPDX-License-Identifier: MIT
// trevalo.sweep: the summary of every combination of a few figures' values, as
// `trevalo-trace --summary` sweeps them: the same values (its ranges and lists, read by its
// own reader), the same order (delta fastest), each row the library's trevalo_summary.
#include "python/binding.h"

#include "motion/figures.h"
#include "platform/parallelfor.h"
#include "trace/values.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace trevalo_python {

namespace {

// Sweep and Columns pair FigureColumns[k] with motion's figure k by index alone, so this makes the
// build fail unless the two lists have the same names in the same order and the same count.
constexpr bool figuresInOrder()
{
    for (int k = 0; k < motion::FigureCount; ++k)
        if (std::string_view(FigureColumns[k].name) != motion::infoOf(static_cast<motion::Figure>(k)).key)
            return false;
    return std::size(FigureColumns) == motion::FigureCount;
}
static_assert(figuresInOrder(), "the summary's figure columns are the figures in the tool's order");

/// A figure's values from Python: a number, a sequence of numbers, or trevalo-trace's text
/// for the option ("9000:10000:100", "1,2,4").
trace::FigureValues valuesOf(const std::string& name, const py::handle& given)
{
    // A str goes through trevalo-trace's own option reader, so a range text yields exactly the
    // tool's values, and the reader's error text becomes the ValueError.
    if (py::isinstance<py::str>(given)) {
        std::string error;
        trace::FigureValues values = trace::figureValues(name, given.cast<std::string>(), error);
        if (!error.empty())
            throw py::value_error(error);
        return values;
    }
    // Neither a sequence nor an array is taken as one number through Python's float(), so an int
    // or a NumPy scalar works and anything else raises float()'s TypeError.
    if (!PySequence_Check(given.ptr()) && !py::isinstance<py::array>(given))
        return trace::FigureValues(py::float_(py::reinterpret_borrow<py::object>(given)).cast<double>()); // TypeError for what is no number
    // forcecast turns a list of ints into float64; ensure gives an empty handle when the
    // conversion fails, and that becomes the ValueError below, as does a nested sequence that
    // makes a 2-D array.
    const auto array = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(given);
    if (!array || array.ndim() != 1)
        throw py::value_error(name + ": give a number, a sequence of numbers or a range text 'start:stop:step'");
    if (array.size() == 0)
        throw py::value_error(name + ": no values");
    // The first value is the start; only two or more values keep the list and mark the figure
    // swept, so [2.0] acts as the plain number 2.0 and [1, 2, 4] as three values.
    trace::FigureValues values(array.at(0));
    if (array.size() > 1) {
        values.list.assign(array.data(), array.data() + array.size());
        values.swept = true;
    }
    return values;
}

/// The columns of the result, filled row by row from threads that share nothing but them.
struct Columns {
    // The arrays are made here, with the interpreter's lock held, because the worker threads later
    // write through raw pointers only.
    explicit Columns(py::ssize_t rows) : frames(rows), laps(rows), settled(rows), inside(rows)
    {
        for (auto& f : figures)
            f = py::array_t<double>(rows);
        for (auto& s : summary)
            s = py::array_t<double>(rows);
    }
    std::array<py::array_t<double>, motion::FigureCount> figures;
    py::array_t<std::uint64_t> frames, laps;
    py::array_t<bool> settled, inside;
    std::array<py::array_t<double>, std::size(SummaryColumns)> summary;
};

py::dict sweep(const trevalo_ship_def& ship, const py::handle& framesArg, const py::handle& jobsArg,
               const py::kwargs& given)
{
    // None means 0, which runs each row until settled.
    const std::uint64_t frames = summaryFrames(framesArg);
    // 0 asks for one thread per core.
    const std::uint64_t jobsGiven = countOf(jobsArg, "jobs");
    motion::ShipFigures base;
    // Figures given no keyword keep ship_def's value through this base.
    for (int k = 0; k < motion::FigureCount; ++k)
        base.*motion::memberOf(static_cast<motion::Figure>(k)) = ship.*FigureColumns[k].value;
    trace::Sweep values(base);
    // Each keyword replaces one figure's values; an unknown name raises TypeError, as Python does
    // for an unexpected keyword.
    for (const auto& [key, value] : given) {
        const std::string name = py::str(key);
        const auto* column = std::find_if(std::begin(FigureColumns), std::end(FigureColumns),
                                          [&](const FigureColumn& c) { return name == c.name; });
        if (column == std::end(FigureColumns))
            throw py::type_error("sweep() got an unexpected figure '" + name +
                                 "' (the figures: maxspeed, baseorbit, mass, agility, delta)");
        values.values[static_cast<std::size_t>(column - std::begin(FigureColumns))] = valuesOf(name, value);
    }
    std::uint64_t rows = 1;
    for (const trace::FigureValues& v : values.values) {
        // A range's values lie between its finite ends; a list's and a single value are as given.
        if (!std::isfinite(v.start) || !std::all_of(v.list.begin(), v.list.end(), [](double x) { return std::isfinite(x); }))
            check(TREVALO_ERROR_NOT_FINITE);
        // Example: mass=[1, 2, 4] and delta=[0.1, 0.2] give rows 1, 1, 1, 3, 6, so six rows.
        rows *= v.size(); // each size is at most MaxCombinations, so this is checked step by step
        if (rows > trace::MaxCombinations)
            throw py::value_error("the figures make more than 100000000 combinations");
    }

    // rows is at most MaxCombinations here, so the cast to py::ssize_t cannot wrap.
    Columns out(static_cast<py::ssize_t>(rows));
    // The pointers are taken now because the loop below runs with the interpreter's lock released
    // and must not touch Python objects.
    std::array<double*, motion::FigureCount> figures{};
    for (int k = 0; k < motion::FigureCount; ++k)
        figures[k] = out.figures[k].mutable_data();
    std::array<double*, std::size(SummaryColumns)> summaries{};
    for (std::size_t k = 0; k < summaries.size(); ++k)
        summaries[k] = out.summary[k].mutable_data();
    std::uint64_t* framesOut = out.frames.mutable_data();
    std::uint64_t* lapsOut = out.laps.mutable_data();
    bool* settledOut = out.settled.mutable_data();
    bool* insideOut = out.inside.mutable_data();

    // hardware_concurrency may return 0, so at least one core is counted.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    constexpr std::uint64_t MaxJobs = 1024;
    // Example: jobs=0 on 8 cores with 6 rows gives 6 threads; jobs=5000 with a million rows gives
    // 1024.
    const auto jobs = static_cast<unsigned>(
        std::min({jobsGiven ? jobsGiven : cores, std::max<std::uint64_t>(rows, 1), MaxJobs}));
    // compare_exchange keeps only the first failure; later ones leave it unchanged. stop tells
    // parallelFor to hand out no more rows.
    std::atomic<trevalo_status> failed{TREVALO_OK};
    std::atomic<bool> stop{false};
    const std::thread::id caller = std::this_thread::get_id();
    // Only the calling thread reads or writes this, so it needs no atomic.
    std::uint64_t callerFrames = 0; // computed on the calling thread since it last looked at signals
    const std::uint64_t since = interruptsSoFar();
    {
        py::gil_scoped_release release;
        platform::parallelFor(
            rows, jobs,
            [&](std::uint64_t i) {
                // The calling thread looks at signals between its rows, so Ctrl-C stops the sweep.
                const bool onCaller = std::this_thread::get_id() == caller;
                // Signals are looked at only after about FramesPerPiece frames of the caller's own
                // rows. A sweep of many short runs therefore does not take the interpreter's lock
                // on every row.
                if (onCaller && callerFrames >= FramesPerPiece) {
                    callerFrames = 0;
                    if (interrupted(since)) {
                        trevalo_status none = TREVALO_OK;
                        failed.compare_exchange_strong(none, Interrupted);
                        stop = true;
                        return;
                    }
                }
                // The combination for row i, in trevalo-trace's order with delta varying fastest.
                const motion::ShipFigures f = values.at(i);
                // The copy keeps ship_def's position and velocity for every row.
                trevalo_ship_def def = ship;
                for (int k = 0; k < motion::FigureCount; ++k) {
                    def.*FigureColumns[k].value = f.*motion::memberOf(static_cast<motion::Figure>(k));
                    figures[k][i] = def.*FigureColumns[k].value;
                }
                trevalo_summary_result r{};
                const trevalo_status status = trevalo_summary(&def, frames, &r);
                if (status != TREVALO_OK) {
                    trevalo_status none = TREVALO_OK;
                    failed.compare_exchange_strong(none, status);
                    stop = true;
                    return;
                }
                // r.frames is what the row actually ran, so a run that settled early counts only
                // its own frames.
                if (onCaller)
                    callerFrames += r.frames;
                framesOut[i] = r.frames;
                lapsOut[i] = r.laps;
                settledOut[i] = r.settled != 0;
                insideOut[i] = r.inside != 0;
                for (std::size_t k = 0; k < std::size(SummaryColumns); ++k)
                    summaries[k][i] = r.*SummaryColumns[k].value; // NaN when undefined
            },
            &stop);
    }
    // This runs after the interpreter's lock is back. Interrupted raises the pending exception or
    // KeyboardInterrupt; any other status raises ValueError, and the partly filled arrays are
    // dropped with the exception.
    check(failed);

    // The keys follow summary()'s order: the figures, then frames, laps and settled, the first
    // seven figures, inside, and the rest.
    py::dict d;
    for (int k = 0; k < motion::FigureCount; ++k)
        d[FigureColumns[k].name] = out.figures[k];
    d["frames"] = out.frames;
    d["laps"] = out.laps;
    d["settled"] = out.settled;
    for (int k = 0; k < BeforeInside; ++k)
        d[SummaryColumns[k].name] = out.summary[k];
    d["inside"] = out.inside;
    for (std::size_t k = BeforeInside; k < std::size(SummaryColumns); ++k)
        d[SummaryColumns[k].name] = out.summary[k];
    return d;
}

} // namespace

void addSweep(py::module_& m)
{
    // The default ShipDef is built once, when sweep is registered.
    m.def("sweep", &sweep, py::arg("ship_def") = trevalo_default_ship_def(), py::kw_only(),
          py::arg("frames") = py::none(), py::arg("jobs") = 0,
          "The summary of every combination of the figures given as keywords (maxspeed, baseorbit, mass, "
          "agility, delta), each a number, a sequence of numbers or trevalo-trace's range text "
          "'start:stop:step', the others from ship_def; in trevalo-trace's order (delta varies fastest). A dict "
          "of arrays keyed by the columns of `trevalo-trace --summary`; undefined figures are NaN. jobs=0: one "
          "thread per core.");
}

} // namespace trevalo_python
