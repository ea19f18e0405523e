// SPDX-License-Identifier: MIT
/* libtrevalo: fly a ship tuned in Trevalo with the same bits as the tool.
 *
 * C99; every call that can fail returns a trevalo_status and writes its outputs only on
 * success. Distinct objects may be used from distinct threads at once; the library keeps
 * no global state. Each computing call runs in IEEE's default float mode whatever the
 * caller's thread has set (flush-to-zero, another rounding), and gives the caller's back. */
#ifndef TREVALO_TREVALO_H
#define TREVALO_TREVALO_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What a call did: TREVALO_OK or one of the errors below (trevalo_status_text names it). */
typedef int32_t trevalo_status;

enum {
    TREVALO_OK = 0,                  /* done */
    TREVALO_ERROR_NULL_POINTER = 1,  /* a pointer argument was null */
    TREVALO_ERROR_NOT_FINITE = 2,    /* a figure or state was NaN or infinite */
    TREVALO_ERROR_OUT_OF_MEMORY = 3, /* memory ran out; nothing was changed */
    TREVALO_ERROR_OVERFLOW = 4,      /* a count would pass 2^64 - 1 */
    TREVALO_ERROR_NOT_AT_TICK = 5,   /* the ship is not at a tick boundary (frame a multiple of 10) */
    TREVALO_ERROR_BAD_FILE = 6,      /* a ship file could not be read or is not a ship */
    TREVALO_ERROR_BAD_ARGUMENT = 7,  /* a number is out of its range (a Delta not above 0) */
    TREVALO_ERROR_START_STATE = 8,   /* a summary asked of a start other than the tool's */
    TREVALO_ERROR_INTERNAL = 9,      /* an unexpected failure inside the library */
    TREVALO_ERROR_TASK_RUNNER = 10   /* a task runner left a ship out, ran one twice or threw */
};

/* A pair of coordinates relative to the orbit's centre, x then y. */
typedef struct trevalo_vec2 {
    double x; /* length units, or length units per second of model time for a velocity */
    double y; /* as x */
} trevalo_vec2;

/* A ship: the five figures it is tuned by and where its run starts. */
typedef struct trevalo_ship_def {
    double max_speed;      /* target speed, length units per second; any finite value */
    double base_orbit;     /* orbit radius, length units; any finite value */
    double mass;           /* one factor of the time constant; any finite value */
    double agility;        /* agility * mass is the time constant, seconds; any finite value */
    double delta;          /* tick length, seconds of model time; a frame is delta / 10 */
    trevalo_vec2 position; /* start position, length units from the orbit's centre */
    trevalo_vec2 velocity; /* start velocity, length units per second; held for the first tick */
} trevalo_ship_def;

/* A ship in flight; made by trevalo_ship_create, freed by trevalo_ship_destroy. */
typedef struct trevalo_ship trevalo_ship;

/* Bits of trevalo_summary_result.defined, one per figure that may be undefined. */
enum {
    TREVALO_SUMMARY_CAPTURE_TIME = 1,      /* capture_time is defined */
    TREVALO_SUMMARY_PERIOD = 2,            /* period is defined */
    TREVALO_SUMMARY_R_MIN = 4,             /* r_min is defined */
    TREVALO_SUMMARY_R_MEAN = 8,            /* r_mean is defined */
    TREVALO_SUMMARY_R_MAX = 16,            /* r_max is defined */
    TREVALO_SUMMARY_OFFSET = 32,           /* offset is defined */
    TREVALO_SUMMARY_CLOSEST_APPROACH = 64, /* closest_approach is defined */
    TREVALO_SUMMARY_SPEED_MIN = 128,       /* speed_min is defined */
    TREVALO_SUMMARY_SPEED_MEAN = 256,      /* speed_mean is defined */
    TREVALO_SUMMARY_SPEED_MAX = 512        /* speed_max is defined */
};

/* What a run settles into: the figures of a row of `trevalo-trace --summary`. An undefined
 * figure has its bit clear in `defined` and is NaN. */
