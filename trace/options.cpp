// SPDX-License-Identifier: MIT
#include "trace/options.h"

#include "motion/figures.h"
#include "ship/shipfile.h"
#include "trace/values.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <functional>
#include <memory>
#include <set>

namespace trace {

namespace {

/// What the options read so far: the options themselves, and the first figure given as a
/// range or list (it needs --summary).
struct Reading {
    TraceOptions options;
    std::string sweptFigure; ///< empty while every figure has one value
    std::optional<std::string> seek, target; ///< the goal seek's texts, read together at the end
    std::string samples;
};

/// An option's value refused by its reader, in the words the user sees.
struct Refusal : CLI::ValidationError {
    using CLI::ValidationError::ValidationError;
};

[[noreturn]] void refuse(std::string message)
{
    throw Refusal(std::move(message));
}

std::uint64_t whole(const std::string& name, const std::string& text, const char* what)
{
    std::uint64_t n = 0;
    if (!parseWhole(text, n))
        refuse("option " + name + ": " + quote(text) + " is not " + what);
    return n;
}

/// The help text of a figure's option, from the table: "mass (1.201179)".
std::string figureHelp(const motion::FieldInfo& info)
{
    std::string help(info.meaning);
    if (!info.unit.empty())
        help += ", " + std::string(info.unit);
    char number[32];
    const auto end = std::to_chars(number, number + sizeof number, info.byDefault).ptr;
    return help + " (" + std::string(number, end) + ")";
}

/// The layout of --help: the usage line and what the tool does, then each group of options,
/// one line each with the long name and the value's name (help text from column 18), then
/// the notes on numbers. CLI11's "Needs:"/"Excludes:" lists and "-h," are left out: the
/// help texts say what goes together, in words.
class HelpLayout : public CLI::Formatter {
public:
    HelpLayout() { column_width(18); }

    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode mode) const override
    {
        return "Usage: trevalo-trace [options]\n"
               "       trevalo-trace --check [--require REQ]... [--junit REPORT] FILE...\n" +
               app->get_description() + "\n" + make_groups(app, mode) + "\n" + make_footer(app);
    }
    /// A group's title and options; make_groups puts one blank line between groups.
    std::string make_group(std::string group, bool positional, std::vector<const CLI::Option*> options) const override
    {
        std::string text = group + ":\n";
        for (const CLI::Option* option : options)
            text += make_option(option, positional);
        return text;
    }
    std::string make_option_name(const CLI::Option* option, bool) const override { return option->get_name(); }
    std::string make_option_opts(const CLI::Option* option) const override
    {
        return option->get_items_expected_max() == 0 ? std::string() : " " + option->get_type_name();
    }
};

constexpr const char* Description =
    "Runs the ship's motion model without pacing and prints every published frame as\n"
    "CSV (frame,x,y,vx,vy), or with --summary what the orbit settles into, one row per\n"
    "combination of the figures. With --check, whether each ship file meets the\n"
    "requirements it holds.\n";

constexpr const char* Notes =
    "Numbers are read as the dialog reads them (2.5e3, 1d2, .5), but must be whole.\n"
    "With --summary a figure may also be a range start:stop:step (1:2:0.25) or a list\n"
    "(1,1.2,1.5); rows then come in the order of the options above, the last varying\n"
    "fastest. --seek prints the summary of each answer after a column kind: root where\n"
    "the outcome crosses the target, step where it jumps over it.";

/// Declares trevalo-trace's options on `app`, reading into `r`. The readers run in the
/// order declared here, whatever the order on the command line: --ship first, so that
/// the figure options given with it win. A repeated option's last value counts.
void declareOptions(CLI::App& app, Reading& r)
{
    app.description(Description);
    app.footer(Notes);
    app.formatter(std::make_shared<HelpLayout>());

    using Read = std::function<void(const std::string& name, const std::string& text)>;
    const auto option = [&app](const std::string& name, const char* value, const std::string& help,
                               const char* group, Read read) {
        return app
            .add_option(name,
                        [name, read = std::move(read)](const CLI::results_t& values) {
                            read(name, values.back());
                            return true;
                        },
                        help)
            ->type_name(value)
            ->group(group)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    };
    const auto flag = [&app](const std::string& name, const std::string& help, const char* group,
                             std::function<void()> given) {
        // --summary=false must not quietly mean something; parseOptions refuses any "=".
        return app.add_flag_callback(name, std::move(given), help)->group(group)->disable_flag_override();
    };

    option("--ship", "FILE", "take the figures from a ship file (options given with it win)", "Ship",
           [&r](const std::string&, const std::string& path) {
               std::string error;
               const auto contents = ship::readFile(path, error);
               if (!contents)
                   refuse(oneLine("option --ship: " + error));
               r.options.sweep = Sweep(contents->ship.figures.motion());
               r.options.shipRequirements = contents->ship.requirements.inForce();
               r.options.shipFile = path;
               r.options.shipPassedOver = contents->ship.requirements.passedOver();
           });
    std::vector<CLI::Option*> figureOptions;
    for (std::size_t k = 0; k < motion::FigureCount; ++k) {
        const motion::FieldInfo& info = motion::infoOf(static_cast<motion::Figure>(k));
        figureOptions.push_back(option("--" + std::string(info.key), "X", figureHelp(info), "Ship",
               [&r, k](const std::string& name, const std::string& text) {
                   std::string error;
                   FigureValues values = figureValues(name, text, error);
                   if (!error.empty())
                       refuse(error);
                   if (r.sweptFigure.empty() && values.swept)
                       r.sweptFigure = name;
                   r.options.sweep.values[k] = std::move(values);
               }));
    }

    option("--frames", "N", "frames to compute (1000; with --summary: until settled, at most\n1000000)", "Frames",
           [&r](const std::string& name, const std::string& text) {
               r.options.frames = whole(name, text, "a whole number of frames");
               r.options.framesGiven = true;
           });
    CLI::Option* every = option("--every", "K", "print only frames whose number is a multiple of K (1)", "Frames",
                                [&r](const std::string& name, const std::string& text) {
                                    r.options.every = whole(name, text, "a whole number of frames");
                                    if (r.options.every == 0)
                                        refuse("option " + name + ": " + quote(text) + " must be at least 1");
                                });

    CLI::Option* summary = flag("--summary", "print the orbit summary instead of the frames", "Summary",
                                [&r] { r.options.summary = true; });
    CLI::Option* shard =
        option("--shard", "K/N",
               "with --summary, print only the K-th of N contiguous slices of the\nrows (the header in slice 1 only)",
               "Summary", [&r](const std::string& name, const std::string& text) {
                   TraceOptions& o = r.options;
                   const std::vector<std::string_view> kn = split(text, '/');
                   if (kn.size() != 2 || !parseWhole(kn[0], o.shard) || !parseWhole(kn[1], o.shards) ||
                       o.shard < 1 || o.shard > o.shards)
                       refuse("option " + name + ": " + quote(text) + " is not K/N with 1 <= K <= N");
               });
    every->excludes(summary);
    shard->needs(summary);

    // The goal seek's three texts are read together once all are known (parseSeek).
    CLI::Option* seek =
        option("--seek", "FIGURE=START:STOP",
               "goal seek: every value of FIGURE (maxspeed, baseorbit, mass,\nagility, delta) in the range whose "
               "summary meets --target",
               "Goal seek", [&r](const std::string&, const std::string& text) { r.seek = text; });
    CLI::Option* target = option("--target", "OUTCOME=VALUE",
                                 "the summary column (capture_time, period, r_min, r_mean, r_max,\noffset, "
                                 "closest_approach, speed_min, speed_mean,\nspeed_max) and its wanted value",
                                 "Goal seek", [&r](const std::string&, const std::string& text) { r.target = text; });
    CLI::Option* samples = option("--samples", "N", "points sampled in the --seek range (64)", "Goal seek",
                                  [&r](const std::string&, const std::string& text) { r.samples = text; });
    seek->needs(target)->excludes(shard)->excludes(every)->excludes(summary);
    target->needs(seek);
    samples->needs(seek);

    CLI::Option* check = flag("--check",
                              "judge the requirements of each FILE (ship or session files):\n"
                              "PASS or FAIL per requirement, exit status 1 when any fails",
                              "Requirements", [&r] { r.options.check = true; });
    app.add_option("FILE", r.options.files, "a ship or session file to --check")
        ->type_name("")
        ->group("Requirements");
    CLI::Option* require =
        app.add_option("--require",
                       [&r](const CLI::results_t& values) {
                           for (const std::string& text : values) {
                               std::string error;
                               const auto bound = parseRequirement(text, error);
                               if (!bound)
                                   refuse("option --require: " + quote(text) + ": " + error);
                               r.options.required.push_back(*bound);
                           }
                           return true;
                       },
                       "a requirement for every file (--check) or row (--summary, which\nadds a "
                       "pass column): column<=b, column>=a or a<=column<=b")
            ->type_name("REQ")
            ->group("Requirements")
            ->take_all();
    CLI::Option* junit = option("--junit", "REPORT", "with --check, also write a JUnit XML report", "Requirements",
                                [&r](const std::string&, const std::string& path) {
                                    if (path.empty())
                                        refuse("option --junit: the report needs a file name");
                                    r.options.junit = path;
                                });
    junit->needs(check);
    check->excludes(summary)->excludes(every)->excludes(seek)->excludes(app.get_option("--ship"));
    for (CLI::Option* figure : figureOptions)
        check->excludes(figure);
    require->excludes(seek);

    option("--jobs", "N", "threads (one per core)", "Running", [&r](const std::string& name, const std::string& text) {
        std::uint64_t n = 0;
        if (!parseWhole(text, n) || n == 0 || n > 4096)
            refuse("option " + name + ": " + quote(text) + " is not a whole number from 1 to 4096");
        r.options.jobs = static_cast<unsigned>(n);
    });
    CLI::Option* hash =
        flag("--hash", "print the golden ships' hashes: ship, frames, FNV-1a of the\nframes' bits, options", "Frames",
             [&r] { r.options.hash = true; });
    // The table is fixed: any other option would be ignored without a word.
    for (CLI::Option* other : app.get_options())
        if (other != hash)
            hash->excludes(other);

    // Answered before the options are read (runCommand); declared to be listed and taken.
    app.add_flag_callback("--version", [] {}, "print the version and exit")->group("Running")->disable_flag_override();
    // Declared last, so that it is listed last.
    app.set_help_flag("-h,--help", "show this text")->group("Running")->disable_flag_override();
}

/// The rule CLI11 found broken, worded for the user: "option --shard needs --summary" or
/// "option --every does not go with --summary". CLI11's errors carry no options, so the
/// given options are walked in the order declared; the first whose `rules` name an option
/// given (`given` true) or missing (false) is the one reported.
std::string brokenRule(const CLI::App& app, bool given, const char* words)
{
    const std::vector<const CLI::Option*> options = app.get_options();
    for (const CLI::Option* option : options) {
        if (option->count() == 0)
            continue;
        const std::set<CLI::Option*>& rules = given ? option->get_excludes() : option->get_needs();
        for (const CLI::Option* other : options)
            if ((other->count() != 0) == given && std::find(rules.begin(), rules.end(), other) != rules.end())
                return "option " + option->get_name() + words + other->get_name();
    }
    return {};
}

/// The one-line message for what the parser refused, in our words. `reading` is the
/// argument CLI11 was reading when it stopped, if any.
std::string failureMessage(const CLI::App& app, const CLI::ParseError& e, const std::string* reading)
{
    if (dynamic_cast<const Refusal*>(&e))
        return e.what();
    std::string message;
    if (dynamic_cast<const CLI::ExtrasError*>(&e) && !app.remaining().empty())
        return "unknown option " + quote(app.remaining().front()) + " (try --help)";
    if (dynamic_cast<const CLI::RequiresError*>(&e))
        message = brokenRule(app, false, " needs ");
    if (dynamic_cast<const CLI::ExcludesError*>(&e))
        message = brokenRule(app, true, " does not go with ");
    // An option that takes a value is refused only when nothing follows it.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) && reading)
        if (const CLI::Option* option = app.get_option_no_throw(reading->substr(0, reading->find('='))))
            message = "option " + option->get_name() +
                      (option->get_items_expected_max() == 0 ? " takes no value" : " needs a value");
    return message.empty() ? oneLine(e.what()) + " (try --help)" : message;
}

} // namespace

