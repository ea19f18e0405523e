#include "trace/options.h"

#include "run/fieldtext.h"
#include "ship/shipfile.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

namespace trace {

namespace {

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

/// A figure's values: a number, a range or a comma list. Unusable with `error` set when bad.
FigureValues figureValues(std::string_view name, std::string_view text, std::string& error)
{
    if (text.find(':') != std::string_view::npos) {
        std::string why;
        FigureValues values = readRange(text, why);
        if (!why.empty())
            error = "option " + std::string(name) + ": " + quote(text) + " " + why;
        return values;
    }
    FigureValues values;
    for (std::string_view part : split(text, ',')) {
        double v = 0;
        if (!parseNumber(part, v)) {
            error = "option " + std::string(name) + ": " + quote(text) + " is not a number" +
                    (text.find(',') != std::string_view::npos ? " list" : "");
            return {};
        }
        // "inf" is no number here, so neither is a value too large for a double.
        if (!std::isfinite(v)) {
            error = "option " + std::string(name) + ": " + quote(text) + " is not " +
                    (text.find(',') != std::string_view::npos ? "a list of finite numbers" : "a finite number");
            return {};
        }
        values.list.push_back(v);
    }
    if (values.list.size() == 1)
        return FigureValues(values.list.front());
    values.swept = true;
    return values;
}

/// The distance from x to the next double away from zero (infinity for the largest).
double spacing(double x)
{
    x = std::abs(x);
    return std::nextafter(x, std::numeric_limits<double>::infinity()) - x;
}

} // namespace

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

Sweep::Sweep(const motion::ShipFigures& f)
{
    for (int k = 0; k < motion::FigureCount; ++k)
        values[static_cast<std::size_t>(k)] = FigureValues(f.*motion::memberOf(static_cast<motion::Figure>(k)));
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
    motion::ShipFigures f;
    for (int k = motion::FigureCount - 1; k >= 0; --k) {
        const FigureValues& v = values[static_cast<std::size_t>(k)];
        f.*motion::memberOf(static_cast<motion::Figure>(k)) = v.at(i % v.size());
        i /= v.size();
    }
    return f;
}

FigureValues readRange(std::string_view text, std::string& error)
{
    const std::vector<std::string_view> parts = split(text, ':');
    FigureValues range;
    range.swept = true;
    double stop = 0;
    if (parts.size() != 3 || !parseNumber(parts[0], range.start) || !parseNumber(parts[1], stop) ||
        !parseNumber(parts[2], range.step)) {
        error = "is not a range start:stop:step of numbers";
        return range;
    }
    const double start = range.start, step = range.step;
    if (!std::isfinite(start) || !std::isfinite(stop) || !std::isfinite(step)) {
        error = "is not a range of finite numbers";
        return range;
    }
    if (step == 0) {
        error = "has a step of 0";
        return range;
    }
    if (start == stop)
        return range; // one value, however small the step
    // The span in steps; ends far apart (-1.7e308:1.7e308) are each divided first, so that
    // their difference does not overflow.
    const double span = std::isfinite(stop - start) ? (stop - start) / step : stop / step - start / step;
    if (span < 0) {
        error = "steps away from its end";
        return range;
    }
    if (!(span < static_cast<double>(MaxCombinations))) {
        error = "has more than 100000000 values";
        return range;
    }
    // Value i counts while it does not pass stop by more than 1e-9 x step. The values
    // never go back (i x step and the sum round monotonically), so the counting ones are
    // 0 .. last for one last, found by bisection. While each value moves by more than its
    // rounding, value floor(span) + 2 is past stop by more than half a step; when it
    // still counts, the values are not all distinct.
    const auto counts = [&](std::uint64_t i) {
        const double v = FigureValues::rangeValue(start, step, i);
        return (step > 0 ? v - stop : stop - v) <= 1e-9 * std::abs(step);
    };
    const std::string tooFine = "has a step too small for its values to be distinct numbers";
    std::uint64_t last = 0, beyond = static_cast<std::uint64_t>(span) + 2;
    if (counts(beyond)) {
        error = tooFine;
        return range;
    }
    while (beyond - last > 1) {
        const std::uint64_t mid = last + (beyond - last) / 2;
        (counts(mid) ? last : beyond) = mid;
    }
    range.count = last + 1;
    if (range.count > MaxCombinations) {
        error = "has more than 100000000 values";
        return range;
    }
    // Consecutive values differ by the step within the rounding of i x step, then round
    // to doubles no coarser than at the largest magnitude; a step above both spacings
    // keeps them apart. Otherwise they are compared one by one, at most MaxCombinations.
    const double largest = std::abs(start) + std::abs(stop) + 2 * std::abs(step);
    const double reach = static_cast<double>(range.count) * std::abs(step);
    if (!(std::abs(step) > spacing(largest) + spacing(reach))) {
        for (std::uint64_t i = 0; i + 1 < range.count; ++i)
            if (range.at(i + 1) == range.at(i)) {
                error = tooFine;
                return range;
            }
    }
    return range;
}

std::pair<std::uint64_t, std::uint64_t> shardRows(std::uint64_t rows, std::uint64_t shard, std::uint64_t shards)
{
    using Wide = unsigned __int128;
    return {static_cast<std::uint64_t>(Wide(shard - 1) * rows / shards),
            static_cast<std::uint64_t>(Wide(shard) * rows / shards)};
}

namespace {

/// What the options read so far: the options themselves, and the first figure given as a
/// range or list (it needs --summary).
struct Reading {
    TraceOptions options;
    const char* sweptFigure = nullptr;
    std::optional<std::string> seek, target; ///< the goal seek's texts, read together at the end
    std::string samples;
};

/// Refuses an option's value with the message the user sees; the parser passes it on.
[[noreturn]] void refuse(std::string message)
{
    throw CLI::ValidationError(std::move(message));
}

std::uint64_t whole(const char* name, const std::string& text, const char* what)
{
    std::uint64_t n = 0;
    if (!parseWhole(text, n))
        refuse("option " + std::string(name) + ": " + quote(text) + " is not " + what);
    return n;
}

/// The reader of figure k of Sweep::values.
auto figure(std::size_t k)
{
    return [k](Reading& r, const char* name, const std::string& text) {
        std::string error;
        FigureValues values = figureValues(name, text, error);
        if (!error.empty())
            refuse(error);
        if (!r.sweptFigure && values.swept)
            r.sweptFigure = name;
        r.options.sweep.values[k] = std::move(values);
    };
}

/// One option of trevalo-trace.
struct OptionSpec {
    const char* names; ///< as the parser takes them: "--name" or "-n,--name"
    const char* value; ///< the value's name in --help; nullptr for a flag
    const char* help;  ///< the --help text; a '\n' continues it on the next line
    /// Takes the value into the options or refuses it; for a flag, called when given.
    std::function<void(Reading&, const char* name, const std::string& value)> read;
    std::vector<const char*> needs = {};    ///< options this one needs
    std::vector<const char*> excludes = {}; ///< options this one does not go with
};

/// The whole option set, in the order of --help. The parser matches the names, takes the
/// last of repeated values and checks `needs` and `excludes`; the readers run in this
/// order, whatever the order on the command line.
const std::vector<OptionSpec>& optionSet()
{
    static const std::vector<OptionSpec> set = {
        // First, so that the figure options given with it win.
        {"--ship", "FILE", "take the figures from a ship file (options given with it win)",
         [](Reading& r, const char*, const std::string& path) {
             std::string error;
             const auto contents = ship::readFile(path, error);
             if (!contents)
                 refuse(oneLine("option --ship: " + error));
             r.options.sweep = Sweep(contents->ship.figures.motion());
         }},
        {"--maxspeed", "X", "target speed, length units per second (9870)", figure(0)},
        {"--baseorbit", "X", "orbit radius, length units (5000)", figure(1)},
        {"--mass", "X", "mass (1.201179)", figure(2)},
        {"--agility", "X", "agility; agility x mass is the time constant in seconds (2.029725)", figure(3)},
        {"--delta", "X", "tick length, seconds of model time (1)", figure(4)},
        {"--frames", "N", "frames to compute (1000; with --summary: until settled, at most\n1000000)",
         [](Reading& r, const char* name, const std::string& text) {
             r.options.frames = whole(name, text, "a whole number of frames");
             r.options.framesGiven = true;
         }},
        {"--every", "K", "print only frames whose number is a multiple of K (1)",
         [](Reading& r, const char* name, const std::string& text) {
             r.options.every = whole(name, text, "a whole number of frames");
             if (r.options.every == 0)
                 refuse("option --every: " + quote(text) + " must be at least 1");
         },
         {}, {"--summary"}},
        {"--summary", nullptr, "print the orbit summary instead of the frames",
         [](Reading& r, const char*, const std::string&) { r.options.summary = true; }},
        {"--jobs", "N", "threads (one per core)",
         [](Reading& r, const char* name, const std::string& text) {
             std::uint64_t n = 0;
             if (!parseWhole(text, n) || n == 0 || n > 4096)
                 refuse("option " + std::string(name) + ": " + quote(text) + " is not a whole number from 1 to 4096");
             r.options.jobs = static_cast<unsigned>(n);
         }},
        {"--shard", "K/N",
         "with --summary, print only the K-th of N contiguous slices of the\nrows (the header in slice 1 only)",
         [](Reading& r, const char* name, const std::string& text) {
             TraceOptions& o = r.options;
             const std::vector<std::string_view> kn = split(text, '/');
             if (kn.size() != 2 || !parseWhole(kn[0], o.shard) || !parseWhole(kn[1], o.shards) || o.shard < 1 ||
                 o.shard > o.shards)
                 refuse("option " + std::string(name) + ": " + quote(text) + " is not K/N with 1 <= K <= N");
         },
         {"--summary"}},
        {"--seek", "FIGURE=START:STOP",
         "goal seek: every value of FIGURE (maxspeed, baseorbit, mass,\nagility, delta) in the range whose summary "
         "meets --target",
         [](Reading& r, const char*, const std::string& text) { r.seek = text; }, {"--target"},
         {"--shard", "--every", "--summary"}},
        {"--target", "OUTCOME=VALUE",
         "the summary column (capture_time, period, r_min, r_mean, r_max,\noffset, closest_approach, speed_min, "
         "speed_mean,\nspeed_max) and its wanted value",
         [](Reading& r, const char*, const std::string& text) { r.target = text; }, {"--seek"}},
        {"--samples", "N", "points sampled in the --seek range (64)",
         [](Reading& r, const char*, const std::string& text) { r.samples = text; }, {"--seek"}},
        {"--hash", nullptr, "print the golden ships' hashes: ship, frames, FNV-1a of the\nframes' bits, options",
         [](Reading& r, const char*, const std::string&) { r.options.hash = true; }, {}, {"--summary", "--seek"}},
        {"-h,--help", nullptr, "show this text", nullptr}, // the parser's own help flag
    };
    return set;
}

/// The option's long name, as --help and the messages show it.
std::string_view longName(const char* names)
{
    const std::string_view n = names;
    return n.substr(n.find("--"));
}

/// The one-line message for what the parser refused, in our words.
std::string failureMessage(const CLI::App* app, const CLI::Error& e)
{
    const std::string what = e.what();
    if (dynamic_cast<const CLI::ValidationError*>(&e)) // one of ours, from a reader
        return what;
    if (dynamic_cast<const CLI::ExtrasError*>(&e) && !app->remaining().empty())
        return "unknown option " + quote(app->remaining().front()) + " (try --help)";
    // The parser's other messages start with the option's name.
    std::string name = what.substr(0, what.find_first_of(": "));
    if (name.rfind('-', 0) != 0) // a flag given a value is named without its dashes
        name = "--" + name;
    const std::string other = what.substr(what.rfind(' ') + 1);
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e))
        if (const CLI::Option* option = app->get_option_no_throw(name))
            return "option " + name + (option->get_items_expected_max() == 0 ? " takes no value" : " needs a value");
    if (dynamic_cast<const CLI::RequiresError*>(&e))
        return "option " + name + " needs " + other;
    if (dynamic_cast<const CLI::ExcludesError*>(&e))
        return "option " + name + " does not go with " + other;
    return oneLine(what + " (try --help)");
}

} // namespace

