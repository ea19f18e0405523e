// SPDX-License-Identifier: MIT
#include "platform/workerthread.h"

#include <atomic>
#include <system_error>

namespace platform {

namespace {
std::atomic<int> live{0};
}

int WorkerThread::liveCount()
{
    return live.load();
}

WorkerThread::~WorkerThread()
{
    wake();
    join();
}

bool WorkerThread::start(std::function<void(WaitClock&)> body)
{
    try {
        thread_ = std::thread([this, body = std::move(body)] { body(clock_); });
    } catch (const std::system_error&) {
        return false;
    }
    ++live;
    return true;
}

void WorkerThread::join()
{
    if (thread_.joinable()) {
        thread_.join();
        --live;
    }
}

} // namespace platform
