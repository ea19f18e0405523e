#pragma once

#include <mutex>

namespace platform {

/// A lock for very short critical sections: the system mutex, with a bounded spin before
/// a contended caller blocks.
///
/// A waiter spins by reading whether the mutex is held (never by retrying to take it, which
/// would steal the cache line from the holder), at most `spinCount` times. It spins only
/// when contention is rare for the calling thread; under sustained contention (a thread
/// that takes the lock in a tight loop) spinning lets that thread starve the spinner,
/// while blocking makes the holder's unlock wake the waiter and hand it a turn, so the
/// lock then behaves exactly like the plain mutex. Not recursive. Any thread may lock and
/// unlock; initialize() and destroy() are for the owner, while no thread uses the lock.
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

    void lock()
    {
        ++acquisitions;
        // A free lock goes straight to the mutex, so the uncontended path is the mutex's own.
        if (looksHeld())
            lockContended();
        else
            mutex_.lock();
    }
    void unlock() { mutex_.unlock(); }

    /// Test seam: makes every following initialize() fail (true) or work again (false).
    static void failCreationForTesting(bool fail);

private:
    void lockContended();
    /// Whether another thread holds the mutex now: a hint read without taking the cache line.
    bool looksHeld()
    {
#if defined(__GLIBC__)
        return __atomic_load_n(&mutex_.native_handle()->__data.__lock, __ATOMIC_RELAXED) != 0;
#else
        return false;
#endif
    }

    // Per thread, so that counting writes no shared cache line.
    static inline thread_local unsigned acquisitions = 0;
    static inline thread_local unsigned lastContended = 0;

    std::mutex mutex_;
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
