// SPDX-License-Identifier: MIT
// Whole frames for an elapsed time, decided exactly: a game loop with a varying frame time
// steps the same frames on every machine for the same sequence of times.
#include "lib/entry.h"

#include "motion/floatmode.h"

#include <boost/multiprecision/cpp_bin_float.hpp>

#include <bit>
#include <cstdint>
#include <limits>

namespace {

// 256 bits hold every product and difference below exactly: a frame count (64 bits) times
// a double (53), ten times a double (57), a double's midpoint (54).
using Wide = boost::multiprecision::number<
    boost::multiprecision::cpp_bin_float<256, boost::multiprecision::digit_base_2>,
    boost::multiprecision::et_off>;

/// `d` / 10 rounded to the nearest double, ties to even, for 0 <= d exact. The conversion
/// of a wide number is not promised to round correctly, so its answer is checked against
/// the midpoints on either side and moved to the right one.
double tenth(const Wide& d)
{
    constexpr double Inf = std::numeric_limits<double>::infinity();
    const auto odd = [](double v) { return (std::bit_cast<std::uint64_t>(v) & 1u) != 0; };
    double r = static_cast<double>(d / 10);
    for (;;) {
        const double up = std::nextafter(r, Inf);
        const Wide mid10 = (Wide(r) + Wide(up)) * 5;
        if (!(mid10 < d || (mid10 == d && odd(r))))
            break;
        r = up;
    }
    for (;;) {
        const double down = std::nextafter(r, -Inf);
        const Wide mid10 = (Wide(r) + Wide(down)) * 5;
        if (!(mid10 > d || (mid10 == d && odd(r))))
            break;
        r = down;
    }
    return r;
}

} // namespace

extern "C" {

trevalo_status trevalo_frames_for_time(double delta, double seconds, uint64_t* frames, double* remainder)
{
    return libtrevalo::guarded([&]() -> trevalo_status {
        if (!frames)
            return TREVALO_ERROR_NULL_POINTER;
        if (!libtrevalo::finite(delta) || !libtrevalo::finite(seconds))
            return TREVALO_ERROR_NOT_FINITE;
        if (!(delta > 0) || seconds < 0)
            return TREVALO_ERROR_BAD_ARGUMENT;
        const Wide tenSeconds = Wide(seconds) * 10;
        const Wide d(delta);
        const Wide most(std::numeric_limits<std::uint64_t>::max());
        Wide n = floor(tenSeconds / d);
        if (n > most + 1)
            return TREVALO_ERROR_OVERFLOW;
        // The quotient was rounded before the floor: move n to the greatest with n d <= 10 s.
        while (n > 0 && n * d > tenSeconds)
            n -= 1;
        while ((n + 1) * d <= tenSeconds)
            n += 1;
        if (n > most)
            return TREVALO_ERROR_OVERFLOW;
        // A seconds of -0 leaves -0: the remainder is promised in [0, delta / 10), so +0.
        const double exact = tenth(tenSeconds - n * d);
        const double left = exact == 0 ? 0.0 : exact;
        *frames = static_cast<std::uint64_t>(n);
        if (remainder)
            *remainder = left;
        return TREVALO_OK;
    });
}

} // extern "C"
