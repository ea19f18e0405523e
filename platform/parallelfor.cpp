// SPDX-License-Identifier: MIT
#include "platform/parallelfor.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#include <pthread.h>
#endif

namespace platform {

std::jthread startThread(std::function<void()> work)
{
    return std::jthread(std::move(work));
}

ParallelRun parallelFor(std::uint64_t count, unsigned jobs, const std::function<void(std::uint64_t)>& body,
                        const std::atomic<bool>* cancel, const ThreadStarter& start)
{
    std::atomic<std::uint64_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutex; // guards `failure`; never held while calling `body`
    std::exception_ptr failure;
    const auto run = [&] {
        try {
            for (;;) {
                if ((cancel && cancel->load(std::memory_order_relaxed)) || failed.load(std::memory_order_relaxed))
                    return;
                const std::uint64_t i = next.fetch_add(1, std::memory_order_relaxed);
                if (i >= count)
                    return;
                body(i);
            }
        } catch (...) {
            std::lock_guard lock(mutex);
            if (!failure)
                failure = std::current_exception();
            failed.store(true, std::memory_order_relaxed);
        }
    };
    std::uint64_t wanted = std::clamp<std::uint64_t>(jobs, 1, std::max<std::uint64_t>(count, 1));
#if defined(__EMSCRIPTEN__)
    // There a thread is a Web Worker with an instance of the program of its own (Node: about
    // 9 MB each), and more threads than cores compute nothing sooner.
    if (const unsigned cores = std::thread::hardware_concurrency(); cores > 0)
        wanted = std::min<std::uint64_t>(wanted, cores);
#endif
    ParallelRun ran;
    {
        std::vector<std::jthread> helpers;
        try {
            helpers.reserve(static_cast<std::size_t>(wanted - 1)); // keeping a started helper cannot fail
        } catch (const std::bad_alloc&) {
            ran.notStarted = static_cast<unsigned>(wanted - 1);
        }
        for (std::uint64_t t = 1; t < wanted && ran.notStarted == 0; ++t) {
            try {
                helpers.push_back(start(run));
            } catch (const std::system_error&) {
                ran.notStarted = static_cast<unsigned>(wanted - t); // the system has no more to give
            } catch (const std::bad_alloc&) {
                ran.notStarted = static_cast<unsigned>(wanted - t);
            }
        }
        ran.threads = static_cast<unsigned>(helpers.size()) + 1;
        run();
    } // joins the helpers, so their work is visible here
    if (failure)
        std::rethrow_exception(failure);
    return ran;
}

void useLeanThreads()
{
#if defined(__GLIBC__)
#if defined(__SANITIZE_THREAD__)
#define TREVALO_KEEP_DEFAULT_STACKS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TREVALO_KEEP_DEFAULT_STACKS 1
#endif
#endif
#if !defined(TREVALO_KEEP_DEFAULT_STACKS)
    // The computing loops need a few kilobytes of stack; glibc's default is 8 MiB each.
    // (ThreadSanitizer's thread start refuses every thread, EINVAL, once a default stack
    // size is set, so its builds keep glibc's.)
    constexpr std::size_t StackBytes = 512 * 1024;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) == 0) {
        if (pthread_attr_setstacksize(&attributes, StackBytes) == 0)
            pthread_setattr_default_np(&attributes);
        pthread_attr_destroy(&attributes);
    }
#endif
    constexpr int Pools = 8; // enough that a few dozen threads rarely wait on one another's
    mallopt(M_ARENA_MAX, Pools);
#endif
}

} // namespace platform
