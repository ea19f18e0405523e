/* SPDX-License-Identifier: MIT */
/* shipinfo: what a tuned ship does, from a plain C99 program on libtrevalo alone.
 *
 *     shipinfo [--frames N] SHIP_FILE
 *
 * Reads the ship (or session) file, prints its figures, the FNV-1a hash of its first N
 * frames' bits (4000 by default: the frames of `trevalo-trace --hash`, so a game can check
 * that it flies the tuned ship bit for bit) and the figures its orbit settles into (the
 * row of `trevalo-trace --summary`). A file the library refuses gives its message on
 * standard error and exit status 1; bad options exit 2. */
#include <trevalo/trevalo.h>

#include <errno.h>
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* FNV-1a over the bytes of a double, least significant first whatever the host's order. */
static uint64_t mix(uint64_t hash, double v)
{
    uint64_t bits;
    int byte;
    memcpy(&bits, &v, sizeof bits);
    for (byte = 0; byte < 8; ++byte)
        hash = (hash ^ ((bits >> (8 * byte)) & 0xffu)) * UINT64_C(0x100000001b3);
    return hash;
}

/* The hash of frames 0 to frames - 1 (position x, y and velocity x, y of each); 0 on a
 * refused call, whose status goes to `status`. */
static int frameHash(const trevalo_ship_def* def, uint64_t frames, uint64_t* hash, trevalo_status* status)
{
    trevalo_ship* ship = NULL;
    trevalo_vec2 p, v;
    uint64_t i;
    *status = trevalo_ship_create(def, &ship);
    if (*status != TREVALO_OK)
        return 0;
    *hash = UINT64_C(0xcbf29ce484222325);
    for (i = 0; i < frames; ++i) {
        /* Frame 0 is the ship as made; each step computes the next frame. */
        if ((i > 0 && (*status = trevalo_ship_step(ship, 1)) != TREVALO_OK) ||
            (*status = trevalo_ship_position(ship, &p)) != TREVALO_OK ||
            (*status = trevalo_ship_velocity(ship, &v)) != TREVALO_OK) {
            trevalo_ship_destroy(ship);
            return 0;
        }
        *hash = mix(mix(mix(mix(*hash, p.x), p.y), v.x), v.y);
    }
    trevalo_ship_destroy(ship);
    return 1;
}

/* `v` in the fewest significant digits that read back as the same double. */
static void printShortest(double v)
{
    char text[32];
    int digits;
    for (digits = 15; digits < 17; ++digits) {
        snprintf(text, sizeof text, "%.*g", digits, v);
        if (strtod(text, NULL) == v)
            break;
    }
    printf("%.*g", digits, v);
}

/* One figure of the summary, or "undefined" when its bit is clear. */
static void printFigure(const trevalo_summary_result* s, uint32_t bit, const char* name, double value,
                        const char* unit)
{
    if (s->defined & bit) {
        printf("  %-17s ", name);
        printShortest(value);
        printf(" %s\n", unit);
    } else
        printf("  %-17s undefined\n", name);
}

static int usage(void)
{
    fprintf(stderr, "usage: shipinfo [--frames N] SHIP_FILE   (N from 1 to 1e9 frames to hash, 4000 by default)\n");
    return 2;
}

int main(int argc, char** argv)
{
    const char* path = NULL;
    unsigned long long frames = 4000;
    trevalo_ship_def def;
    trevalo_summary_result summary;
    trevalo_status status;
    uint64_t hash;
    char message[512];
    int i;

    for (i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            char* end = NULL;
            errno = 0;
            frames = strtoull(argv[++i], &end, 10);
            if (errno != 0 || end == argv[i] || *end != '\0' || argv[i][0] == '-' || frames < 1 ||
                frames > 1000000000ull) {
                fprintf(stderr, "shipinfo: --frames takes a whole number from 1 to 1000000000, not \"%s\"\n",
                        argv[i]);
                return usage();
            }
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            fprintf(stderr, "shipinfo: unknown option \"%s\"\n", argv[i]);
            return usage();
        } else if (path == NULL) {
            path = argv[i];
        } else {
            return usage();
        }
    }
    if (path == NULL)
        return usage();

    if (trevalo_ship_def_from_file(path, &def, message, sizeof message) != TREVALO_OK) {
        fprintf(stderr, "%s\n", message);
        return 1;
    }
    printf("ship %s (libtrevalo %s, model %" PRId32 ")\n", path, trevalo_version(), trevalo_model_version());
    printf("  max_speed ");
    printShortest(def.max_speed);
    printf(", base_orbit ");
    printShortest(def.base_orbit);
    printf(", mass ");
    printShortest(def.mass);
    printf(", agility ");
    printShortest(def.agility);
    printf(", delta ");
    printShortest(def.delta);
    printf("\n");

    if (!frameHash(&def, (uint64_t)frames, &hash, &status)) {
        fprintf(stderr, "shipinfo: %s\n", trevalo_status_text(status));
        return 1;
    }
    printf("fnv1a64 of %llu frames: %016" PRIx64 "\n", frames, hash);

    status = trevalo_summary(&def, 0, &summary);
    if (status != TREVALO_OK) {
        fprintf(stderr, "shipinfo: %s\n", trevalo_status_text(status));
        return 1;
    }
    printf("%s after %" PRIu64 " frames, %" PRIu64 " laps%s\n", summary.settled ? "settled" : "not settled",
           summary.frames, summary.laps, summary.inside ? ", inside the orbit circle at times" : "");
    printFigure(&summary, TREVALO_SUMMARY_CAPTURE_TIME, "capture time", summary.capture_time, "s");
    printFigure(&summary, TREVALO_SUMMARY_PERIOD, "period", summary.period, "s");
    printFigure(&summary, TREVALO_SUMMARY_R_MIN, "least distance", summary.r_min, "length units");
    printFigure(&summary, TREVALO_SUMMARY_R_MEAN, "mean distance", summary.r_mean, "length units");
    printFigure(&summary, TREVALO_SUMMARY_R_MAX, "greatest distance", summary.r_max, "length units");
    printFigure(&summary, TREVALO_SUMMARY_OFFSET, "offset", summary.offset, "of the orbit");
    printFigure(&summary, TREVALO_SUMMARY_CLOSEST_APPROACH, "closest approach", summary.closest_approach,
                "length units");
    printFigure(&summary, TREVALO_SUMMARY_SPEED_MIN, "least speed", summary.speed_min, "length units/s");
    printFigure(&summary, TREVALO_SUMMARY_SPEED_MEAN, "mean speed", summary.speed_mean, "length units/s");
    printFigure(&summary, TREVALO_SUMMARY_SPEED_MAX, "greatest speed", summary.speed_max, "length units/s");
    return fflush(stdout) == 0 ? 0 : 1;
}
