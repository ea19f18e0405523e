#include "trace/trace.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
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

bool writeSummaries(const TraceOptions& options, std::FILE* out, unsigned jobs, std::FILE* progress)
{
    const auto rows = shardRows(options.sweep.combinations(), options.shard, options.shards);
    const std::uint64_t first = rows.first, count = rows.second - rows.first;
    std::string buffer;
    if (options.shard == 1)
        buffer = analysis::summaryHeader() + "\n";
    const analysis::Horizon horizon = summaryHorizon(options);

    // Workers take the next combination and leave its row in a window of slots; this thread
    // writes the rows in order as they come. A worker may run at most a window ahead of
    // the writer, so memory stays bounded however many combinations there are.
    jobs = static_cast<unsigned>(std::clamp<std::uint64_t>(jobs, 1, std::max<std::uint64_t>(count, 1)));
    const std::uint64_t window = std::uint64_t{jobs} * 64;
    std::vector<std::string> slots(window);
    std::vector<char> ready(window, 0);
    std::mutex mutex;
    std::condition_variable produced, consumed;
    std::uint64_t claimed = 0, written = 0;
    bool quit = false;

    const auto work = [&] {
        for (;;) {
            std::uint64_t i;
            {
                std::unique_lock lock(mutex);
                if (quit || claimed >= count)
                    return;
                i = claimed++;
                consumed.wait(lock, [&] { return quit || i < written + window; });
                if (quit)
                    return;
            }
            std::string row = analysis::summaryRow(analysis::analyse(options.sweep.at(first + i), horizon));
            row.push_back('\n');
            {
                std::lock_guard lock(mutex);
                slots[i % window] = std::move(row);
                ready[i % window] = 1;
            }
            produced.notify_one();
        }
    };

    bool ok = true;
    {
        std::vector<std::jthread> workers;
        for (unsigned j = 0; j < jobs && count > 0; ++j)
            workers.emplace_back(work);
        Progress bar(progress, count);
        bar.done(0);
        for (std::uint64_t e = 0; e < count && ok; ++e) {
            {
                std::unique_lock lock(mutex);
                produced.wait(lock, [&] { return ready[e % window] != 0; });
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
        {
            std::lock_guard lock(mutex);
            quit = true;
        }
        consumed.notify_all();
    } // workers join here
    if (ok && !buffer.empty())
        ok = std::fwrite(buffer.data(), 1, buffer.size(), out) == buffer.size();
    return ok && std::fflush(out) == 0;
}

} // namespace trace
