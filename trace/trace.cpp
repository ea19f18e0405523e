#include "trace/trace.h"

#include "run/fieldtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace trace {

namespace {

struct NumberOption {
    std::string_view name;
    double motion::ShipFigures::*field;
};

constexpr NumberOption numberOptions[] = {
    {"--maxspeed", &motion::ShipFigures::maxSpeed}, {"--baseorbit", &motion::ShipFigures::baseOrbit},
    {"--mass", &motion::ShipFigures::mass},         {"--agility", &motion::ShipFigures::agility},
    {"--delta", &motion::ShipFigures::delta},
};

/// The text in quotes, control characters escaped so that a message stays on one line.
std::string quoted(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('\'');
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            constexpr char hex[] = "0123456789abcdef";
            out += "\\x";
            out.push_back(hex[u >> 4]);
            out.push_back(hex[u & 15]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('\'');
    return out;
}

bool parseCount(std::string_view text, std::uint64_t& out)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return false;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

} // namespace

std::string_view usageText()
{
    return "Usage: trevalo-trace [options]\n"
           "Runs the ship's motion model without pacing and prints every published frame\n"
           "as CSV: frame,x,y,vx,vy.\n"
           "\n"
           "  --maxspeed X    target speed, length units per second (9870)\n"
           "  --baseorbit X   orbit radius, length units (5000)\n"
           "  --mass X        mass (1.201179)\n"
           "  --agility X     agility; agility x mass is the time constant in seconds (2.029725)\n"
           "  --delta X       tick length, seconds of model time (1)\n"
           "  --frames N      frames to compute (1000)\n"
           "  --every K       print only frames whose number is a multiple of K (1)\n"
           "  --help          show this text\n"
           "\n"
           "Numbers are read as the dialog reads them (2.5e3, 1d2, .5), but must be whole.\n";
}

ParsedOptions parseOptions(std::span<const std::string_view> args)
{
    ParsedOptions parsed;
    TraceOptions& o = parsed.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            continue;
        }
        std::string_view name = arg;
        std::string_view value;
        bool hasValue = false;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }

        const NumberOption* number = nullptr;
        for (const auto& candidate : numberOptions)
            if (candidate.name == name)
                number = &candidate;
        const bool isCount = name == "--frames" || name == "--every";
        if (!number && !isCount) {
            parsed.error = "unknown option " + quoted(arg) + " (try --help)";
            return parsed;
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                parsed.error = "option " + std::string(name) + " needs a value";
                return parsed;
            }
            value = args[++i];
        }

        if (number) {
            const run::FieldNumber n = run::scanFieldNumber(value);
            if (n.length == 0 || n.length != value.size()) {
                parsed.error = "option " + std::string(name) + ": " + quoted(value) + " is not a number";
                return parsed;
            }
            o.figures.*(number->field) = n.value;
        } else {
            std::uint64_t count = 0;
            if (!parseCount(value, count)) {
                parsed.error = "option " + std::string(name) + ": " + quoted(value) + " is not a whole number of frames";
                return parsed;
            }
            if (name == "--every" && count == 0) {
                parsed.error = "option --every: " + quoted(value) + " must be at least 1";
                return parsed;
            }
            (name == "--frames" ? o.frames : o.every) = count;
        }
    }
    return parsed;
}

char* formatDouble(char* first, char* last, double v)
{
    if (std::isnan(v)) {
        // to_chars would print the sign bit of a NaN ("-nan"); it carries no meaning here.
        constexpr std::string_view nan = "nan";
        return std::copy(nan.begin(), nan.end(), first);
    }
    return std::to_chars(first, last, v).ptr;
}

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
