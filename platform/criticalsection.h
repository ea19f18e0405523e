#pragma once

#include <mutex>

#if defined(__GLIBC__)
#include <pthread.h>
#endif

namespace platform {

#if defined(__GLIBC__)
/// glibc's adaptive mutex: a contended caller spins a bounded number of times (glibc's
/// tunable `glibc.pthread.mutex_spin_count`, an adaptive budget of at most that many
/// tries) before it blocks in the kernel. Same interface as std::mutex.
class AdaptiveMutex {
public:
    AdaptiveMutex() = default;
    ~AdaptiveMutex() { pthread_mutex_destroy(&mutex_); }
    AdaptiveMutex(const AdaptiveMutex&) = delete;
    AdaptiveMutex& operator=(const AdaptiveMutex&) = delete;

    void lock() { pthread_mutex_lock(&mutex_); }
    bool try_lock() { return pthread_mutex_trylock(&mutex_) == 0; }
    void unlock() { pthread_mutex_unlock(&mutex_); }

private:
    pthread_mutex_t mutex_ = PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP;
};
#endif

/// The mutex the state lock stands on. std::mutex, because in bench/ glibc's adaptive mutex
/// matched it with no reader or a 1 kHz reader but fell to a quarter to a half of its pace
/// against a reader in a tight loop (figures in bench/README.md).
using StateMutex = std::mutex;

/// A lock for very short critical sections, with a spin count as the original platform's
/// critical sections had.
///
/// It stands on StateMutex and adds nothing to its lock and unlock paths. The spin count is
/// kept as asked for, but the spinning itself is the platform's: glibc's adaptive mutex
/// spins a bounded, tunable number of times before it blocks; std::mutex blocks at once.
/// Not recursive. Any thread may lock and unlock; initialize() and destroy() are for the
/// owner, while no thread uses the lock.
class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    /// Makes the lock usable. Returns false, leaving it unusable, when creation fails.
    bool initialize(int spinCount);
    /// Makes the lock unusable again.
    void destroy();
    /// True between a successful initialize() and destroy().
    bool isValid() const { return valid_; }
    /// The spin count given to initialize().
    int spinCount() const { return spinCount_; }

    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

    /// Test seam: makes every following initialize() fail (true) or work again (false).
    static void failCreationForTesting(bool fail);

private:
    StateMutex mutex_;
    int spinCount_ = 0;
    bool valid_ = false;
};

/// Holds a CriticalSection for one scope.
class Locker {
public:
    explicit Locker(CriticalSection& cs) : cs_(cs) { cs_.lock(); }
    ~Locker() { cs_.unlock(); }
    Locker(const Locker&) = delete;
    Locker& operator=(const Locker&) = delete;

private:
    CriticalSection& cs_;
};

} // namespace platform
