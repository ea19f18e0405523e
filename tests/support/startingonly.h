#pragma once

#include "platform/parallelfor.h"

#include <functional>
#include <system_error>
#include <thread>
#include <utility>

namespace testsupport {

/// What the system throws when it has no thread left to give.
inline std::system_error noThreadLeft()
{
    return std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

/// A thread starter that starts `allowed` threads, then refuses with `refusal` as the system
/// does when it has none (or no memory) left.
template <typename Refusal>
platform::ThreadStarter startingOnly(int allowed, Refusal refusal)
{
    return [allowed, refusal](std::function<void()> work) mutable {
        if (allowed-- <= 0)
            throw refusal;
        return std::jthread(std::move(work));
    };
}

/// The same, refusing as the system does when it has no thread left.
inline platform::ThreadStarter startingOnly(int allowed)
{
    return startingOnly(allowed, noThreadLeft());
}

} // namespace testsupport
