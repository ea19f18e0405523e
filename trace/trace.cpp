#include "trace/trace.h"

#include "motion/floatmode.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace trace {

namespace {

struct Row {
    std::uint64_t frame;
    motion::Frame f;
};

/// The CSV rows of `rows`, in order.
void formatRows(const std::vector<Row>& rows, std::string& out)
{
    constexpr std::size_t RowMax = 160; // frame number and four doubles, 24 characters each at most
    out.resize(rows.size() * RowMax);
    char* const end = out.data() + out.size();
    char* p = out.data();
    for (const Row& r : rows) {
        p = std::to_chars(p, end, r.frame).ptr;
        *p++ = ',';
        p = formatDouble(p, end, r.f.position.x);
        *p++ = ',';
        p = formatDouble(p, end, r.f.position.y);
        *p++ = ',';
        p = formatDouble(p, end, r.f.velocity.x);
        *p++ = ',';
        p = formatDouble(p, end, r.f.velocity.y);
        *p++ = '\n';
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
}

} // namespace

std::jthread startThread(std::function<void()> work)
{
    return std::jthread(std::move(work));
}

bool writeTrace(const TraceOptions& options, std::FILE* out, unsigned jobs, const ThreadStarter& start)
{
    const motion::DefaultFloatMode mode; // the frames are computed on this thread
    motion::MotionState s;
    motion::setUpShip(s, options.figures);
    const std::string_view header = "frame,x,y,vx,vy\n";
    if (std::fwrite(header.data(), 1, header.size(), out) != header.size())
        return false;

    // The frames are computed in order on this thread, a block per thread; turning numbers
    // into text, four-fifths of the time, is done by helper b for block b (this thread
    // takes block 0); blocks are written in order. Each helper is woken by its own
    // condition, so that many helpers do not all wake for every block. The mutex guards
    // the helpers' go flags, the count of blocks still being turned into text, a helper's
    // failure and quit; a block and its text belong to this thread between rounds and to
    // their helper during one. It is never held while computing, formatting or writing.
    struct Wake {
        std::condition_variable go;
        bool given = false; ///< the helper's block is filled
    };
    std::mutex mutex;
    std::condition_variable roundDone;
    std::vector<std::unique_ptr<Wake>> wakes;
    unsigned pending = 0;
    std::exception_ptr failure;
    bool quit = false;
    std::vector<std::vector<Row>> blocks;
    std::vector<std::string> texts;

    std::vector<std::jthread> helpers;
    helpers.reserve(std::max(jobs, 1u) - 1); // so that keeping a started helper cannot fail
    wakes.reserve(std::max(jobs, 1u) - 1);
    const auto stopHelpers = [&] {
        {
            std::lock_guard lock(mutex);
            quit = true;
        }
        for (const auto& w : wakes)
            w->go.notify_one();
        helpers.clear(); // joins them
    };
    for (unsigned b = 1; b < std::max(jobs, 1u); ++b) {
        try {
            wakes.push_back(std::make_unique<Wake>());
            helpers.push_back(start([&, b, wake = wakes.back().get()] {
                const motion::DefaultFloatMode mode; // formatting a subnormal needs it too
                for (;;) {
                    {
                        std::unique_lock lock(mutex);
                        wake->go.wait(lock, [&] { return quit || wake->given; });
                        if (quit)
                            return;
                        wake->given = false;
                    }
                    std::exception_ptr error;
                    try {
                        formatRows(blocks[b], texts[b]);
                    } catch (...) {
                        error = std::current_exception();
                    }
                    bool last = false;
                    {
                        std::lock_guard lock(mutex);
                        if (error && !failure)
                            failure = error;
                        last = --pending == 0;
                    }
                    if (last)
                        roundDone.notify_one();
                }
            }));
        } catch (const std::system_error& e) {
            if (helpers.empty()) {
                stopHelpers();
                throw Failure(std::string("cannot start a thread: ") + e.what());
            }
            break; // go on with the helpers there are
        } catch (...) {
            stopHelpers();
            throw;
        }
    }

    // The rows held at once are bounded whatever the number of threads: with many, the
    // blocks are shorter.
    const unsigned used = static_cast<unsigned>(helpers.size()) + 1;
    constexpr std::size_t MaxBlockRows = 1 << 15, MaxHeldRows = 1 << 17;
    const std::size_t blockRows = std::clamp<std::size_t>(MaxHeldRows / used, 1, MaxBlockRows);
    try {
        blocks.resize(used);
        texts.resize(used);
        int frameInTick = 0;
        std::uint64_t frameNumber = 0;
        std::uint64_t sinceLastPrint = options.every; // frame 0 is printed
        while (frameNumber < options.frames) {
            unsigned n = 0;
            for (; n < used && frameNumber < options.frames; ++n) {
                std::vector<Row>& block = blocks[n];
                block.clear();
                for (; block.size() < blockRows && frameNumber < options.frames; ++frameNumber) {
                    const motion::Frame f = motion::computeFrame(s, frameInTick);
                    if (sinceLastPrint == options.every) {
                        sinceLastPrint = 0;
                        block.push_back(Row{frameNumber, f});
                    }
                    ++sinceLastPrint;
                }
            }
            {
                std::lock_guard lock(mutex);
                pending = n - 1;
                for (unsigned b = 1; b < n; ++b)
                    wakes[b - 1]->given = true;
            }
            for (unsigned b = 1; b < n; ++b)
                wakes[b - 1]->go.notify_one();
            formatRows(blocks[0], texts[0]);
            {
                std::unique_lock lock(mutex);
                roundDone.wait(lock, [&] { return pending == 0; });
                if (failure)
                    std::rethrow_exception(failure);
            }
            for (unsigned b = 0; b < n; ++b)
                if (std::fwrite(texts[b].data(), 1, texts[b].size(), out) != texts[b].size()) {
                    stopHelpers();
                    return false;
                }
        }
    } catch (...) {
        // A helper may still be turning its block into text when this thread fails.
        {
            std::unique_lock lock(mutex);
            roundDone.wait(lock, [&] { return pending == 0; });
        }
        stopHelpers();
        throw;
    }
    stopHelpers();
    return std::fflush(out) == 0;
}

} // namespace trace
