// SPDX-License-Identifier: MIT
// Versions, status texts, defs (the defaults and ship files) and the settled-orbit summary.
#include "lib/entry.h"

#include "analysis/orbit.h"
#include "ship/shipfile.h"

#include <algorithm>
#include <cfenv>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace {

/// Bumped whenever any output bit of any figure set may change; lib/CHANGELOG.md says when.
constexpr std::int32_t ModelVersion = 1;

static_assert(ship::MaxFileBytes == 10u * 1024u * 1024u, "the message for a text past the limit names it");

/// The C library's default floating-point environment while it lives, the caller's after.
/// Reading decimals needs more than motion::DefaultFloatMode: glibc's strtod rounds in the
/// x87 unit's mode, which that guard leaves alone. A microsecond, once per file read.
class DefaultEnvironment {
public:
    DefaultEnvironment()
    {
        std::fegetenv(&saved_);
        std::fesetenv(FE_DFL_ENV);
    }
    ~DefaultEnvironment() { std::fesetenv(&saved_); }
    DefaultEnvironment(const DefaultEnvironment&) = delete;
    DefaultEnvironment& operator=(const DefaultEnvironment&) = delete;

private:
    std::fenv_t saved_;
};

/// Copies `text` into the caller's buffer, cut to fit and NUL-terminated.
void tell(std::string_view text, char* message, std::size_t size)
{
    if (!message || size == 0)
        return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(message, text.data(), n);
    message[n] = '\0';
}

/// The def of a file's figures, at the tool's start point at rest; the status, with
/// `error` set for a figure that is not finite (the field grammar reads 1e999 as infinity).
trevalo_status defOf(const ship::Contents& contents, const std::string& source, trevalo_ship_def& def,
                     std::string& error)
{
    trevalo_ship_def read = trevalo_default_ship_def();
    const motion::ShipFigures f = contents.ship.figures.motion();
    read.max_speed = f.maxSpeed;
    read.base_orbit = f.baseOrbit;
    read.mass = f.mass;
    read.agility = f.agility;
    read.delta = f.delta;
    for (int k = 0; k < motion::FigureCount; ++k) {
        const auto figure = static_cast<motion::Figure>(k);
        if (!std::isfinite(f.*motion::memberOf(figure))) {
            error = source + std::string(motion::infoOf(figure).key) + " is not a finite number";
            return TREVALO_ERROR_NOT_FINITE;
        }
    }
    def = read;
    return TREVALO_OK;
}

/// What a reader answers for `contents` (none: `error` says why): the def in `out`, or
/// the status with the message in the caller's buffer.
trevalo_status answer(const std::optional<ship::Contents>& contents, const std::string& source, std::string& error,
                      trevalo_ship_def& out, char* message, std::size_t size)
{
    const trevalo_status status = contents ? defOf(*contents, source, out, error) : TREVALO_ERROR_BAD_FILE;
    if (status != TREVALO_OK)
        tell(error, message, size);
    return status;
}

/// A defined figure's value and bit, or NaN.
void put(double& to, std::uint32_t& defined, std::uint32_t bit, const std::optional<double>& value)
{
    if (value && std::isfinite(*value)) {
        to = *value;
        defined |= bit;
    } else {
        to = std::numeric_limits<double>::quiet_NaN();
    }
}

/// `status`, with its own text in the caller's buffer when the reading stopped before it
/// had one of the tool's (a null pointer, memory that ran out): a caller that prints the
/// message after any failure never prints what the buffer held before.
trevalo_status toldOf(trevalo_status status, char* message, std::size_t size)
{
    if (status != TREVALO_OK && status != TREVALO_ERROR_BAD_FILE && status != TREVALO_ERROR_NOT_FINITE)
        tell(trevalo_status_text(status), message, size);
    return status;
}

} // namespace

