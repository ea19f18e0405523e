// SPDX-License-Identifier: MIT
#pragma once

#include <trevalo/trevalo.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

/// A game's thread pool as libtrevalo's task runner: the calling thread and `threads` - 1
/// workers each take one contiguous share of the ships. The mutex guards the job and the
/// counters; it is never held while a task runs.
class TaskPool {
public:
    explicit TaskPool(unsigned threads)
    {
        for (unsigned i = 1; i < threads; ++i)
            workers_.emplace_back([this, i] { work(i); });
    }

    ~TaskPool()
    {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_)
            t.join();
    }

    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    /// The trevalo_task_runner: `pool` is the TaskPool.
    static void run(trevalo_task task, void* context, size_t count, size_t minRange, void* pool)
    {
        static_cast<TaskPool*>(pool)->share(task, context, count, minRange);
    }

private:
    struct Job {
        trevalo_task task = nullptr;
        void* context = nullptr;
        size_t count = 0;
        size_t parts = 1;
    };

    /// Part `part` of `parts` of [0, count): contiguous, in order, none empty.
    static void runPart(const Job& job, size_t part)
    {
        const size_t begin = job.count * part / job.parts;
        const size_t end = job.count * (part + 1) / job.parts;
        if (begin < end)
            job.task(begin, end, job.context);
    }

    void share(trevalo_task task, void* context, size_t count, size_t minRange)
    {
        const size_t most = std::max<size_t>(1, count / std::max<size_t>(1, minRange));
        const size_t parts = std::min(workers_.size() + 1, most);
        if (parts == 1) {
            task(0, count, context);
            return;
        }
        Job job{task, context, count, parts};
        {
            std::lock_guard lock(mutex_);
            job_ = job;
            left_ = parts - 1;
            ++generation_;
        }
        wake_.notify_all();
        runPart(job, 0);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return left_ == 0; });
    }

    void work(size_t index)
    {
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
            if (quit_)
                return;
            seen = generation_;
            const Job job = job_;
            if (index >= job.parts)
                continue; // a small step that needs fewer threads
            lock.unlock();
            runPart(job, index);
            lock.lock();
            if (--left_ == 0)
                done_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    Job job_;
    size_t left_ = 0;              ///< parts of the current job still running on workers
    std::uint64_t generation_ = 0; ///< jobs handed out so far
    bool quit_ = false;
    std::vector<std::thread> workers_;
};
