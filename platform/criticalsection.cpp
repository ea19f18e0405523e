#include "platform/criticalsection.h"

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
    word_.store(0, std::memory_order_relaxed);
    spinCount_ = spinCount < 0 ? 0 : spinCount;
    valid_ = true;
    return true;
}

void CriticalSection::destroy()
{
    valid_ = false;
}

void CriticalSection::lock()
{
    int expected = 0;
    if (word_.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
        return;
    lockSlow();
}

void CriticalSection::lockSlow()
{
    // The holder only copies a few numbers, so the word is usually free again within a
    // few hundred cycles; read it until then rather than paying for a sleep and a wake.
    for (int i = 0; i < spinCount_; ++i) {
        cpuRelax();
        int w = word_.load(std::memory_order_relaxed);
        if (w == 0) {
            int expected = 0;
            if (word_.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
                return;
        } else if (w == 2) {
            break; // somebody is already asleep: queue up behind it instead of spinning
        }
    }
    // Marking the word 2 tells unlock() that it has to wake a sleeper.
    while (word_.exchange(2, std::memory_order_acquire) != 0)
        word_.wait(2, std::memory_order_relaxed);
}

void CriticalSection::unlock()
{
    if (word_.exchange(0, std::memory_order_release) == 2)
        word_.notify_one();
}

} // namespace platform
