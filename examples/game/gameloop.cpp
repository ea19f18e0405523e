// SPDX-License-Identifier: MIT
// gameloop: a fixed-step game loop flying a fleet of tuned ships with libtrevalo's batch.
//
//     gameloop [--ships N] [--threads T] [--seconds S] [--time-factor F]
//              [--frame-times MS,MS,...] [--frames N] SHIP_FILE...
//
// Ship i is made from SHIP_FILE number i modulo the files' count. Each displayed frame
// turns the wall-clock time since the last one (times F, the model seconds per real second)
// into whole model frames with trevalo_frames_for_time, carrying the rest over, and steps
// the fleet by them, one batch per Delta (a batch shares one frame number). T threads (1 by
// default: the batch runs on the loop's thread) share each step through a task runner.
//
// Like a lockstep game's desync check, every model frame of each file's first ship goes
// into a hash; with --frames N the loop ends once every batch has flown N frames and prints
// "fnv1a64 FILE N HASH" lines, which equal `trevalo-trace --hash` for the same ship and
// frame count whatever the frame times and threads; on the clock it gives up after S
// seconds (5 by default) with exit status 1. --frame-times replaces the clock by a
// fixed cycle of frame times in milliseconds, so a run is repeatable and needs no sleeping.
#include "taskpool.h"

#include <trevalo/trevalo.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

/// FNV-1a over the bytes of a double, least significant first, as trevalo-trace hashes.
std::uint64_t mix(std::uint64_t hash, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int byte = 0; byte < 8; ++byte)
        hash = (hash ^ ((bits >> (8 * byte)) & 0xffu)) * 0x100000001b3u;
    return hash;
}

/// The ships of one Delta, flown in one batch.
struct Batch {
    double delta = 0;                  ///< seconds of model time per tick; a frame is delta / 10
    std::vector<trevalo_ship_def> defs;
    std::vector<size_t> watched;       ///< index in the batch of each file's first ship, or SIZE_MAX
    trevalo_batch* batch = nullptr;
    trevalo_batch_arrays at{};
    double carried = 0;                ///< model seconds not yet flown
    std::uint64_t frames = 0;          ///< frames flown
};

struct Options {
    size_t ships = 10000;
    unsigned threads = 1;
    double seconds = 5;
    double timeFactor = 1;
    std::vector<double> frameTimesMs;  ///< empty: the wall clock
    std::uint64_t frames = 0;          ///< 0: run for `seconds` of wall time
    std::vector<std::string> files;
};

template <class T>
bool number(std::string_view text, T& out)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        const std::string_view value = hasValue ? argv[i + 1] : "";
        bool ok = true;
        if (arg == "--ships")
            ok = hasValue && number(value, o.ships) && o.ships >= 1 && o.ships <= 100000000;
        else if (arg == "--threads")
            ok = hasValue && number(value, o.threads) && o.threads >= 1 && o.threads <= 256;
        else if (arg == "--seconds")
            ok = hasValue && number(value, o.seconds) && o.seconds >= 0 && o.seconds <= 86400;
        else if (arg == "--time-factor")
            ok = hasValue && number(value, o.timeFactor) && o.timeFactor > 0 && o.timeFactor <= 1e6;
        else if (arg == "--frames")
            ok = hasValue && number(value, o.frames) && o.frames >= 1 && o.frames <= 1000000000;
        else if (arg == "--frame-times") {
            ok = hasValue;
            for (size_t from = 0; ok && from <= value.size();) {
                const size_t comma = std::min(value.find(',', from), value.size());
                double ms = 0;
                ok = number(value.substr(from, comma - from), ms) && ms >= 0 && ms <= 1000;
                o.frameTimesMs.push_back(ms);
                from = comma + 1;
            }
            // Frame times that are all 0 would never fly a frame.
            ok = ok && std::any_of(o.frameTimesMs.begin(), o.frameTimesMs.end(), [](double ms) { return ms > 0; });
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "gameloop: unknown option %s\n", argv[i]);
            return false;
        } else {
            o.files.emplace_back(arg);
            continue;
        }
        if (!ok) {
            std::fprintf(stderr, "gameloop: %s needs a value in its range, not \"%s\"\n", argv[i],
                         std::string(value).c_str());
            return false;
        }
        ++i;
    }
    if (o.files.empty()) {
        std::fprintf(stderr, "usage: gameloop [--ships N] [--threads T] [--seconds S] [--time-factor F] "
                             "[--frame-times MS,...] [--frames N] SHIP_FILE...\n");
        return false;
    }
    return true;
}

/// Adds the current frame of each file's first ship in `fleet` to that file's hash.
void watch(const Batch& fleet, std::vector<std::uint64_t>& hashes)
{
    for (size_t file = 0; file < hashes.size(); ++file) {
        const size_t i = fleet.watched[file];
        if (i == SIZE_MAX)
            continue;
        for (const double v :
             {fleet.at.position_x[i], fleet.at.position_y[i], fleet.at.velocity_x[i], fleet.at.velocity_y[i]})
            hashes[file] = mix(hashes[file], v);
    }
}

