#include "motion/floatmode.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

namespace motion {

namespace {

#if defined(__x86_64__) || defined(_M_X64)
constexpr std::uint64_t FlushToZero = 1u << 15;    // MXCSR.FTZ
constexpr std::uint64_t DenormalsAreZero = 1u << 6; // MXCSR.DAZ
constexpr std::uint64_t RoundingBits = 3u << 13;    // MXCSR.RC; 0 is to nearest

std::uint64_t readControl() { return _mm_getcsr(); }
void writeControl(std::uint64_t v) { _mm_setcsr(static_cast<unsigned>(v)); }
std::uint64_t defaultControl(std::uint64_t v) { return v & ~(FlushToZero | DenormalsAreZero | RoundingBits); }
#elif defined(__aarch64__)
constexpr std::uint64_t FlushInputsToZero = 1u << 0; // FPCR.FIZ (FEAT_AFP)
constexpr std::uint64_t AlternateHandling = 1u << 1; // FPCR.AH (FEAT_AFP)
constexpr std::uint64_t RoundingBits = 3u << 22;     // FPCR.RMode; 0 is to nearest
constexpr std::uint64_t FlushToZero = 1u << 24;      // FPCR.FZ
constexpr std::uint64_t DefaultNaN = 1u << 25;       // FPCR.DN

std::uint64_t readControl()
{
    std::uint64_t v;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(v));
    return v;
}
void writeControl(std::uint64_t v) { __asm__ __volatile__("msr fpcr, %0" : : "r"(v) : "memory"); }
std::uint64_t defaultControl(std::uint64_t v)
{
    return v & ~(FlushInputsToZero | AlternateHandling | RoundingBits | FlushToZero | DefaultNaN);
}
#else
std::uint64_t readControl() { return 0; }
void writeControl(std::uint64_t) {}
std::uint64_t defaultControl(std::uint64_t v) { return v; }
#endif

} // namespace

DefaultFloatMode::DefaultFloatMode()
{
    std::fegetenv(&saved_);
    savedControl_ = readControl();
    // FE_DFL_ENV gives the rounding and the exception masks; the flush bits are not part
    // of the C environment everywhere, so they are cleared by hand.
    std::fesetenv(FE_DFL_ENV);
    writeControl(defaultControl(readControl()));
}

DefaultFloatMode::~DefaultFloatMode()
{
    std::fesetenv(&saved_);
    writeControl(savedControl_);
}

} // namespace motion