typedef struct trevalo_summary_result {
    uint64_t frames;         /* frames computed */
    uint64_t laps;           /* complete laps about the centre */
    uint32_t settled;        /* 1: at least 3 laps, the last three alike within 0.1 %; else 0 */
    uint32_t inside;         /* 1: some frame came inside the orbit circle; else 0 */
    uint32_t defined;        /* TREVALO_SUMMARY_* bits of the figures below that are defined */
    uint32_t reserved;       /* 0; keeps the doubles aligned */
    double capture_time;     /* from here on the ship stays near its orbit, seconds of model time */
    double period;           /* the last lap's length, seconds of model time */
    double r_min;            /* the last lap's least distance from the centre, length units */
    double r_mean;           /* the last lap's mean distance, length units */
    double r_max;            /* the last lap's greatest distance, length units */
    double offset;           /* (r_mean - |base_orbit|) / |base_orbit|, a plain number */
    double closest_approach; /* least | distance - |base_orbit| | over the frames, length units */
    double speed_min;        /* the last lap's least speed, length units per second */
    double speed_mean;       /* the last lap's mean speed, length units per second */
    double speed_max;        /* the last lap's greatest speed, length units per second */
} trevalo_summary_result;

/* The library's semantic version, "MAJOR.MINOR.PATCH"; a static string. */
const char* trevalo_version(void);

/* The model version, from 1: changes whenever any output bit of any figure set may change. */
int32_t trevalo_model_version(void);

/* A few words for `status` ("a pointer argument is null"); a static string, never null. */
const char* trevalo_status_text(trevalo_status status);

/* The dialog's default figures and its start point (-25000, 0) at rest. */
trevalo_ship_def trevalo_default_ship_def(void);

/* Makes a ship at frame 0 of a run of `def` (its relaxation factors worked out once here). */
trevalo_status trevalo_ship_create(const trevalo_ship_def* def, trevalo_ship** out);

/* Frees a ship made by trevalo_ship_create; null is allowed and does nothing. */
void trevalo_ship_destroy(trevalo_ship* ship);

/* Computes the next `frames` frames (0 or more), each delta / 10 seconds of model time.
 * One call runs to its end and cannot be interrupted: a game steps its frame's worth (or a
 * slice of a long run) per call, never a day of model time at once. */
trevalo_status trevalo_ship_step(trevalo_ship* ship, uint64_t frames);

/* trevalo_ship_step that also writes each new frame's state to `out`: frames * 4 doubles
 * (may be null when 0), frame after frame position x, position y, velocity x, velocity y;
 * the frame the ship was at is not written. Refuses a `frames` whose doubles would pass
 * SIZE_MAX bytes (TREVALO_ERROR_OVERFLOW) before writing anything. */
trevalo_status trevalo_ship_trace(trevalo_ship* ship, uint64_t frames, double* out);

/* The position of the current frame, length units from the orbit's centre. */
trevalo_status trevalo_ship_position(const trevalo_ship* ship, trevalo_vec2* out);

/* The velocity of the current frame, length units per second of model time. */
trevalo_status trevalo_ship_velocity(const trevalo_ship* ship, trevalo_vec2* out);

/* The point steering heads for in the current tick, length units from the orbit's centre. */
trevalo_status trevalo_ship_course_point(const trevalo_ship* ship, trevalo_vec2* out);

/* The current frame's number: frames stepped since the ship was made, from 0. */
trevalo_status trevalo_ship_frame(const trevalo_ship* ship, uint64_t* out);

/* The current tick's number: the frame number / 10. */
trevalo_status trevalo_ship_tick(const trevalo_ship* ship, uint64_t* out);

/* At a tick boundary (frame a multiple of 10): the ship goes on as a run started at
 * `position` (length units) with `velocity` (length units per second); frame numbers go on. */
trevalo_status trevalo_ship_set_state(trevalo_ship* ship, trevalo_vec2 position, trevalo_vec2 velocity);

/* The whole frames of delta / 10 seconds in `seconds` (>= 0) of model time, exactly: the
 * greatest n with n * delta <= 10 * seconds; `remainder` (may be null) gets the time left,
 * seconds - n * delta / 10 rounded to nearest, in [0, delta / 10). `delta` must be above 0. */
trevalo_status trevalo_frames_for_time(double delta, double seconds, uint64_t* frames,
                                                   double* remainder);

/* The summary of a run of `def` from the tool's start, over `frames` frames or, with 0,
 * until settled (at most 1,000,000 frames), as `trevalo-trace --summary` works it out. */
trevalo_status trevalo_summary(const trevalo_ship_def* def, uint64_t frames,
                                           trevalo_summary_result* out);

/* Reads a ship (or session) file's text of `length` bytes into a def at the start point at
 * rest. On failure `message` (may be null; `message_size` bytes, NUL-terminated, cut to
 * fit) gets the tool's text for what is wrong. */
