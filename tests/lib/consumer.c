/* SPDX-License-Identifier: MIT */
/* A plain C99 program against the installed-style header: the default ship's golden hash
 * (as `trevalo-trace --hash` prints it) from a ship and from a batch read in place, the
 * whole-frame loop and a few refusals. Exits 0 when all hold. */
#include <trevalo/trevalo.h>

#include "fnv1a.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

static int failures = 0;

static void expect(int holds, const char* what)
{
    if (!holds) {
        fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

int main(void)
{
    const trevalo_ship_def def = trevalo_default_ship_def();
    trevalo_ship* ship = NULL;
    uint64_t hash = FNV1A_START;
    uint64_t i, frames = 0, frame = 0;
    double seconds = 0, left = 0;
    trevalo_vec2 p, v;
    char message[128];
    trevalo_ship_def fleet[3];
    trevalo_batch* batch = NULL;
    trevalo_batch_arrays arrays;
    uint64_t batch_hash = FNV1A_START;
    size_t k;

    expect(trevalo_ship_create(&def, &ship) == TREVALO_OK, "create");
    for (i = 0; i < 4000; ++i) {
        if (i > 0)
            expect(trevalo_ship_step(ship, 1) == TREVALO_OK, "step");
        trevalo_ship_position(ship, &p);
        trevalo_ship_velocity(ship, &v);
        hash = mix(mix(mix(mix(hash, p.x), p.y), v.x), v.y);
    }
    /* The defaults' golden hash, pinned in the trace tool's tests. */
    expect(hash == UINT64_C(0x5f037f0ffc3f46c7), "the defaults' golden hash");

    /* The same ship in the middle of a batch, read from the arrays. */
    for (k = 0; k < 3; ++k)
        fleet[k] = def;
    fleet[0].max_speed = 5000;
    fleet[2].position.y = 100;
    expect(trevalo_batch_create(fleet, 3, &batch) == TREVALO_OK, "batch create");
    expect(trevalo_batch_state(batch, &arrays) == TREVALO_OK, "batch state");
    for (i = 0; i < 4000; ++i) {
        if (i > 0)
            expect(trevalo_batch_step(batch, 1, NULL, NULL) == TREVALO_OK, "batch step");
        batch_hash = mix(mix(mix(mix(batch_hash, arrays.position_x[1]), arrays.position_y[1]), arrays.velocity_x[1]),
                         arrays.velocity_y[1]);
    }
    expect(batch_hash == hash, "the batch's golden hash");
    trevalo_batch_destroy(batch);

    /* A varying frame time: whole frames of delta / 10, the rest carried over. */
    for (i = 0; i < 100; ++i) {
        seconds = left + (i % 3 == 0 ? 0.016 : 0.017);
        expect(trevalo_frames_for_time(def.delta, seconds, &frames, &left) == TREVALO_OK, "frames for time");
        expect(trevalo_ship_step(ship, frames) == TREVALO_OK, "step the frames");
    }
    expect(trevalo_ship_frame(ship, &frame) == TREVALO_OK && frame == 3999 + 16, "whole frames of 1.666 s");

    expect(trevalo_ship_create(NULL, &ship) == TREVALO_ERROR_NULL_POINTER, "null def");
    expect(trevalo_ship_def_from_string("{", 1, NULL, message, sizeof message) == TREVALO_ERROR_NULL_POINTER,
           "null out");
    expect(trevalo_status_text(TREVALO_ERROR_NOT_FINITE)[0] != '\0', "a status text");
    trevalo_ship_destroy(ship);

    printf("libtrevalo %s, model %d: defaults hash %016llx\n", trevalo_version(), (int)trevalo_model_version(),
           (unsigned long long)hash);
    return failures == 0 ? 0 : 1;
}
