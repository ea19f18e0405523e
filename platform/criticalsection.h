#pragma once

#include <atomic>

namespace platform {

/// A lock for very short critical sections: a bounded spin, then a futex-style wait.
///
/// Waiting threads spin by reading the lock word (never by retrying a compare-and-swap),
/// so a spinning thread does not steal the cache line from the holder; after `spinCount`
/// reads it sleeps in the kernel until the holder wakes it. The lock is not recursive.
/// Any thread may call lock() and unlock(); initialize() and destroy() are for the owner.
class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    /// Makes the lock usable. Returns false, leaving it unusable, when creation fails.
    bool initialize(int spinCount);
    /// Makes the lock unusable again. No thread may hold or wait for it.
    void destroy();
    /// True between a successful initialize() and destroy().
    bool isValid() const { return valid_; }

    void lock();
    void unlock();

    /// Test seam: makes every following initialize() fail (true) or work again (false).
    static void failCreationForTesting(bool fail);

private:
    void lockSlow();

    // 0: free; 1: held; 2: held and a thread may be sleeping on it.
    std::atomic<int> word_{0};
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
