/* SPDX-License-Identifier: MIT */
/* The golden table through the library alone, as a game would fly it: reads the table
 * `trevalo-trace --hash` prints on standard input, turns each ship's options into a ship
 * file, reads it with trevalo_ship_def_from_string, flies it and prints the table again
 * with the hash this library works out. Its output equals its input when the library and
 * the tool agree bit for bit. Exit status 1 on a line it cannot read or a refused call.
 * An argument names a floating-point mode the program leaves on while it flies, as a game
 * may: flush (flush-to-zero, with denormals-are-zero on x86-64), upward, downward or
 * toward-zero; the library must print the same table under each. */
#include <trevalo/trevalo.h>

#include "fnv1a.h"

#include <fenv.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

/* "--maxspeed 9870 --baseorbit 5000 ..." as a ship file's text; 0 when it does not fit. */
static int shipText(const char* options, char* text, size_t size)
{
    char key[32], number[64];
    int used = 0, read = 0, n, first = 1;
    size_t length = 0;
    n = snprintf(text, size, "{\"format\":\"trevalo-ship\",\"version\":1,\"figures\":{");
    if (n < 0 || (size_t)n >= size)
        return 0;
    length = (size_t)n;
    while (sscanf(options + used, " --%31s %63s%n", key, number, &read) == 2) {
        used += read;
        n = snprintf(text + length, size - length, "%s\"%s\":%s", first ? "" : ",", key, number);
        first = 0;
        if (n < 0 || (size_t)n >= size - length)
            return 0;
        length += (size_t)n;
    }
    n = snprintf(text + length, size - length, "}}");
    return n > 0 && (size_t)n < size - length && options[used + strspn(options + used, " \r\n")] == '\0';
}

/* Switches on the mode `name` names; 0 for a name it does not know or cannot set here. */
static int setHostMode(const char* name)
{
    if (strcmp(name, "upward") == 0)
        return fesetround(FE_UPWARD) == 0;
    if (strcmp(name, "downward") == 0)
        return fesetround(FE_DOWNWARD) == 0;
    if (strcmp(name, "toward-zero") == 0)
        return fesetround(FE_TOWARDZERO) == 0;
    if (strcmp(name, "flush") == 0) {
#if defined(__x86_64__)
        _mm_setcsr(_mm_getcsr() | 0x8040); /* MXCSR's flush-to-zero and denormals-are-zero */
        return 1;
#elif defined(__aarch64__)
        uint64_t fpcr;
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
        fpcr |= (uint64_t)1 << 24; /* FPCR's FZ */
        __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr));
        return 1;
#endif
    }
    return 0;
}

static int hashShip(const char* text, uint64_t frames, uint64_t* hash)
{
    trevalo_ship_def def;
    trevalo_ship* ship = NULL;
    trevalo_vec2 p, v;
    uint64_t i;
    char message[256];
    if (trevalo_ship_def_from_string(text, strlen(text), &def, message, sizeof message) != TREVALO_OK) {
        fprintf(stderr, "golden_table: %s\n", message);
        return 0;
    }
    if (trevalo_ship_create(&def, &ship) != TREVALO_OK)
        return 0;
    *hash = FNV1A_START;
    for (i = 0; i < frames; ++i) {
        if ((i > 0 && trevalo_ship_step(ship, 1) != TREVALO_OK) || trevalo_ship_position(ship, &p) != TREVALO_OK ||
            trevalo_ship_velocity(ship, &v) != TREVALO_OK) {
            trevalo_ship_destroy(ship);
            return 0;
        }
        *hash = mix(mix(mix(mix(*hash, p.x), p.y), v.x), v.y);
    }
    trevalo_ship_destroy(ship);
    return 1;
}

int main(int argc, char** argv)
{
    char line[1024], name[64], text[1024];
    unsigned long long frames;
    uint64_t hash;
    int options, ships = 0;
    if (argc > 2 || (argc == 2 && !setHostMode(argv[1]))) {
        fprintf(stderr, "golden_table: usage: golden_table [flush|upward|downward|toward-zero]\n");
        return 2;
    }
    if (!fgets(line, sizeof line, stdin) || strcmp(line, "ship,frames,fnv1a64,options\n") != 0) {
        fprintf(stderr, "golden_table: expected the header of trevalo-trace --hash\n");
        return 1;
    }
    fputs(line, stdout);
    while (fgets(line, sizeof line, stdin)) {
        options = 0;
        if (sscanf(line, "%63[^,],%llu,%*16[0-9a-f],%n", name, &frames, &options) != 2 || options == 0 ||
            !shipText(line + options, text, sizeof text) || !hashShip(text, frames, &hash)) {
            fprintf(stderr, "golden_table: cannot fly the line %s", line);
            return 1;
        }
        line[strcspn(line, "\n")] = '\0';
        printf("%s,%llu,%016llx,%s\n", name, frames, (unsigned long long)hash, line + options);
        ++ships;
    }
    return ships > 0 && fflush(stdout) == 0 ? 0 : 1;
}
