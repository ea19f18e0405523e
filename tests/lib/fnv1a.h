/* SPDX-License-Identifier: MIT */
/* The golden hashes' FNV-1a step, for the C programs that fly ships through the library. */
#ifndef TREVALO_TESTS_FNV1A_H
#define TREVALO_TESTS_FNV1A_H

#include <stdint.h>
#include <string.h>

/* The hash before any frame. */
#define FNV1A_START UINT64_C(0xcbf29ce484222325)

/* `hash` with the eight bytes of `v` mixed in, least significant first, as the tool hashes. */
static uint64_t mix(uint64_t hash, double v)
{
    uint64_t bits;
    int byte;
    memcpy(&bits, &v, sizeof bits);
    for (byte = 0; byte < 8; ++byte)
        hash = (hash ^ ((bits >> (8 * byte)) & 0xffu)) * UINT64_C(0x100000001b3);
    return hash;
}

#endif
