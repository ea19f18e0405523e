#pragma once

#include <array>
#include <bit>
#include <cfenv>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <string>

#if defined(__x86_64__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

namespace testsupport {

/// A floating-point mode a game may leave on when it calls the library.
enum class HostMode { FlushToZero, Upward, Downward, TowardZero };

inline std::string nameOf(HostMode m)
{
    switch (m) {
    case HostMode::FlushToZero: return "FlushToZeroAndDenormalsAreZero";
    case HostMode::Upward: return "Upward";
    case HostMode::Downward: return "Downward";
    case HostMode::TowardZero: return "TowardZero";
    }
    return "?";
}

/// Switches `mode` on for this thread while it lives, as a game would, and puts the
/// environment back after. `supported` is false where the test cannot set it (flushing,
/// off x86-64), and then nothing is changed.
class ScopedHostMode {
public:
    explicit ScopedHostMode(HostMode mode)
    {
        std::fegetenv(&saved_);
#if defined(__x86_64__)
        savedCsr_ = _mm_getcsr();
#endif
        switch (mode) {
        case HostMode::FlushToZero:
#if defined(__x86_64__)
            _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
            _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
#else
            supported = false;
#endif
            break;
        case HostMode::Upward: std::fesetround(FE_UPWARD); break;
        case HostMode::Downward: std::fesetround(FE_DOWNWARD); break;
        case HostMode::TowardZero: std::fesetround(FE_TOWARDZERO); break;
        }
    }
    ~ScopedHostMode()
    {
        std::fesetenv(&saved_);
#if defined(__x86_64__)
        _mm_setcsr(savedCsr_);
#endif
    }
    ScopedHostMode(const ScopedHostMode&) = delete;
    ScopedHostMode& operator=(const ScopedHostMode&) = delete;

    bool supported = true;

private:
    std::fenv_t saved_;
    unsigned savedCsr_ = 0;
};

inline constexpr HostMode HostModes[] = {HostMode::FlushToZero, HostMode::Upward, HostMode::Downward,
                                         HostMode::TowardZero};

/// A few operations whose results depend on the mode: 1/3 and 1/10 of either sign (one
/// rounds down, the other up at nearest) and a quarter of the least normal double
/// (subnormal, or 0 when flushed), as bits. The operands are volatile, so the compiler
/// neither folds them nor moves them across a change of mode.
[[gnu::noinline]] inline std::array<std::uint64_t, 5> modeProbe()
{
    volatile double one = 1, three = 3, ten = 10, least = DBL_MIN, four = 4;
    const double r[] = {one / three, -one / three, one / ten, -one / ten, least / four};
    std::array<std::uint64_t, 5> bits{};
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = std::bit_cast<std::uint64_t>(r[i]);
    return bits;
}

} // namespace testsupport
