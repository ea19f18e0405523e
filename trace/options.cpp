#include "trace/options.h"

#include "run/fieldtext.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>

namespace trace {

namespace {

// In the order of Sweep::values.
constexpr const char* figureOptions[] = {"--maxspeed", "--baseorbit", "--mass", "--agility", "--delta"};
constexpr const char* countOptions[] = {"--frames", "--every", "--jobs", "--shard"};

/// The text in quotes, control characters escaped so that a message stays on one line.
std::string quote(std::string_view text)
{
    std::string out = "'";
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
    return out + "'";
}

/// A message with its control characters escaped: one line, whatever it quotes.
std::string oneLine(std::string_view text)
{
    const std::string q = quote(text);
    return q.substr(1, q.size() - 2);
}

bool parseWhole(std::string_view text, std::uint64_t& out)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return false;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

/// A whole number in the field grammar, or false.
bool parseNumber(std::string_view text, double& out)
{
    const run::FieldNumber n = run::scanFieldNumber(text);
    if (n.length == 0 || n.length != text.size())
        return false;
    out = n.value;
    return true;
}

std::vector<std::string_view> split(std::string_view text, char sep)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

/// A figure's values: a number, a range or a comma list. Empty with `error` set when bad.
std::vector<double> figureValues(std::string_view name, std::string_view text, std::string& error)
{
    if (text.find(':') != std::string_view::npos) {
        std::string why;
        std::vector<double> values = expandRange(text, why);
        if (values.empty())
            error = "option " + std::string(name) + ": " + quote(text) + " " + why;
        return values;
    }
    std::vector<double> values;
    for (std::string_view part : split(text, ',')) {
        double v = 0;
        if (!parseNumber(part, v)) {
            error = "option " + std::string(name) + ": " + quote(text) + " is not a number" +
                    (text.find(',') != std::string_view::npos ? " list" : "");
            return {};
        }
        values.push_back(v);
    }
    return values;
}

} // namespace

Sweep::Sweep(const motion::ShipFigures& f)
    : values{{{f.maxSpeed}, {f.baseOrbit}, {f.mass}, {f.agility}, {f.delta}}}
{
}

std::uint64_t Sweep::combinations() const
{
    std::uint64_t n = 1;
    for (const auto& v : values)
        n *= v.size();
    return n;
}

motion::ShipFigures Sweep::at(std::uint64_t i) const
{
    double picked[5];
    for (int k = 4; k >= 0; --k) {
        const std::uint64_t size = values[static_cast<std::size_t>(k)].size();
        picked[k] = values[static_cast<std::size_t>(k)][i % size];
        i /= size;
    }
    return motion::ShipFigures{picked[0], picked[1], picked[2], picked[3], picked[4]};
}

std::vector<double> expandRange(std::string_view text, std::string& error)
{
    const std::vector<std::string_view> parts = split(text, ':');
    double start = 0, stop = 0, step = 0;
    if (parts.size() != 3 || !parseNumber(parts[0], start) || !parseNumber(parts[1], stop) ||
        !parseNumber(parts[2], step)) {
        error = "is not a range start:stop:step of numbers";
        return {};
    }
    if (!std::isfinite(start) || !std::isfinite(stop) || !std::isfinite(step)) {
        error = "is not a range of finite numbers";
        return {};
    }
    if (step == 0) {
        error = "has a step of 0";
        return {};
    }
    const double span = (stop - start) / step;
    if (span < 0) {
        error = "steps away from its end";
        return {};
    }
    if (!(span < static_cast<double>(MaxCombinations))) {
        error = "has more than 100000000 values";
        return {};
    }
    // Value i counts while it does not pass stop by more than 1e-9 x step.
    const auto counts = [&](std::uint64_t i) {
        const double v = start + static_cast<double>(i) * step;
        return (step > 0 ? v - stop : stop - v) <= 1e-9 * std::abs(step);
    };
    std::uint64_t last = static_cast<std::uint64_t>(span);
    while (counts(last + 1))
        ++last;
    while (last > 0 && !counts(last))
        --last;
    if (last + 1 > MaxCombinations) {
        error = "has more than 100000000 values";
        return {};
    }
    std::vector<double> values(last + 1);
    for (std::uint64_t i = 0; i <= last; ++i)
        values[i] = start + static_cast<double>(i) * step;
    return values;
}

std::pair<std::uint64_t, std::uint64_t> shardRows(std::uint64_t rows, std::uint64_t shard, std::uint64_t shards)
{
    using Wide = unsigned __int128;
    return {static_cast<std::uint64_t>(Wide(shard - 1) * rows / shards),
            static_cast<std::uint64_t>(Wide(shard) * rows / shards)};
}

std::string usageText()
{
    return "Usage: trevalo-trace [options]\n"
           "Runs the ship's motion model without pacing and prints every published frame as\n"
           "CSV (frame,x,y,vx,vy), or with --summary what the orbit settles into, one row per\n"
           "combination of the figures.\n"
           "\n"
           "  --maxspeed X    target speed, length units per second (9870)\n"
           "  --baseorbit X   orbit radius, length units (5000)\n"
           "  --mass X        mass (1.201179)\n"
           "  --agility X     agility; agility x mass is the time constant in seconds (2.029725)\n"
           "  --delta X       tick length, seconds of model time (1)\n"
           "  --frames N      frames to compute (1000; with --summary: until settled, at most\n"
           "                  1000000)\n"
           "  --every K       print only frames whose number is a multiple of K (1)\n"
           "  --summary       print the orbit summary instead of the frames\n"
           "  --jobs N        threads (one per core)\n"
           "  --shard K/N     with --summary, print only the K-th of N contiguous slices of the\n"
           "                  rows (the header in slice 1 only)\n"
           "  --help          show this text\n"
           "\n"
           "Numbers are read as the dialog reads them (2.5e3, 1d2, .5), but must be whole.\n"
           "With --summary a figure may also be a range start:stop:step (1:2:0.25) or a list\n"
           "(1,1.2,1.5); rows then come in the order of the options above, the last varying\n"
           "fastest.\n";
}

ParsedOptions parseOptions(std::span<const std::string_view> args)
{
    ParsedOptions parsed;
    TraceOptions& o = parsed.options;

    // Every option that takes a value gets it joined as --name=value before the parser
    // sees it, so a value may look like anything (-.5, --x) and "--name value" means what
    // it always meant.
    const auto takesValue = [](std::string_view arg) {
        for (const char* f : figureOptions)
            if (arg == f)
                return true;
        for (const char* c : countOptions)
            if (arg == c)
                return true;
        return false;
    };
    std::vector<std::string> joined;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i], value;
        if (takesValue(name)) {
            if (i + 1 >= args.size()) {
                parsed.error = "option " + std::string(name) + " needs a value";
                return parsed;
            }
            value = args[++i];
        } else if (const auto eq = name.find('='); eq != std::string_view::npos && takesValue(name.substr(0, eq))) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        } else {
            joined.emplace_back(name);
            continue;
        }
        // The parser cannot hold an empty value; none is good anyway.
        if (value.empty()) {
            parsed.error = "option " + std::string(name) + ": '' is not " +
                           (name == "--jobs" || name == "--shard" || name == "--frames" || name == "--every"
                                ? "a whole number"
                                : "a number");
            return parsed;
        }
        joined.push_back(std::string(name) + "=" + std::string(value));
    }

    CLI::App app{"trevalo-trace"};
    app.allow_extras();
    app.set_help_flag(); // --help is one of ours, below
    std::array<std::string, 5> figureText;
    std::string framesText, everyText, jobsText, shardText;
    CLI::Option* figure[5];
    for (std::size_t k = 0; k < 5; ++k)
        figure[k] = app.add_option(figureOptions[k], figureText[k])
                        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    CLI::Option* frames = app.add_option("--frames", framesText)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    CLI::Option* every = app.add_option("--every", everyText)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    CLI::Option* jobs = app.add_option("--jobs", jobsText)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    CLI::Option* shard = app.add_option("--shard", shardText)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--summary", o.summary);
    app.add_flag("-h,--help", o.help);

    std::vector<std::string> reversed(joined.rbegin(), joined.rend()); // the parser takes them so
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        parsed.error = oneLine(std::string(e.what()) + " (try --help)");
        return parsed;
    }
    if (const auto rest = app.remaining(); !rest.empty()) {
        parsed.error = "unknown option " + quote(rest.front()) + " (try --help)";
        return parsed;
    }

    const char* sweepOption = nullptr; // the first figure given as a range or list
    for (std::size_t k = 0; k < 5; ++k) {
        if (figure[k]->count() == 0)
            continue;
        std::vector<double> values = figureValues(figureOptions[k], figureText[k], parsed.error);
        if (!parsed.error.empty())
            return parsed;
        if (!sweepOption && (values.size() > 1 || figureText[k].find(':') != std::string::npos))
            sweepOption = figureOptions[k];
        o.sweep.values[k] = std::move(values);
    }
    o.figures = o.sweep.at(0);

    if (frames->count()) {
        if (!parseWhole(framesText, o.frames)) {
            parsed.error = "option --frames: " + quote(framesText) + " is not a whole number of frames";
            return parsed;
        }
        o.framesGiven = true;
    }
    if (every->count()) {
        if (!parseWhole(everyText, o.every)) {
            parsed.error = "option --every: " + quote(everyText) + " is not a whole number of frames";
            return parsed;
        }
        if (o.every == 0) {
            parsed.error = "option --every: " + quote(everyText) + " must be at least 1";
            return parsed;
        }
    }
    if (jobs->count()) {
        std::uint64_t n = 0;
        if (!parseWhole(jobsText, n) || n == 0 || n > 4096) {
            parsed.error = "option --jobs: " + quote(jobsText) + " is not a whole number from 1 to 4096";
            return parsed;
        }
        o.jobs = static_cast<unsigned>(n);
    }
    if (shard->count()) {
        const std::vector<std::string_view> kn = split(shardText, '/');
        if (kn.size() != 2 || !parseWhole(kn[0], o.shard) || !parseWhole(kn[1], o.shards) || o.shard < 1 ||
            o.shard > o.shards) {
            parsed.error = "option --shard: " + quote(shardText) + " is not K/N with 1 <= K <= N";
            return parsed;
        }
    }

    if (o.help)
        return parsed;
    if (!o.summary) {
        if (sweepOption) {
            parsed.error = "option " + std::string(sweepOption) + ": a range or list needs --summary";
            return parsed;
        }
        if (shard->count()) {
            parsed.error = "option --shard needs --summary";
            return parsed;
        }
    } else if (every->count()) {
        parsed.error = "option --every does not go with --summary";
        return parsed;
    }
    // Each list is at most MaxCombinations long, so the product is checked step by step.
    std::uint64_t combinations = 1;
    for (const auto& v : o.sweep.values) {
        combinations *= v.size();
        if (combinations > MaxCombinations) {
            parsed.error = "the figures make more than 100000000 combinations";
            return parsed;
        }
    }
    return parsed;
}

} // namespace trace
