// SPDX-License-Identifier: MIT
#pragma once

#include <mutex>

namespace platform {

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
