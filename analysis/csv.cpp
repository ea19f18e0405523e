#include "analysis/csv.h"

#include "motion/floatmode.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <optional>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace analysis {

namespace {

/// Starts threads with another starter and remembers how that went, so that a loop that
/// asked for helpers and got none can say why before it does any work alone.
class CountingStarter {
public:
    explicit CountingStarter(const platform::ThreadStarter& start) : start_(start) {}

    platform::ThreadStarter starter()
    {
        return [this](std::function<void()> work) {
            try {
                std::jthread t = start_(std::move(work));
                started_.fetch_add(1);
                return t;
            } catch (const std::system_error& e) {
                refusal_ = e.what();
                refused_.store(true);
                throw;
            } catch (const std::bad_alloc&) {
                refusal_ = "not enough memory";
                refused_.store(true);
                throw;
            }
        };
    }

    /// Throws NoThread when a thread was asked for and none could be started. A refusal is
    /// only ever seen with no helper running, so then the calling thread alone reads it.
    void check() const
    {
        if (refused_.load() && started_.load() == 0)
            throw NoThread("cannot start a thread: " + refusal_);
    }

private:
    const platform::ThreadStarter& start_;
    std::atomic<unsigned> started_{0};
    std::atomic<bool> refused_{false};
    std::string refusal_; // written before refused_ is set, by the thread that starts them
};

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

char* formatDouble(char* first, char* last, double v)
{
    if (std::isnan(v)) {
        // to_chars would print the sign bit of a NaN ("-nan"); it carries no meaning here.
        *first++ = 'n';
        *first++ = 'a';
        *first++ = 'n';
        return first;
    }
    return std::to_chars(first, last, v).ptr;
}

std::string summaryHeader()
{
    std::string header;
    for (int k = 0; k < motion::FigureCount; ++k) {
        header += motion::infoOf(static_cast<motion::Figure>(k)).key;
        header += ',';
    }
    return header + "frames,laps,settled,capture_time,period,r_min,r_mean,r_max,offset,closest_approach,inside,"
                    "speed_min,speed_mean,speed_max";
}

std::string summaryRow(const Summary& sm)
{
    const motion::DefaultFloatMode mode; // under denormals-are-zero a subnormal would print as 0
    std::string row;
    char buf[32];
    const auto number = [&](double v) {
        row.append(buf, formatDouble(buf, buf + sizeof buf, v));
        row.push_back(',');
    };
    // A figure that could not be worked out as a number (a NaN, or beyond the largest
    // double) is as undefined as one that has no value: an empty field.
    const auto maybe = [&](const std::optional<double>& v) {
        if (v && std::isfinite(*v))
            number(*v);
        else
            row.push_back(',');
    };
    const auto whole = [&](std::uint64_t v) {
        row.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
        row.push_back(',');
    };
    const std::optional<Lap>& lap = sm.settledLap;
    const auto lapFigure = [&](double Lap::*figure) {
        maybe(lap ? std::optional<double>((*lap).*figure) : std::nullopt);
    };
    for (int k = 0; k < motion::FigureCount; ++k)
        number(sm.figures.*motion::memberOf(static_cast<motion::Figure>(k)));
    whole(sm.frames);
    whole(sm.laps);
    whole(sm.settled ? 1 : 0);
    maybe(sm.captureTime);
    lapFigure(&Lap::period);
    lapFigure(&Lap::rMin);
    lapFigure(&Lap::rMean);
    lapFigure(&Lap::rMax);
    maybe(sm.offset);
    maybe(sm.closestApproach);
    whole(sm.inside ? 1 : 0);
    lapFigure(&Lap::speedMin);
    lapFigure(&Lap::speedMean);
    lapFigure(&Lap::speedMax);
    row.pop_back(); // the last comma
    return row;
}

bool writeTraceCsv(const motion::ShipFigures& figures, std::uint64_t frames, std::uint64_t every, const Sink& out,
                   unsigned jobs, const platform::ThreadStarter& start)
{
    const motion::DefaultFloatMode mode; // the same bits whatever mode the caller left on
    if (!out("frame,x,y,vx,vy\n"))
        return false;
    every = std::max<std::uint64_t>(every, 1);
    const std::uint64_t rows = frames == 0 ? 0 : (frames - 1) / every + 1;
    // The rows held at once are bounded whatever the number of threads: with many, the
    // blocks are shorter.
    jobs = std::max(jobs, 1u);
    constexpr std::uint64_t MaxBlockRows = 1 << 15, MaxHeldRows = 1 << 17;
    const std::uint64_t blockRows = std::clamp<std::uint64_t>(MaxHeldRows / jobs, 1, MaxBlockRows);
    const std::uint64_t blocks = (rows + blockRows - 1) / blockRows;
    const auto threads = static_cast<unsigned>(std::clamp<std::uint64_t>(jobs, 1, std::max<std::uint64_t>(blocks, 1)));

    // A thread takes block b, waits for its turn to compute the block's frames (the run is
    // one sequence), turns them into text (four-fifths of the time) while the next thread
    // computes, and waits for its turn to write. Blocks are taken in order and only written
    // blocks are done, so those in hand are consecutive and fewer than the threads: block
    // b's thread waits on wake[b % threads] alone. The mutex guards the turns, `ok` and
    // `quit`, and hands the run's state from one block's thread to the next; it is never
    // held while computing, formatting or writing.
    motion::MotionState s;
    motion::setUpShip(s, figures);
    int frameInTick = 0;
    std::uint64_t nextFrame = 0; // frames of the run computed so far
    std::mutex mutex;
    std::vector<std::condition_variable> wake(threads);
    std::uint64_t computed = 0, written = 0; // blocks
    bool ok = true, quit = false;
    std::atomic<bool> stop{false};
    const auto give = [&](std::uint64_t b) { wake[(b + 1) % threads].notify_one(); };
    const auto fail = [&] {
        {
            std::lock_guard lock(mutex);
            quit = true;
        }
        stop.store(true);
        for (auto& w : wake)
            w.notify_all();
    };
    CountingStarter starter(start);
    platform::parallelFor(
        blocks, threads,
        [&](std::uint64_t b) {
            starter.check();
            const motion::DefaultFloatMode mode; // on whichever thread computes and formats the block
            try {
                std::vector<Row> block;
                block.reserve(static_cast<std::size_t>(blockRows));
                {
                    std::unique_lock lock(mutex);
                    wake[b % threads].wait(lock, [&] { return quit || computed == b; });
                    if (quit)
                        return;
                }
                const std::uint64_t last = std::min(rows, (b + 1) * blockRows);
                for (std::uint64_t k = b * blockRows; k < last; ++k) {
                    for (; nextFrame < k * every; ++nextFrame)
                        motion::computeFrame(s, frameInTick);
                    block.push_back(Row{nextFrame++, motion::computeFrame(s, frameInTick)});
                }
                {
                    std::lock_guard lock(mutex);
                    ++computed;
                }
                give(b);
                std::string text;
                formatRows(block, text);
                {
                    std::unique_lock lock(mutex);
                    wake[b % threads].wait(lock, [&] { return quit || written == b; });
                    if (quit)
                        return;
                }
                const bool wrote = out(text);
                {
                    std::lock_guard lock(mutex);
                    ++written;
                    if (!wrote) { // before the next block's thread sees its turn
                        ok = false;
                        quit = true;
                    }
                }
                if (!wrote)
                    fail();
                give(b);
            } catch (...) {
                fail();
                throw;
            }
        },
        &stop, starter.starter());
    return ok;
}

bool writeSummaryCsv(std::uint64_t count, const std::function<motion::ShipFigures(std::uint64_t i)>& figuresAt,
                     const Horizon& horizon, bool header, const Sink& out, unsigned jobs,
                     const std::function<void(std::uint64_t rowsWritten)>& progress,
                     const platform::ThreadStarter& start)
{
    const auto rowAt = [&](std::uint64_t i) { return summaryRow(analyse(figuresAt(i), horizon)); };
    return writeRowsCsv(count, rowAt, header ? summaryHeader() : std::string(), out, jobs, progress, start);
}

bool writeRowsCsv(std::uint64_t count, const std::function<std::string(std::uint64_t i)>& rowAt,
                  const std::string& header, const Sink& out, unsigned jobs,
                  const std::function<void(std::uint64_t rowsWritten)>& progress, const platform::ThreadStarter& start)
{
    // Threads take the next run and leave its row in a window of slots; whichever thread
    // finds the next row to write ready becomes the writer and writes rows in order while
    // they come, the others go on computing. A run is taken at most a window ahead of the
    // rows written, so memory stays bounded however many runs there are. The mutex guards
    // everything below but the rows being computed and, while `writing`, the buffer and the
    // progress, which belong to the writer; it is never held while computing or writing.
    const auto threads = static_cast<unsigned>(std::clamp<std::uint64_t>(jobs, 1, std::max<std::uint64_t>(count, 1)));
    const std::uint64_t window = std::min<std::uint64_t>(std::uint64_t{threads} * 64, std::max<std::uint64_t>(count, 1));
    std::string buffer = header.empty() ? std::string() : header + "\n";
    std::vector<std::string> slots(static_cast<std::size_t>(window));
    std::vector<char> ready(static_cast<std::size_t>(window), 0);
    std::mutex mutex;
    std::condition_variable consumed;
    std::uint64_t written = 0;
    bool writing = false, ok = true, quit = false;
    std::atomic<bool> stop{false};
    const auto fail = [&] {
        {
            std::lock_guard lock(mutex);
            quit = true;
        }
        stop.store(true);
        consumed.notify_all();
    };
    if (progress)
        progress(0);
    CountingStarter starter(start);
    platform::parallelFor(
        count, threads,
        [&](std::uint64_t i) {
            starter.check();
            try {
                {
                    std::unique_lock lock(mutex);
                    consumed.wait(lock, [&] { return quit || i < written + window; });
                    if (quit)
                        return;
                }
                std::string text = rowAt(i);
                text += '\n';
                std::unique_lock lock(mutex);
                if (quit)
                    return;
                slots[i % window] = std::move(text);
                ready[i % window] = 1;
                if (writing)
                    return; // the writer takes it
                writing = true;
                while (ready[written % window] != 0) {
                    do {
                        buffer += slots[written % window];
                        slots[written % window].clear();
                        ready[written % window] = 0;
                        ++written;
                    } while (ready[written % window] != 0);
                    const std::uint64_t done = written;
                    lock.unlock();
                    consumed.notify_all();
                    bool wrote = true;
                    if (buffer.size() >= (1 << 16)) {
                        wrote = out(buffer);
                        buffer.clear();
                    }
                    if (progress)
                        progress(done);
                    lock.lock();
                    if (!wrote) {
                        ok = false;
                        lock.unlock();
                        fail();
                        return;
                    }
                    if (quit)
                        return;
                }
                writing = false;
            } catch (...) {
                fail();
                throw;
            }
        },
        &stop, starter.starter());
    return ok && out(buffer);
}

} // namespace analysis
