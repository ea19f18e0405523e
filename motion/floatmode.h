#pragma once

#include <cfenv>
#include <cstdint>

namespace motion {

/// Puts the calling thread's floating-point mode to IEEE's default for the guard's
/// lifetime, and gives the caller's back when it ends.
///
/// A game may leave flush-to-zero, denormals-are-zero or another rounding mode on (x86-64
/// MXCSR, ARM64 FPCR); the frames and the summaries must be the same bits regardless. On
/// entry the guard saves the caller's environment, then sets round-to-nearest with
/// subnormals kept (FTZ and DAZ off on x86-64; FZ, FIZ, AH and default-NaN off on ARM64)
/// and every exception masked; on exit it restores what it saved, flags included, so the
/// caller sees none the computation raised. Cheap (tens of nanoseconds): taken once per
/// call that computes, never per frame. The mode belongs to a thread: a thread that
/// computes for a call takes a guard of its own. Elsewhere only the C environment is set.
class DefaultFloatMode {
public:
    DefaultFloatMode();
    ~DefaultFloatMode();
    DefaultFloatMode(const DefaultFloatMode&) = delete;
    DefaultFloatMode& operator=(const DefaultFloatMode&) = delete;

private:
    std::fenv_t saved_;
    std::uint64_t savedControl_ = 0; ///< MXCSR or FPCR as the caller left it
};

} // namespace motion
