#include "trace/trace.h"

#include "motion/floatmode.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace trace {

namespace {

/// A progress bar with the time left, redrawn on one line at most five times a second.
class Progress {
public:
    Progress(std::FILE* to, std::uint64_t total) : to_(to), total_(total) {}
    ~Progress()
    {
        if (to_ && drawn_)
            std::fprintf(to_, "\r%*s\r", 72, "");
    }

    void done(std::uint64_t n)
    {
        if (!to_)
            return;
        const auto now = Clock::now();
        if (now - lastDraw_ < std::chrono::milliseconds(200) && n < total_)
            return;
        lastDraw_ = now;
        drawn_ = true;
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        const double part = total_ ? static_cast<double>(n) / static_cast<double>(total_) : 1.0;
        constexpr int Width = 30;
        const int filled = static_cast<int>(part * Width);
        char bar[Width + 1];
        for (int i = 0; i < Width; ++i)
            bar[i] = i < filled ? '=' : (i == filled ? '>' : ' ');
        bar[Width] = '\0';
        if (n == 0) {
            std::fprintf(to_, "\r[%s] %5.1f%%  %llu/%llu rows", bar, 100 * part, 0ull,
                         static_cast<unsigned long long>(total_));
        } else {
            const double left = elapsed * static_cast<double>(total_ - n) / static_cast<double>(n);
            std::fprintf(to_, "\r[%s] %5.1f%%  %llu/%llu rows, %.0f s left   ", bar, 100 * part,
                         static_cast<unsigned long long>(n), static_cast<unsigned long long>(total_), left);
        }
        std::fflush(to_);
    }

private:
    using Clock = std::chrono::steady_clock;
    std::FILE* to_;
    std::uint64_t total_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastDraw_{};
    bool drawn_ = false;
};

} // namespace

analysis::Horizon summaryHorizon(const TraceOptions& options)
{
    analysis::Horizon h;
    if (options.framesGiven)
        h.frames = options.frames;
    return h;
}

bool writeSummaries(const TraceOptions& options, std::FILE* out, unsigned jobs, std::FILE* progress,
                    const ThreadStarter& start)
{
    const auto rows = shardRows(options.sweep.combinations(), options.shard, options.shards);
    const std::uint64_t first = rows.first, count = rows.second - rows.first;
    std::string buffer;
    if (options.shard == 1)
        buffer = analysis::summaryHeader() + "\n";
    const analysis::Horizon horizon = summaryHorizon(options);
    const auto row = [&](std::uint64_t i) {
        const motion::DefaultFloatMode mode; // on whichever thread the row is made
        return analysis::summaryRow(analysis::analyse(options.sweep.at(first + i), horizon)) + "\n";
    };

    if (jobs <= 1 || count <= 1) {
        // One job needs no thread: each row is computed and written here, in order.
        Progress bar(progress, count);
        bar.done(0);
        for (std::uint64_t i = 0; i < count; ++i) {
            buffer += row(i);
            if (buffer.size() >= (1 << 16)) {
                if (std::fwrite(buffer.data(), 1, buffer.size(), out) != buffer.size())
                    return false;
                buffer.clear();
            }
            bar.done(i + 1);
        }
        return std::fwrite(buffer.data(), 1, buffer.size(), out) == buffer.size() && std::fflush(out) == 0;
    }

    // Workers take the next combination and leave its row in a window of slots; this thread
    // writes the rows in order as they come. A worker may run at most a window ahead of
    // the writer, so memory stays bounded however many combinations there are. The window
    // is sized by the workers that could be started, so the workers wait for it before
    // they begin. The mutex guards everything below but the rows being computed, and is
    // never held while computing or writing.
    jobs = static_cast<unsigned>(std::clamp<std::uint64_t>(jobs, 1, std::max<std::uint64_t>(count, 1)));
    std::uint64_t window = 0;
    std::vector<std::string> slots;
    std::vector<char> ready;
    std::mutex mutex;
    std::condition_variable produced, consumed;
    std::uint64_t claimed = 0, written = 0;
    bool quit = false;
    std::exception_ptr failure;

    const auto work = [&] {
        try {
            for (;;) {
                std::uint64_t i;
                {
                    std::unique_lock lock(mutex);
                    consumed.wait(lock, [&] { return quit || window > 0; });
                    if (quit || claimed >= count)
                        return;
                    i = claimed++;
                    consumed.wait(lock, [&] { return quit || i < written + window; });
                    if (quit)
                        return;
                }
                std::string text = row(i);
                {
                    std::lock_guard lock(mutex);
                    slots[i % window] = std::move(text);
                    ready[i % window] = 1;
                }
                produced.notify_one();
            }
        } catch (...) {
            {
                std::lock_guard lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                quit = true;
            }
            produced.notify_one();
            consumed.notify_all();
        }
    };
    const auto stop = [&] {
        {
            std::lock_guard lock(mutex);
            quit = true;
        }
        consumed.notify_all();
    };

    bool ok = true;
    {
        std::vector<std::jthread> workers;
        try {
            workers.reserve(count > 0 ? jobs : 0); // so that keeping a started worker cannot fail
            for (unsigned j = 0; j < jobs && count > 0; ++j)
                workers.push_back(start(work));
        } catch (const std::system_error& e) {
            if (workers.empty())
                throw Failure(std::string("cannot start a thread: ") + e.what());
        } catch (...) {
            stop();
            throw;
        }
        try {
            const std::uint64_t size = std::uint64_t{std::max<std::size_t>(workers.size(), 1)} * 64;
            slots.resize(size);
            ready.resize(size, 0);
            {
                std::lock_guard lock(mutex);
                window = size;
            }
            consumed.notify_all();
            Progress bar(progress, count);
            bar.done(0);
            for (std::uint64_t e = 0; e < count && ok; ++e) {
                {
                    std::unique_lock lock(mutex);
                    produced.wait(lock, [&] { return failure || ready[e % window] != 0; });
                    if (failure)
                        break;
                    buffer += slots[e % window];
                    slots[e % window].clear();
                    ready[e % window] = 0;
                    ++written;
                }
                consumed.notify_all();
                if (buffer.size() >= (1 << 16)) {
                    ok = std::fwrite(buffer.data(), 1, buffer.size(), out) == buffer.size();
                    buffer.clear();
                }
                bar.done(e + 1);
            }
        } catch (...) {
            stop(); // the workers must not wait for a writer that has gone
            throw;
        }
        stop();
    } // workers join here
    if (failure)
        std::rethrow_exception(failure);
    if (ok && !buffer.empty())
        ok = std::fwrite(buffer.data(), 1, buffer.size(), out) == buffer.size();
    return ok && std::fflush(out) == 0;
}

} // namespace trace
