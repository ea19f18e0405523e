#include "platform/criticalsection.h"

#include <algorithm>
#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform {

namespace {

std::atomic<bool> failCreation{false};

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

} // namespace

void CriticalSection::failCreationForTesting(bool fail)
{
    failCreation.store(fail);
}

bool CriticalSection::initialize(int spinCount)
{
    if (failCreation.load())
        return false;
    spinCount_ = std::max(spinCount, 0);
    valid_ = true;
    return true;
}

void CriticalSection::destroy()
{
    valid_ = false;
}

void CriticalSection::lockContended()
{
    // Contended again within this many of the thread's acquisitions counts as sustained.
    constexpr unsigned SustainedWithin = 4096;
    const unsigned since = acquisitions - lastContended;
    lastContended = acquisitions;
    if (since >= SustainedWithin) {
        for (int i = 0; i < spinCount_; ++i) {
            cpuRelax();
            if (!looksHeld() && mutex_.try_lock())
                return;
        }
    }
    mutex_.lock();
}

} // namespace platform
