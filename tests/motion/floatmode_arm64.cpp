// motion::DefaultFloatMode on ARM64, run under qemu-user by arm64_floatmode.sh (the test
// programs are not cross-built, so no GoogleTest here). Exit status 0 when, for flush-to-zero
// and each directed rounding, the host's mode shows without the guard, the default mode's
// bits come with it, and the host's mode is back after it.
#include "motion/floatmode.h"
#include "tests/support/hostfloatmode.h"

#include <cstdio>

namespace {

void setFlushToZero(bool on)
{
    std::uint64_t fpcr;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
    constexpr std::uint64_t FlushToZero = 1u << 24;
    fpcr = on ? fpcr | FlushToZero : fpcr & ~FlushToZero;
    __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr) : "memory");
}

} // namespace

int main()
{
    const auto nearest = testsupport::modeProbe();
    int failed = 0;
    const struct {
        const char* name;
        int rounding;
    } modes[] = {{"flush-to-zero", -1}, {"upward", FE_UPWARD}, {"downward", FE_DOWNWARD}, {"toward-zero", FE_TOWARDZERO}};
    for (const auto& m : modes) {
        if (m.rounding < 0)
            setFlushToZero(true);
        else
            std::fesetround(m.rounding);
        const auto host = testsupport::modeProbe();
        std::array<std::uint64_t, 5> guarded{};
        {
            const motion::DefaultFloatMode guard;
            guarded = testsupport::modeProbe();
        }
        const auto after = testsupport::modeProbe();
        setFlushToZero(false);
        std::fesetround(FE_TONEAREST);
        const bool ok = host != nearest && guarded == nearest && after == host;
        std::printf("%s %s: the mode %s, the guard %s, the host's mode %s\n", ok ? "ok  " : "FAIL", m.name,
                    host != nearest ? "shows" : "does not show", guarded == nearest ? "sets the default" : "does not",
                    after == host ? "is back" : "is lost");
        failed |= !ok;
    }
    return failed;
}
