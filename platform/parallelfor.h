// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace platform {

/// Starts a thread that runs `work`; throws (std::system_error, std::bad_alloc) when none can
/// be had. A seam: a test refuses threads with its own.
using ThreadStarter = std::function<std::jthread(std::function<void()> work)>;

/// Starts a std::jthread.
std::jthread startThread(std::function<void()> work);

/// How a parallel loop ran.
struct ParallelRun {
    unsigned threads = 1;    ///< threads that ran it, the calling one among them
    unsigned notStarted = 0; ///< helper threads that could not be started
};

/// Calls body(i) for every i < count, on up to `jobs` threads (in WebAssembly, up to the
/// machine's cores as well): the calling thread and helpers, each taking the next index not
/// yet taken. With one job (or one index) no thread
/// is started. A helper that cannot be started is counted and the loop goes on with the
/// threads there are (the calling one alone when none). The first exception any call throws
/// stops the others taking more and is thrown again here once all have returned. Stops
/// taking indices once `cancel` (when given) becomes true. Any thread.
ParallelRun parallelFor(std::uint64_t count, unsigned jobs, const std::function<void(std::uint64_t)>& body,
                        const std::atomic<bool>* cancel = nullptr, const ThreadStarter& start = startThread);

/// For a process whose threads only compute (trevalo-trace): threads started from now on get
/// a small stack, and the C library's allocator keeps to a few shared pools instead of
/// reserving 64 MiB for each of up to eight per core, so that many threads fit in a limited
/// address space (--jobs 130 under a 1 GiB limit). Call first thing in main, before any
/// thread. Does nothing where the C library has no such settings.
void useLeanThreads();

} // namespace platform
