// SPDX-License-Identifier: MIT
#include "trace/seek.h"

#include "motion/floatmode.h"
#include "run/fieldtext.h"
#include "trace/trace.h"

#include <charconv>
#include <cmath>

namespace trace {

namespace {

/// A whole number in the field grammar, or none.
std::optional<double> number(std::string_view text)
{
    const run::FieldNumber n = run::scanFieldNumber(text);
    if (n.length == 0 || n.length != text.size())
        return std::nullopt;
    return n.value;
}

/// NAME=REST split at the first '=', or none.
std::optional<std::pair<std::string_view, std::string_view>> named(std::string_view text)
{
    const auto eq = text.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return std::pair{text.substr(0, eq), text.substr(eq + 1)};
}

} // namespace

std::optional<SeekOptions> parseSeek(std::string_view seek, std::string_view target, std::string_view samples,
                                     std::string& error)
{
    SeekOptions s;
    const auto range = named(seek);
    const auto figure = range ? analysis::figureNamed(range->first) : std::nullopt;
    if (!figure) {
        error = "option --seek: " + quote(seek) +
                " is not FIGURE=START:STOP with FIGURE maxspeed, baseorbit, mass, agility or delta";
        return std::nullopt;
    }
    s.figure = *figure;
    const auto colon = range->second.find(':');
    const auto start = number(range->second.substr(0, colon));
    const auto stop = colon == std::string_view::npos ? std::nullopt : number(range->second.substr(colon + 1));
    if (!start || !stop) {
        error = "option --seek: " + quote(seek) + " is not FIGURE=START:STOP of numbers";
        return std::nullopt;
    }
    s.start = *start;
    s.stop = *stop;

    const auto aim = named(target);
    const auto outcome = aim ? analysis::outcomeNamed(aim->first) : std::nullopt;
    if (!outcome) {
        error = "option --target: " + quote(target) +
                " is not OUTCOME=VALUE with OUTCOME one of capture_time, period, r_min, r_mean, r_max, offset, "
                "closest_approach, speed_min, speed_mean, speed_max";
        return std::nullopt;
    }
    s.outcome = *outcome;
    const auto value = number(aim->second);
    if (!value || !std::isfinite(*value)) {
        error = "option --target: " + quote(target) + " is not OUTCOME=VALUE with a finite number";
        return std::nullopt;
    }
    s.target = *value;

    if (!samples.empty()) {
        const auto r = std::from_chars(samples.data(), samples.data() + samples.size(), s.samples);
        if (r.ec != std::errc() || r.ptr != samples.data() + samples.size() || s.samples < 2 ||
            s.samples > analysis::MaxSeekSamples) {
            error = "option --samples: " + quote(samples) + " is not a whole number from 2 to 1000000";
            return std::nullopt;
        }
    }
    if (const std::string why = analysis::seekRangeError(s.start, s.stop, s.samples); !why.empty()) {
        error = "option --seek: " + quote(seek) + " " + why;
        return std::nullopt;
    }
    return s;
}

SeekStatus writeSeek(const TraceOptions& options, std::FILE* out, std::FILE* err, unsigned jobs)
{
    const motion::DefaultFloatMode mode; // the sampling and the refinement compute here
    const SeekOptions& s = *options.seek;
    analysis::SeekRequest r;
    r.figures = options.figures;
    r.figure = s.figure;
    r.start = s.start;
    r.stop = s.stop;
    r.samples = s.samples;
    r.outcome = s.outcome;
    r.target = s.target;
    r.horizon = summaryHorizon(options);
    r.jobs = jobs;
    const analysis::SeekResult result = analysis::seek(r);
    if (result.answers.empty()) {
        std::fprintf(err, "trevalo-trace: %s\n", analysis::noAnswerMessage(r, result.search).c_str());
        return SeekStatus::NoAnswer;
    }
    std::string text = analysis::seekHeader() + "\n";
    for (const analysis::SeekAnswer& a : result.answers)
        text += analysis::seekRow(a) + "\n";
    const bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
    return ok ? SeekStatus::Answered : SeekStatus::WriteFailed;
}

} // namespace trace