extern "C" {

const char* trevalo_version(void)
{
    return TREVALO_VERSION_TEXT;
}

int32_t trevalo_model_version(void)
{
    return ModelVersion;
}

const char* trevalo_status_text(trevalo_status status)
{
    switch (status) {
    case TREVALO_OK: return "done";
    case TREVALO_ERROR_NULL_POINTER: return "a pointer argument is null";
    case TREVALO_ERROR_NOT_FINITE: return "a figure or state is not a finite number";
    case TREVALO_ERROR_OUT_OF_MEMORY: return "out of memory";
    case TREVALO_ERROR_OVERFLOW: return "a count would pass 2^64 - 1";
    case TREVALO_ERROR_NOT_AT_TICK: return "the ship is not at a tick boundary";
    case TREVALO_ERROR_BAD_FILE: return "not a ship file that can be read";
    case TREVALO_ERROR_BAD_ARGUMENT: return "a number is out of its range";
    case TREVALO_ERROR_START_STATE: return "a summary is of a run from the start point at rest";
    case TREVALO_ERROR_INTERNAL: return "an unexpected failure inside the library";
    case TREVALO_ERROR_TASK_RUNNER: return "a task runner did not run every ship exactly once, or threw";
    }
    return "an unknown status";
}

trevalo_ship_def trevalo_default_ship_def(void)
{
    const motion::ShipFigures f;
    return trevalo_ship_def{f.maxSpeed,
                            f.baseOrbit,
                            f.mass,
                            f.agility,
                            f.delta,
                            trevalo_vec2{motion::StartPosition.x, motion::StartPosition.y},
                            trevalo_vec2{0.0, 0.0}};
}

trevalo_status trevalo_ship_def_from_string(const char* text, size_t length, trevalo_ship_def* out, char* message,
                                            size_t message_size)
{
    return toldOf(libtrevalo::guarded([&]() -> trevalo_status {
        if (!text || !out)
            return TREVALO_ERROR_NULL_POINTER;
        const DefaultEnvironment mode;
        std::string error;
        if (length > ship::MaxFileBytes) {
            tell("is larger than 10 MB", message, message_size); // the tool's words for a file past the limit
            return TREVALO_ERROR_BAD_FILE;
        }
        const std::optional<ship::Contents> contents = ship::parse(std::string_view(text, length), error);
        return answer(contents, "", error, *out, message, message_size);
    }), message, message_size);
}

trevalo_status trevalo_ship_def_from_file(const char* path, trevalo_ship_def* out, char* message,
                                          size_t message_size)
{
    return toldOf(libtrevalo::guarded([&]() -> trevalo_status {
        if (!path || !out)
            return TREVALO_ERROR_NULL_POINTER;
        const DefaultEnvironment mode;
        std::string error;
        const std::optional<ship::Contents> contents = ship::readFile(path, error);
        return answer(contents, std::string(path) + ": ", error, *out, message, message_size);
    }), message, message_size);
}

trevalo_status trevalo_summary(const trevalo_ship_def* def, uint64_t frames, trevalo_summary_result* out)
{
    return libtrevalo::guarded([&]() -> trevalo_status {
        if (!def || !out)
            return TREVALO_ERROR_NULL_POINTER;
        if (!libtrevalo::finite(*def))
            return TREVALO_ERROR_NOT_FINITE;
        const trevalo_ship_def start = trevalo_default_ship_def();
        if (!motion::sameBits(def->position.x, start.position.x) ||
            !motion::sameBits(def->position.y, start.position.y) ||
            !motion::sameBits(def->velocity.x, start.velocity.x) || !motion::sameBits(def->velocity.y, start.velocity.y))
            return TREVALO_ERROR_START_STATE;
        analysis::Horizon horizon;
        if (frames != 0)
            horizon.frames = frames;
        const analysis::Summary s = analysis::analyse(libtrevalo::figuresOf(*def), horizon);
        trevalo_summary_result r{};
        r.frames = s.frames;
        r.laps = s.laps;
        r.settled = s.settled ? 1 : 0;
        r.inside = s.inside ? 1 : 0;
        const std::optional<analysis::Lap>& lap = s.settledLap;
        const auto lapFigure = [&](double analysis::Lap::*figure) {
            return lap ? std::optional<double>((*lap).*figure) : std::nullopt;
        };
        put(r.capture_time, r.defined, TREVALO_SUMMARY_CAPTURE_TIME, s.captureTime);
        put(r.period, r.defined, TREVALO_SUMMARY_PERIOD, lapFigure(&analysis::Lap::period));
        put(r.r_min, r.defined, TREVALO_SUMMARY_R_MIN, lapFigure(&analysis::Lap::rMin));
        put(r.r_mean, r.defined, TREVALO_SUMMARY_R_MEAN, lapFigure(&analysis::Lap::rMean));
        put(r.r_max, r.defined, TREVALO_SUMMARY_R_MAX, lapFigure(&analysis::Lap::rMax));
        put(r.offset, r.defined, TREVALO_SUMMARY_OFFSET, s.offset);
        put(r.closest_approach, r.defined, TREVALO_SUMMARY_CLOSEST_APPROACH, s.closestApproach);
        put(r.speed_min, r.defined, TREVALO_SUMMARY_SPEED_MIN, lapFigure(&analysis::Lap::speedMin));
        put(r.speed_mean, r.defined, TREVALO_SUMMARY_SPEED_MEAN, lapFigure(&analysis::Lap::speedMean));
        put(r.speed_max, r.defined, TREVALO_SUMMARY_SPEED_MAX, lapFigure(&analysis::Lap::speedMax));
        *out = r;
        return TREVALO_OK;
    });
}

} // extern "C"
