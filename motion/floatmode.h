// SPDX-License-Identifier: MIT
#pragma once

#include <cfenv>
#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace motion {

/// Puts the calling thread's floating-point mode to IEEE's default for the guard's
/// lifetime, and gives the caller's back when it ends.
///
/// A game may leave flush-to-zero, denormals-are-zero or another rounding mode on (x86-64
/// MXCSR, ARM64 FPCR); the frames and the summaries must be the same bits regardless. On
/// entry the guard saves the caller's mode, then sets round-to-nearest with subnormals
/// kept (FTZ and DAZ off on x86-64; FZ, FIZ, AH and default-NaN off on ARM64) and every
/// exception masked; on exit it restores what it saved, flags included, so the caller sees
/// none the computation raised. On x86-64 and ARM64 it touches the control and status
/// registers alone (a few nanoseconds; the C library's whole environment costs a
/// microsecond on x86-64, where it includes the x87 unit, which the core never uses);
/// elsewhere it sets the C library's default environment. Taken once per call that
/// computes, never per frame. The mode belongs to a thread: a thread that computes for a
/// call takes a guard of its own. Inline on x86-64, where a one-frame library step spent a
/// fifth of its time calling it.
class DefaultFloatMode {
public:
    DefaultFloatMode();
    ~DefaultFloatMode();
    DefaultFloatMode(const DefaultFloatMode&) = delete;
    DefaultFloatMode& operator=(const DefaultFloatMode&) = delete;

private:
#if defined(__x86_64__) || defined(_M_X64) || defined(__aarch64__)
    std::uint64_t savedControl_ = 0; ///< MXCSR (its flags too) or FPCR, as the caller left it
#if defined(__aarch64__)
    std::uint64_t savedStatus_ = 0; ///< FPSR, the ARM64 flags (x86-64 keeps them in MXCSR)
#endif
#else
    std::fenv_t saved_;
#endif
};

#if defined(__x86_64__) || defined(_M_X64)

namespace floatmode_detail {
constexpr unsigned DenormalsAreZero = 1u << 6;  // MXCSR.DAZ
constexpr unsigned ExceptionMasks = 0x3fu << 7; // MXCSR.IM ... PM: no exception traps
constexpr unsigned RoundingBits = 3u << 13;     // MXCSR.RC; 0 is to nearest
constexpr unsigned FlushToZero = 1u << 15;      // MXCSR.FTZ
} // namespace floatmode_detail

// A write of MXCSR costs several times a read, so each is made only when it changes the
// register: the usual caller is already in the default mode, and its inexact flag is already
// raised by its own arithmetic.
inline DefaultFloatMode::DefaultFloatMode()
{
    using namespace floatmode_detail;
    const unsigned csr = _mm_getcsr();
    savedControl_ = csr;
    const unsigned wanted = (csr & ~(DenormalsAreZero | RoundingBits | FlushToZero)) | ExceptionMasks;
    if (wanted != csr)
        _mm_setcsr(wanted);
}

inline DefaultFloatMode::~DefaultFloatMode()
{
    if (_mm_getcsr() != savedControl_)
        _mm_setcsr(static_cast<unsigned>(savedControl_));
}

#endif

} // namespace motion
