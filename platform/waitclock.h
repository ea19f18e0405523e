// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

/// The millisecond clock and the sleep that pace a worker thread.
/// Both are called from the worker only; tests put a manual clock in their place.
class WaitClock {
public:
    virtual ~WaitClock() = default;
    /// Milliseconds since a fixed point, wrapping modulo 2^32; only differences mean anything.
    virtual std::uint32_t tickCount() = 0;
    /// Pauses about `ms` milliseconds; 0 only yields, a negative value waits without limit.
    /// Returns false when the pause was cut short by a wake-up (see SystemClock::wake).
    virtual bool sleep(int ms) = 0;
};

/// The real clock, with a sleep that another thread can end early.
///
/// wake() latches: once called, every later sleep() returns false at once. One SystemClock
/// serves one worker for its whole life, so the latch never needs resetting.
class SystemClock final : public WaitClock {
public:
    std::uint32_t tickCount() override;
    bool sleep(int ms) override;
    /// Ends the current sleep and every later one. Any thread.
    void wake();

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    bool woken_ = false;
};

} // namespace platform