/// Steps `fleet` by `frames` (at most to `limit` when it is not 0), hashing each file's
/// first ship at every frame.
bool step(Batch& fleet, std::uint64_t frames, std::uint64_t limit, TaskPool* pool, std::vector<std::uint64_t>& hashes)
{
    if (limit != 0)
        frames = std::min(frames, limit - fleet.frames);
    const trevalo_task_runner runner = pool ? TaskPool::run : nullptr;
    for (std::uint64_t n = 0; n < frames; ++n) {
        // One frame a call, so the desync check sees every frame; a game without one steps
        // `frames` at once.
        const trevalo_status status = trevalo_batch_step(fleet.batch, 1, runner, pool);
        if (status != TREVALO_OK) {
            std::fprintf(stderr, "gameloop: %s\n", trevalo_status_text(status));
            return false;
        }
        ++fleet.frames;
        watch(fleet, hashes);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o))
        return 2;

    std::vector<trevalo_ship_def> files;
    for (const std::string& path : o.files) {
        trevalo_ship_def def;
        char message[512];
        if (trevalo_ship_def_from_file(path.c_str(), &def, message, sizeof message) != TREVALO_OK) {
            std::fprintf(stderr, "%s\n", message);
            return 1;
        }
        files.push_back(def);
    }

    // One batch per Delta, in the order the Deltas first come.
    std::vector<Batch> fleets;
    std::map<double, size_t> fleetOf;
    for (size_t i = 0; i < o.ships; ++i) {
        const size_t file = i % files.size();
        const auto [it, added] = fleetOf.try_emplace(files[file].delta, fleets.size());
        if (added) {
            fleets.emplace_back();
            fleets.back().delta = files[file].delta;
            fleets.back().watched.assign(files.size(), SIZE_MAX);
        }
        Batch& fleet = fleets[it->second];
        if (i < files.size())
            fleet.watched[file] = fleet.defs.size();
        fleet.defs.push_back(files[file]);
    }
    std::vector<std::uint64_t> hashes(files.size(), 0xcbf29ce484222325u);
    std::unique_ptr<TaskPool> pool = o.threads > 1 ? std::make_unique<TaskPool>(o.threads) : nullptr;
    int exitStatus = 0;
    for (Batch& fleet : fleets) {
        const trevalo_status made = trevalo_batch_create(fleet.defs.data(), fleet.defs.size(), &fleet.batch);
        if (made != TREVALO_OK) {
            std::fprintf(stderr, "gameloop: %s\n", trevalo_status_text(made));
            exitStatus = 1;
            break;
        }
        trevalo_batch_state(fleet.batch, &fleet.at);
        // Frame 0, the ships as made, is the first frame of the check.
        watch(fleet, hashes);
        fleet.frames = 1;
    }

    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    auto last = started;
    std::vector<double> stepMs; // the wall time of each displayed frame's stepping
    std::uint64_t shipFrames = 0;
    // Displayed frames after which a run to --frames with the given frame times gives up, as
    // a run on the clock does after --seconds (a Delta of 1e300 seconds flies no frame in any
    // frame time).
    constexpr std::uint64_t MostShown = 10000000;
    const auto done = [&](std::uint64_t shown) {
        const bool flown =
            std::all_of(fleets.begin(), fleets.end(), [&](const Batch& f) { return f.frames >= o.frames; });
        const bool late = o.frameTimesMs.empty()
                              ? std::chrono::duration<double>(Clock::now() - started).count() >= o.seconds
                              : shown >= MostShown;
        if (o.frames != 0 && !flown && late) {
            std::fprintf(stderr, "gameloop: %llu displayed frames did not fly %llu model frames\n",
                         static_cast<unsigned long long>(shown), static_cast<unsigned long long>(o.frames));
            exitStatus = 1;
            return true;
        }
        if (o.frames != 0)
            return flown;
        return std::chrono::duration<double>(Clock::now() - started).count() >= o.seconds;
    };
    for (std::uint64_t shown = 0; exitStatus == 0 && !done(shown); ++shown) {
        double elapsed = 0; // real seconds since the last displayed frame
        if (o.frameTimesMs.empty()) {
            // A display at 60 Hz: wait for the next refresh, then measure what really passed.
            std::this_thread::sleep_until(last + std::chrono::microseconds(16667));
            const auto now = Clock::now();
            elapsed = std::chrono::duration<double>(now - last).count();
            last = now;
        } else {
            elapsed = o.frameTimesMs[shown % o.frameTimesMs.size()] / 1000;
        }
        const auto before = Clock::now();
        for (Batch& fleet : fleets) {
            std::uint64_t frames = 0;
            const trevalo_status status = trevalo_frames_for_time(fleet.delta, fleet.carried + elapsed * o.timeFactor,
                                                                  &frames, &fleet.carried);
            if (status != TREVALO_OK) {
                std::fprintf(stderr, "gameloop: %s\n", trevalo_status_text(status));
                exitStatus = 1;
                break;
            }
            const std::uint64_t from = fleet.frames;
            if (!step(fleet, frames, o.frames, pool.get(), hashes)) {
                exitStatus = 1;
                break;
            }
            shipFrames += (fleet.frames - from) * fleet.defs.size();
        }
        stepMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        if (stepMs.size() % 60 == 0)
            std::printf("frame %zu: stepping took %.3f ms\n", stepMs.size(), stepMs.back());
    }

    if (exitStatus == 0 && !stepMs.empty()) {
        std::vector<double> sorted = stepMs;
        std::sort(sorted.begin(), sorted.end());
        double total = 0;
        for (const double ms : sorted)
            total += ms;
        std::printf("%zu ships, %u thread(s), %zu displayed frames, %llu ship-frames: stepping took %.3f ms "
                    "median, %.3f ms longest, %.1f M ship-frames/s\n",
                    o.ships, o.threads, sorted.size(), static_cast<unsigned long long>(shipFrames),
                    sorted[sorted.size() / 2], sorted.back(), total > 0 ? shipFrames / total / 1000 : 0.0);
    }
    if (exitStatus == 0 && o.frames != 0) {
        for (size_t file = 0; file < files.size(); ++file)
            std::printf("fnv1a64 %s %llu %016llx\n", o.files[file].c_str(), static_cast<unsigned long long>(o.frames),
                        static_cast<unsigned long long>(hashes[file]));
    }
    for (Batch& fleet : fleets)
        trevalo_batch_destroy(fleet.batch);
    return exitStatus;
}
