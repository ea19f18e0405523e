#include "trace/trace.h"

#include <algorithm>
#include <charconv>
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

bool writeTrace(const TraceOptions& options, std::FILE* out, unsigned jobs)
{
    motion::MotionState s;
    motion::setUpShip(s, options.figures);
    const std::string_view header = "frame,x,y,vx,vy\n";
    if (std::fwrite(header.data(), 1, header.size(), out) != header.size())
        return false;

    // The frames are computed in order on this thread, a block per job; turning numbers
    // into text, four-fifths of the time, is spread over the jobs; blocks are written in order.
    constexpr std::size_t BlockRows = 1 << 15;
    jobs = std::max(jobs, 1u);
    std::vector<std::vector<Row>> blocks(jobs);
    std::vector<std::string> texts(jobs);
    int frameInTick = 0;
    std::uint64_t frameNumber = 0;
    std::uint64_t sinceLastPrint = options.every; // frame 0 is printed
    while (frameNumber < options.frames) {
        unsigned used = 0;
        for (; used < jobs && frameNumber < options.frames; ++used) {
            std::vector<Row>& block = blocks[used];
            block.clear();
            for (; block.size() < BlockRows && frameNumber < options.frames; ++frameNumber) {
                const motion::Frame f = motion::computeFrame(s, frameInTick);
                if (sinceLastPrint == options.every) {
                    sinceLastPrint = 0;
                    block.push_back(Row{frameNumber, f});
                }
                ++sinceLastPrint;
            }
        }
        {
            std::vector<std::jthread> helpers;
            for (unsigned b = 1; b < used; ++b) {
                try {
                    helpers.emplace_back([&, b] { formatRows(blocks[b], texts[b]); });
                } catch (const std::system_error&) {
                    formatRows(blocks[b], texts[b]); // no thread to be had: do it here
                }
            }
            formatRows(blocks[0], texts[0]);
        }
        for (unsigned b = 0; b < used; ++b)
            if (std::fwrite(texts[b].data(), 1, texts[b].size(), out) != texts[b].size())
                return false;
    }
    return std::fflush(out) == 0;
}

} // namespace trace
