#include "platform/workerthread.h"

#include <system_error>

namespace platform {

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
    return true;
}

void WorkerThread::join()
{
    if (thread_.joinable())
        thread_.join();
}

} // namespace platform