std::string usageText()
{
    std::string text = "Usage: trevalo-trace [options]\n"
                       "Runs the ship's motion model without pacing and prints every published frame as\n"
                       "CSV (frame,x,y,vx,vy), or with --summary what the orbit settles into, one row per\n"
                       "combination of the figures.\n"
                       "\n";
    constexpr std::size_t Column = 16; // where the help text starts, after two spaces
    for (const OptionSpec& row : optionSet()) {
        std::string name(longName(row.names));
        if (row.value)
            name += std::string(" ") + row.value;
        // A name too long for the column gets its help on the next line.
        text += "  " + name + (name.size() < Column ? std::string(Column - name.size(), ' ')
                                                    : "\n" + std::string(Column + 2, ' '));
        for (const char c : std::string_view(row.help))
            text += c == '\n' ? "\n" + std::string(Column + 2, ' ') : std::string(1, c);
        text += '\n';
    }
    return text + "\n"
                  "Numbers are read as the dialog reads them (2.5e3, 1d2, .5), but must be whole.\n"
                  "With --summary a figure may also be a range start:stop:step (1:2:0.25) or a list\n"
                  "(1,1.2,1.5); rows then come in the order of the options above, the last varying\n"
                  "fastest. --seek prints the summary of each answer after a column kind: root where\n"
                  "the outcome crosses the target, step where it jumps over it.\n";
}

