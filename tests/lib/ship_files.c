/* SPDX-License-Identifier: MIT */
/* Ship files read through the library by name: prints the library's version, then for each
 * line of standard input, a file name in UTF-8, reads the file with
 * trevalo_ship_def_from_file and prints the name, the def's five figures as bits and the
 * FNV-1a hash of 2,000 frames flown from it, or the library's message when the file cannot
 * be read. The same names give the same lines on every platform (names come through
 * standard input so that no platform's code page touches them on the way). Exit status 1
 * when no line was read. */
#include <trevalo/trevalo.h>

#include "fnv1a.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

static unsigned long long bitsOf(double v)
{
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    return (unsigned long long)bits;
}

static uint64_t hashFrames(const trevalo_ship_def* def)
{
    trevalo_ship* ship = NULL;
    trevalo_vec2 p, v;
    uint64_t hash = FNV1A_START;
    int i;
    if (trevalo_ship_create(def, &ship) != TREVALO_OK)
        return 0;
    for (i = 0; i < 2000; ++i) {
        if ((i > 0 && trevalo_ship_step(ship, 1) != TREVALO_OK) || trevalo_ship_position(ship, &p) != TREVALO_OK ||
            trevalo_ship_velocity(ship, &v) != TREVALO_OK)
            break;
        hash = mix(mix(mix(mix(hash, p.x), p.y), v.x), v.y);
    }
    trevalo_ship_destroy(ship);
    return hash;
}

int main(void)
{
    char name[1024], message[512];
    trevalo_ship_def def;
    int lines = 0;
    printf("trevalo %s\n", trevalo_version());
    while (fgets(name, sizeof name, stdin)) {
        name[strcspn(name, "\r\n")] = '\0';
        ++lines;
        if (trevalo_ship_def_from_file(name, &def, message, sizeof message) != TREVALO_OK) {
            printf("%s: refused: %s\n", name, message);
            continue;
        }
        printf("%s: %016llx %016llx %016llx %016llx %016llx %016llx\n", name, bitsOf(def.max_speed),
               bitsOf(def.base_orbit), bitsOf(def.mass), bitsOf(def.agility), bitsOf(def.delta),
               (unsigned long long)hashFrames(&def));
    }
    return lines > 0 && fflush(stdout) == 0 ? 0 : 1;
}
