#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

/// Rings on the thread it lives on once a background job has left its outcome: its
/// signal is connected queued, so the ring crosses threads in Qt's own event queue and
/// carries nothing.
class JobBell : public QObject {
    Q_OBJECT

signals:
    void rung();
};

/// Runs jobs one at a time on a thread of its own and hands the newest job's outcome to
/// `done` on the thread that made it (the user-interface thread).
///
/// Starting a job cancels the one running (through the flag each job is given) and drops
/// its outcome. The worker leaves an outcome in a slot under `mutex_`, then rings a bell
/// whose queued signal makes the user-interface thread take it under the same mutex: the
/// mutex, not Qt's queue, orders the hand-over, so ThreadSanitizer sees it, and nothing
/// polls. `mutex_` guards the job waiting, the slot, the job numbers, the running job's
/// cancel flag, the interrupted job's number and the quit request; it is never held while a job runs or `done` is
/// called. A job that throws hands over its reason. Destroying it cancels the job, joins
/// the thread and drops what was not delivered; a ring still queued dies with the bell.
template <typename R>
class JobRunner {
public:
    using Job = std::function<R(const std::atomic<bool>& cancel)>;

    /// What a job gave: its result, or why it has none.
    struct Outcome {
        std::optional<R> result;
        QString error; ///< empty when there is a result
    };

    explicit JobRunner(std::function<void(Outcome)> done) : done_(std::move(done))
    {
        QObject::connect(&bell_, &JobBell::rung, &bell_, [this] { deliver(); }, Qt::QueuedConnection);
    }
    ~JobRunner()
    {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
            next_.reset();
            if (running_)
                running_->store(true);
        }
        wake_.notify_one();
        if (thread_.joinable())
            thread_.join();
    }
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    /// Whether a job has been started and its outcome not yet handed over.
    bool busy() const { return wanted_ != 0; }
    /// How many jobs have been started.
    std::uint64_t started() const { return started_; }

    /// Starts `job`, cancelling the one running or waiting.
    void start(Job job)
    {
        ++started_;
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                std::lock_guard lock(mutex_);
                wanted_ = ++newest_;
                slot_.emplace(newest_, Outcome{std::nullopt, QStringLiteral("no thread could be started for it")});
                emit bell_.rung();
                return;
            }
        }
        {
            std::lock_guard lock(mutex_);
            next_ = std::move(job);
            wanted_ = ++newest_;
            if (running_)
                running_->store(true);
        }
        wake_.notify_one();
    }

    /// Raises the cancel flag of the newest job, running or still waiting, but hands over
    /// its outcome as usual: the job says what it did (a save cancelled before committing,
    /// or one that had already finished).
    void interrupt()
    {
        std::lock_guard lock(mutex_);
        interrupted_ = newest_;
        if (running_)
            running_->store(true);
    }

    /// Cancels the job running or waiting; nothing is handed over for it.
    void cancel()
    {
        std::lock_guard lock(mutex_);
        next_.reset();
        ++newest_;
        wanted_ = 0;
        if (running_)
            running_->store(true);
    }

private:
    static QString reason(const std::exception& e)
    {
        try {
            return QString::fromLocal8Bit(e.what());
        } catch (...) {
            return QStringLiteral("it failed");
        }
    }

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return quit_ || next_; });
            if (quit_)
                return;
            Job job = std::move(*next_);
            next_.reset();
            const std::uint64_t number = newest_;
            std::atomic<bool> cancel{interrupted_ == number};
            running_ = &cancel;
            lock.unlock();

            Outcome outcome;
            try {
                outcome.result.emplace(job(cancel));
            } catch (const std::bad_alloc&) {
                outcome.error = QStringLiteral("there was not enough memory for it");
            } catch (const std::exception& e) {
                outcome.error = reason(e);
            } catch (...) {
                outcome.error = QStringLiteral("it failed");
            }
            job = nullptr;

            lock.lock();
            running_ = nullptr;
            if (quit_ || number != newest_)
                continue; // superseded or cancelled: nobody wants it
            slot_.emplace(number, std::move(outcome));
            lock.unlock();
            emit bell_.rung();
            lock.lock();
        }
    }

    void deliver()
    {
        std::unique_lock lock(mutex_);
        if (!slot_)
            return;
        const std::uint64_t number = slot_->first;
        Outcome outcome = std::move(slot_->second);
        slot_.reset();
        lock.unlock();
        if (number != wanted_)
            return;
        wanted_ = 0;
        done_(std::move(outcome));
    }

    std::function<void(Outcome)> done_;
    JobBell bell_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> next_;                                // guarded by mutex_
    std::uint64_t newest_ = 0;                               // guarded: number of the newest job
    std::atomic<bool>* running_ = nullptr;                   // guarded: the running job's flag
    std::optional<std::pair<std::uint64_t, Outcome>> slot_;  // guarded: the outcome left
    bool quit_ = false;                                      // guarded
    std::uint64_t interrupted_ = 0;                          // guarded: the job interrupt() was last for
    std::uint64_t wanted_ = 0;  // user-interface thread: the job whose outcome is awaited, 0 none
    std::uint64_t started_ = 0; // user-interface thread
    std::thread thread_;
};

} // namespace platform