std::string usageText()
{
    Reading unused;
    CLI::App app;
    declareOptions(app, unused);
    return app.help();
}

ParsedOptions parseOptions(std::span<const std::string_view> args)
{
    ParsedOptions parsed;
    Reading reading;
    CLI::App app;
    declareOptions(app, reading);

    std::vector<std::string> given;
    for (const std::string_view arg : args) {
        // A flag given any value with "=" is refused: CLI11 would take "true" or "1", or
        // "--summary=" as the flag itself. "--name=" gives an option the empty text, where
        // CLI11 would take the next argument.
        const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string_view::npos;
        const CLI::Option* named =
            equals == std::string_view::npos ? nullptr : app.get_option_no_throw(std::string(arg.substr(0, equals)));
        if (named && named->get_items_expected_max() == 0) {
            parsed.error = "option " + named->get_name() + " takes no value";
            return parsed;
        }
        given.emplace_back(named && equals == arg.size() - 1 ? arg.substr(0, equals) : arg);
        if (named && equals == arg.size() - 1)
            given.emplace_back();
    }

    std::vector<std::string> left(given.rbegin(), given.rend()); // CLI11 takes them from the back
    try {
        app.parse(left);
    } catch (const CLI::CallForHelp&) {
        reading.options.help = true;
    } catch (const CLI::ParseError& e) {
        // CLI11 removes each argument it reads; the last one removed is the one it was reading.
        const std::size_t read = given.size() - left.size();
        parsed.error = failureMessage(app, e, read > 0 ? &given[read - 1] : nullptr);
        return parsed;
    }

    TraceOptions& o = parsed.options = std::move(reading.options);
    o.figures = o.sweep.at(0);
    if (o.help)
        return parsed;
    if (!o.files.empty() && !o.check) {
        parsed.error = "unknown option " + quote(o.files.front()) + " (try --help)";
        return parsed;
    }
    if (o.check) {
        if (o.files.empty())
            parsed.error = "option --check needs the files to check";
        return parsed;
    }
    if (!o.required.empty() && !o.summary) {
        parsed.error = "option --require needs --check or --summary";
        return parsed;
    }
    // What depends on the values themselves, which CLI11's rules cannot say.
    if (reading.seek) {
        if (!reading.sweptFigure.empty())
            parsed.error = "option " + reading.sweptFigure + ": a range or list does not go with --seek";
        else
            o.seek = parseSeek(*reading.seek, reading.target.value_or(""), reading.samples, parsed.error);
        return parsed;
    }
    if (!o.summary && !reading.sweptFigure.empty()) {
        parsed.error = "option " + reading.sweptFigure + ": a range or list needs --summary";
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
