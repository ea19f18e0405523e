#include "motion/relaxfactors.h"

#include <mpfr.h>

namespace motion {

namespace {

/// MPFR's exponent range, narrowed to a double's for the lifetime of the object and put
/// back afterwards (the range is per thread, and other MPFR users may rely on it).
class DoubleRange {
public:
    DoubleRange()
        : emin(mpfr_get_emin())
        , emax(mpfr_get_emax())
    {
        // MPFR writes x = m * 2^e with 1/2 <= m < 1: the least subnormal 2^-1074 has
        // e = -1073, and every finite double is below 2^1024.
        mpfr_set_emin(-1073);
        mpfr_set_emax(1024);
    }
    ~DoubleRange()
    {
        mpfr_set_emin(emin);
        mpfr_set_emax(emax);
    }
    DoubleRange(const DoubleRange&) = delete;
    DoubleRange& operator=(const DoubleRange&) = delete;

private:
    mpfr_exp_t emin;
    mpfr_exp_t emax;
};

/// Frees the constants MPFR caches per thread (log 2 for exp) when the thread ends;
/// otherwise every sweep thread that set up a run would leak them.
struct ThreadCache {
    ~ThreadCache() { mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE); }
};

} // namespace

double roundedExp(double x)
{
#ifndef _WIN32
    // Not in the MinGW build: there MPFR's own thread storage is gone before this runs at
    // thread exit (a sweep crashed under Wine), and a few cached constants per thread of
    // a short-lived process are no leak worth a crash.
    thread_local const ThreadCache cache;
#endif
    const DoubleRange range;
    mpfr_t a;
    mpfr_t r;
    mpfr_init2(a, 53);
    mpfr_init2(r, 53);
    mpfr_set_d(a, x, MPFR_RNDN); // exact: a double fits 53 bits and the range
    // With the range of a double, mpfr_exp rounds once to 53 bits and reports the
    // direction; mpfr_subnormalize then rounds a tiny result once more to the bits a
    // subnormal has, using that direction so that the two steps round like one.
    int inexact = mpfr_exp(r, a, MPFR_RNDN);
    inexact = mpfr_check_range(r, inexact, MPFR_RNDN);
    mpfr_subnormalize(r, inexact, MPFR_RNDN);
    const double result = mpfr_get_d(r, MPFR_RNDN); // exact: r is a double's value now
    mpfr_clear(r);
    mpfr_clear(a);
    return result;
}

} // namespace motion