ParsedOptions parseOptions(std::span<const std::string_view> args)
{
    ParsedOptions parsed;
    Reading reading;

    CLI::App app{"trevalo-trace"};
    app.failure_message(failureMessage);
    std::map<std::string_view, CLI::Option*> byName;
    for (const OptionSpec& row : optionSet()) {
        CLI::Option* option = nullptr;
        const char* name = longName(row.names).data();
        if (!row.read) {
            option = app.set_help_flag(row.names, row.help);
        } else if (!row.value) {
            option = app.add_flag_callback(row.names, [&reading, &row, name] { row.read(reading, name, {}); });
        } else {
            option = app.add_option(row.names, [&reading, &row, name](const CLI::results_t& values) {
                row.read(reading, name, values.back());
                return true;
            });
            option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        }
        option->disable_flag_override(); // --summary=false must not quietly mean something
        byName[longName(row.names)] = option;
    }
    for (const OptionSpec& row : optionSet()) {
        for (const char* other : row.needs)
            byName.at(longName(row.names))->needs(byName.at(other));
        for (const char* other : row.excludes)
            byName.at(longName(row.names))->excludes(byName.at(other));
    }

    try {
        // "--name=" gives the empty text, not the next argument, which is how the parser
        // would read it.
        const auto rowNamed = [](std::string_view name) -> const OptionSpec* {
            for (const OptionSpec& row : optionSet())
                if (longName(row.names) == name)
                    return &row;
            return nullptr;
        };
        std::vector<std::string> given;
        for (const std::string_view arg : args) {
            // A flag given any value with "=" is refused: the parser would take "true" or "1".
            const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string_view::npos;
            const OptionSpec* named = equals == std::string_view::npos ? nullptr : rowNamed(arg.substr(0, equals));
            if (named && !named->value) {
                parsed.error = "option " + std::string(arg.substr(0, equals)) + " takes no value";
                return parsed;
            }
            const OptionSpec* bare = equals == arg.size() - 1 ? named : nullptr;
            if (bare) {
                given.emplace_back(arg.substr(0, arg.size() - 1));
                given.emplace_back();
            } else {
                given.emplace_back(arg);
            }
        }
        app.parse(std::vector<std::string>(given.rbegin(), given.rend())); // the parser takes them last first
    } catch (const CLI::CallForHelp&) {
        reading.options.help = true;
    } catch (const CLI::ParseError& e) {
        std::ostringstream out, err;
        app.exit(e, out, err);
        parsed.error = err.str();
        return parsed;
    }
    TraceOptions& o = parsed.options = std::move(reading.options);
    o.figures = o.sweep.at(0);
    if (o.help)
        return parsed;
    if (reading.seek) {
        if (reading.sweptFigure)
            parsed.error = "option " + std::string(reading.sweptFigure) + ": a range or list does not go with --seek";
        else
            o.seek = parseSeek(*reading.seek, reading.target.value_or(""), reading.samples, parsed.error);
        return parsed;
    }

    if (!o.summary && reading.sweptFigure) {
        parsed.error = "option " + std::string(reading.sweptFigure) + ": a range or list needs --summary";
        return parsed;
    }
    // Worked out from the counts, nothing expanded; each count is at most MaxCombinations,
    // so the product is checked step by step.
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
