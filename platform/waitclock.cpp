// SPDX-License-Identifier: MIT
#include "platform/waitclock.h"

#include <chrono>
#include <thread>

namespace platform {

std::uint32_t SystemClock::tickCount()
{
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<std::uint32_t>(ms);
}

bool SystemClock::sleep(int ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (woken_)
        return false;
    if (ms == 0) {
        lock.unlock();
        std::this_thread::yield();
        return true;
    }
    if (ms < 0) {
        cond_.wait(lock, [this] { return woken_; });
        return false;
    }
    bool woken = cond_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return woken_; });
    return !woken;
}

void SystemClock::wake()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
    }
    cond_.notify_all();
}

} // namespace platform
