#pragma once

#include <QTimer>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

/// Runs one job at a time on a thread of its own and hands its result to `done` on the
/// thread that made it (the user-interface thread).
///
/// The job's thread calls nothing of Qt's to say it is done: it leaves the result under a
/// mutex of ours and raises a flag, which a timer of this thread looks at every few
/// milliseconds while a job runs. So the whole hand-over is one that ThreadSanitizer can
/// see. Destroying it asks a running job to stop (through the flag the job is given) and
/// waits for it; a result not yet delivered is dropped.
template <typename R>
class Background {
public:
    using Job = std::function<R(const std::atomic<bool>& cancel)>;

    explicit Background(std::function<void(R)> done) : done_(std::move(done))
    {
        poll_.setInterval(4);
        QObject::connect(&poll_, &QTimer::timeout, [this] { deliver(); });
    }
    ~Background()
    {
        cancel_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    /// Whether a job has been started and its result not yet handed over.
    bool busy() const { return poll_.isActive(); }

    /// Starts `job`; one must not be running (see busy()).
    void start(Job job)
    {
        cancel_ = false;
        finished_ = false;
        thread_ = std::thread([this, job = std::move(job)] {
            R r = job(cancel_);
            std::lock_guard lock(mutex_);
            result_ = std::move(r);
            finished_ = true;
        });
        poll_.start();
    }

private:
    void deliver()
    {
        if (!finished_)
            return;
        poll_.stop();
        thread_.join(); // it has left its result: this returns at once
        std::optional<R> r;
        {
            std::lock_guard lock(mutex_);
            r.swap(result_);
        }
        if (r)
            done_(std::move(*r));
    }

    std::function<void(R)> done_;
    QTimer poll_;
    std::thread thread_;
    std::mutex mutex_;
    std::optional<R> result_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
};