trevalo_status trevalo_ship_def_from_string(const char* text, size_t length, trevalo_ship_def* out,
                                                        char* message, size_t message_size);

/* Reads the ship (or session) file at `path` (a NUL-terminated file name in UTF-8, on
 * Windows too, where it is not the ANSI code page; on Linux the name's bytes as they are)
 * as above; the message names the file, as the tool's does. */
trevalo_status trevalo_ship_def_from_file(const char* path, trevalo_ship_def* out, char* message,
                                                      size_t message_size);

/* Many ships flown together. Each has its own figures and start; all share the frame
 * number. Their states are kept as arrays of doubles, one element per ship, which a game
 * reads in place (trevalo_batch_state gives their addresses as a trevalo_batch_arrays);
 * every ship's frames are, bit for bit, those of a trevalo_ship made from its def. Made by
 * trevalo_batch_create, freed by trevalo_batch_destroy. */
typedef struct trevalo_batch trevalo_batch;

/* Where a batch's current frame lies (trevalo_batch_state): arrays of trevalo_batch_count
 * doubles each, which stay at these addresses while the batch lives; their contents change
 * only in trevalo_batch_step and trevalo_batch_set_state. */
typedef struct trevalo_batch_arrays {
    const double* position_x; /* positions' x, length units from the orbit's centre */
    const double* position_y; /* positions' y, as position_x */
    const double* velocity_x; /* velocities' x, length units per second of model time */
    const double* velocity_y; /* velocities' y, as velocity_x */
    const double* course_x;   /* steering points' x for the current tick, length units */
    const double* course_y;   /* steering points' y, as course_x */
} trevalo_batch_arrays;

/* A piece of a batch's work: steps ships `begin` to `end` - 1 (begin <= end; an empty
 * range runs nothing). Safe to run at once with other tasks of the same step on other threads. */
typedef void (*trevalo_task)(size_t begin, size_t end, void* task_context);

/* The game's parallel loop: calls `task` (passing `task_context`) over ranges that together
 * hold each index of [0, count) exactly once (empty ranges may be among them), on any
 * threads, and returns once every call has returned. Ranges shorter than `min_range` (except the last) are not worth a call.
 * `runner_context` is the game's pointer handed to trevalo_batch_step. */
typedef void (*trevalo_task_runner)(trevalo_task task, void* task_context, size_t count, size_t min_range,
                                    void* runner_context);

/* Makes a batch of `count` ships (0 or more; `defs` may be null when 0), ship i from
 * defs[i], each at frame 0. */
trevalo_status trevalo_batch_create(const trevalo_ship_def* defs, size_t count, trevalo_batch** out);

/* Frees a batch made by trevalo_batch_create; null is allowed and does nothing. */
void trevalo_batch_destroy(trevalo_batch* batch);

/* The number of ships in the batch. */
trevalo_status trevalo_batch_count(const trevalo_batch* batch, size_t* out);

/* The current frame's number, shared by every ship: frames stepped since creation, from 0. */
trevalo_status trevalo_batch_frame(const trevalo_batch* batch, uint64_t* out);

/* Where the current frame's positions, velocities and steering points lie. */
trevalo_status trevalo_batch_state(const trevalo_batch* batch, trevalo_batch_arrays* out);

/* Computes the next `frames` frames (0 or more) of every ship. With `runner` null the
 * calling thread does it all; else `runner` (with `runner_context`) spreads the ships over
 * the game's threads, once per call, each task saving its ships' states before it steps
 * them. TREVALO_ERROR_TASK_RUNNER: the runner broke its promise (left a ship out, handed
 * one out twice or out of range) or a C++ runner threw; tasks called after the fault step nothing, and once the
 * runner has returned every ship is put back: the batch is as it was before the call (its
 * frame number and every state, bit for bit) and may be stepped again. One call runs to its
 * end and cannot be interrupted: step a game frame's worth (or a slice of a long run) a call. */
trevalo_status trevalo_batch_step(trevalo_batch* batch, uint64_t frames, trevalo_task_runner runner,
                                  void* runner_context);

/* At a tick boundary (frame a multiple of 10): ship `index` (below the count) goes on as a
 * run started at `position` (length units) with `velocity` (length units per second). */
trevalo_status trevalo_batch_set_state(trevalo_batch* batch, size_t index, trevalo_vec2 position,
                                       trevalo_vec2 velocity);

#ifdef __cplusplus
}
#endif

#endif
