// SPDX-License-Identifier: MIT
#include "motion/floatmode.h"

namespace motion {

#if defined(__aarch64__)

namespace {
constexpr std::uint64_t FlushInputsToZero = 1u << 0; // FPCR.FIZ (FEAT_AFP)
constexpr std::uint64_t AlternateHandling = 1u << 1; // FPCR.AH (FEAT_AFP)
constexpr std::uint64_t ExceptionTraps = 0x9fu << 8; // FPCR.IOE ... IXE, IDE
constexpr std::uint64_t RoundingBits = 3u << 22;     // FPCR.RMode; 0 is to nearest
constexpr std::uint64_t FlushToZero = 1u << 24;      // FPCR.FZ
constexpr std::uint64_t DefaultNaN = 1u << 25;       // FPCR.DN

std::uint64_t readFpcr()
{
    std::uint64_t v;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(v));
    return v;
}
std::uint64_t readFpsr()
{
    std::uint64_t v;
    __asm__ __volatile__("mrs %0, fpsr" : "=r"(v));
    return v;
}
// "memory": no load or store moves across the change of mode.
void writeFpcr(std::uint64_t v) { __asm__ __volatile__("msr fpcr, %0" : : "r"(v) : "memory"); }
void writeFpsr(std::uint64_t v) { __asm__ __volatile__("msr fpsr, %0" : : "r"(v) : "memory"); }
} // namespace

DefaultFloatMode::DefaultFloatMode()
{
    savedControl_ = readFpcr();
    savedStatus_ = readFpsr();
    writeFpcr(savedControl_ &
              ~(FlushInputsToZero | AlternateHandling | ExceptionTraps | RoundingBits | FlushToZero | DefaultNaN));
}

DefaultFloatMode::~DefaultFloatMode()
{
    writeFpcr(savedControl_);
    writeFpsr(savedStatus_);
}

#elif !defined(__x86_64__) && !defined(_M_X64) // x86-64's guard is inline (floatmode.h)

DefaultFloatMode::DefaultFloatMode()
{
    std::fegetenv(&saved_);
    std::fesetenv(FE_DFL_ENV);
}

DefaultFloatMode::~DefaultFloatMode()
{
    std::fesetenv(&saved_);
}

#endif

} // namespace motion
