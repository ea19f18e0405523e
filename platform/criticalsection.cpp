// SPDX-License-Identifier: MIT
#include "platform/criticalsection.h"

#include <algorithm>
#include <atomic>

namespace platform {

namespace {
std::atomic<bool> failCreation{false};
}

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

} // namespace platform
