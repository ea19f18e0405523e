/*
 * Tests trace::parseOptions and trace::usageText directly, with no command run. The tests cover
 * the defaults, both forms "--opt value" and "--opt=value", the number, list and range grammar,
 * the text of each refusal, which rule is named when several are broken, and the help's layout.
 * Each ParsedOptions carries an error string, empty on success, and the parsed options, including
 * a help flag.
 */
#include "motion/figures.h"
#include "trace/options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Taking the vector by value lets each test pass a braced list of literals straight to
// parseOptions.
trace::ParsedOptions parse(std::vector<std::string_view> args)
{
    return trace::parseOptions(args);
}

} // namespace

TEST(TraceOptions, DefaultsAreTheDialogs)
{
    // With no arguments the defaults apply. The figures are compared with exact double equality,
    // so each default must parse to exactly these literals.
    const auto p = parse({});
    ASSERT_TRUE(p.error.empty());
    EXPECT_EQ(p.options.figures.maxSpeed, 9870);
    EXPECT_EQ(p.options.figures.baseOrbit, 5000);
    EXPECT_EQ(p.options.figures.mass, 1.201179);
    EXPECT_EQ(p.options.figures.agility, 2.029725);
    EXPECT_EQ(p.options.figures.delta, 1);
    EXPECT_EQ(p.options.frames, 1000u);
    EXPECT_EQ(p.options.every, 1u);
}

TEST(TraceOptions, ReadsBothFormsAndTheFieldGrammar)
{
    // "1d3" reads as 1000 and ".5" as 0.5. In the = form a value that starts with a minus sign is
    // read as the value, here agility -2.
    const auto p = parse({"--maxspeed", "1d3", "--baseorbit=2.5e3", "--mass", ".5", "--agility=-2",
                          "--delta", "0.1", "--frames", "20", "--every=5"});
    ASSERT_TRUE(p.error.empty()) << p.error;
    EXPECT_EQ(p.options.figures.maxSpeed, 1000);
    EXPECT_EQ(p.options.figures.baseOrbit, 2500);
    EXPECT_EQ(p.options.figures.mass, 0.5);
    EXPECT_EQ(p.options.figures.agility, -2);
    EXPECT_EQ(p.options.figures.delta, 0.1);
    EXPECT_EQ(p.options.frames, 20u);
    EXPECT_EQ(p.options.every, 5u);
    EXPECT_TRUE(parse({"--help"}).options.help);
}

TEST(TraceOptions, RejectsBadArgumentsNamingOptionAndText)
{
    struct Bad {
        std::vector<std::string_view> args;
        std::string mentions;
    };
    // The expected text only has to appear somewhere in the error. Ranges and lists need
    // --summary. A range is START:STOP:STEP; a step of 0, a step that moves away from STOP, and
    // ends that are not finite are all refused. The limits are on counts: 0:1e8:0.5 gives 2e8+1
    // values, over 100000000. Two ranges of 0:1e4:1 are 10001 values each, which is allowed, but
    // together they give 10001 x 10001 = 100020001 combinations, which is over the limit.
    const Bad cases[] = {
        {{"--mass", "12abc"}, "--mass: '12abc'"},
        {{"--mass", ""}, "--mass: ''"},
        {{"--mass", "1,5"}, "--mass: a range or list needs --summary"},
        {{"--mass", "1,x", "--summary"}, "--mass: '1,x' is not a number list"},
        {{"--mass", "1:2:0", "--summary"}, "--mass: '1:2:0' has a step of 0"},
        {{"--mass", "2:1:0.5", "--summary"}, "--mass: '2:1:0.5' steps away from its end"},
        {{"--delta", "1:2", "--summary"}, "--delta: '1:2' is not a range"},
        {{"--delta", "1:x:1", "--summary"}, "--delta: '1:x:1' is not a range"},
        {{"--delta", "0:1e999:1", "--summary"}, "--delta: '0:1e999:1' is not a range of finite numbers"},
        {{"--agility", "0:1e8:0.5", "--summary"}, "--agility: '0:1e8:0.5' has more than 100000000 values"},
        {{"--mass", "0:1e4:1", "--agility", "0:1e4:1", "--summary"}, "more than 100000000 combinations"},
        {{"--every", "2", "--summary"}, "--every does not go with --summary"},
        {{"--shard", "1/2"}, "--shard needs --summary"},
        {{"--shard", "0/2", "--summary"}, "--shard: '0/2' is not K/N"},
        {{"--shard", "3/2", "--summary"}, "--shard: '3/2' is not K/N"},
        {{"--shard", "1-2", "--summary"}, "--shard: '1-2' is not K/N"},
        {{"--jobs", "0"}, "--jobs: '0'"},
        {{"--delta=abc"}, "--delta: 'abc'"},
        {{"--maxspeed", "inf"}, "'inf'"},
        {{"--mass", "1e999"}, "--mass: '1e999' is not a finite number"}, // once ran as mass inf
        {{"--maxspeed", "1,1e999", "--summary"}, "--maxspeed: '1,1e999' is not a list of finite numbers"},
        {{"--baseorbit"}, "--baseorbit needs a value"},
        {{"--frames", "-1"}, "--frames: '-1'"},
        {{"--frames", "1.5"}, "--frames: '1.5'"},
        {{"--frames", "99999999999999999999999"}, "--frames"},
        {{"--every", "0"}, "--every: '0'"},
        {{"--speed", "3"}, "unknown option '--speed'"},
        {{"frames"}, "unknown option 'frames'"},
        {{"--mass", "1\n2"}, "--mass: '1\\x0a2'"}, // found by fuzzing: the message kept the line break
        {{"--x\r"}, "unknown option '--x\\x0d'"},
        // Bytes that are not UTF-8 are escaped too; UTF-8 is kept as it is.
        {{"--mass", "1\xff"}, "--mass: '1\\xff'"},
        {{"--mass", "\xc3\xa9\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xe2\x82"},
         "--mass: '\xc3\xa9\\xc0\\xaf\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80\\xe2\\x82'"},
        {{"--x\xfe"}, "unknown option '--x\\xfe'"},
        {{"--summary=false"}, "option --summary takes no value"}, // once quietly printed a trace
        {{"--summary=0", "--frames", "3"}, "option --summary takes no value"},
        {{"--help=no"}, "option --help takes no value"},
        {{"--mass=", "5"}, "--mass: ''"},            // "=" with nothing after it is the empty text,
        {{"--frames=", "--every", "2"}, "--frames: ''"}, // not the next argument
        {{"--summary="}, "option --summary takes no value"},
        {{"--summary=true", "--frames", "3"}, "option --summary takes no value"}, // the parser's own yes
        {{"--help=1"}, "option --help takes no value"},
        // Once accepted, with --summary quietly ignored.
        {{"--seek", "agility=1:2", "--target", "offset=1", "--summary"}, "option --summary does not go with --seek"},
    };
    for (const Bad& c : cases) {
        const auto p = parse(c.args);
        EXPECT_NE(p.error.find(c.mentions), std::string::npos) << "wanted: " << c.mentions << "\ngot: " << p.error;
        // Checked for every case: no error message contains a line break, even when the text it
        // quotes had one.
        EXPECT_EQ(p.error.find('\n'), std::string::npos);
    }
}

// Rules between options: each broken one is named exactly, and where several are broken
// the one reported is the same on every run, whatever order they were given in.
TEST(TraceOptions, BrokenRulesAreNamedExactly)
{
    // These errors are compared whole. The pairs with the same options in different orders expect
    // the same message, so the rule that is reported does not depend on argument order. For
    // example, with --seek, --shard and --every all given, "--every does not go with --seek" is
    // reported both times. A missing value names the last option, the one left without its value.
    const struct {
        std::vector<std::string_view> args;
        std::string error;
    } cases[] = {
        {{"--every", "2", "--summary"}, "option --every does not go with --summary"},
        {{"--summary", "--every", "2"}, "option --every does not go with --summary"},
        {{"--shard", "1/2"}, "option --shard needs --summary"},
        {{"--every", "2", "--shard", "1/2"}, "option --shard needs --summary"},
        {{"--seek", "agility=1:2"}, "option --seek needs --target"},
        {{"--target", "offset=1"}, "option --target needs --seek"},
        {{"--samples", "8", "--target", "offset=1"}, "option --target needs --seek"},
        {{"--samples", "8"}, "option --samples needs --seek"},
        {{"--seek", "agility=1:2", "--target", "offset=1", "--summary"}, "option --summary does not go with --seek"},
        {{"--seek", "agility=1:2", "--target", "offset=1", "--shard", "1/2", "--every", "2"},
         "option --every does not go with --seek"},
        {{"--every", "2", "--shard", "1/2", "--seek", "agility=1:2", "--target", "offset=1"},
         "option --every does not go with --seek"},
        // The option left without its value is the one named, not the first given.
        {{"--mass", "1", "--frames"}, "option --frames needs a value"},
        {{"--frames=3", "--target"}, "option --target needs a value"},
        {{"--frames=3", "--summary=1"}, "option --summary takes no value"},
        // --help wins over the rules, as it does over an unknown option.
        {{"--help", "--every", "2", "--summary"}, ""},
        {{"--shard", "1/2", "-h"}, ""},
    };
    for (const auto& c : cases) {
        const trace::ParsedOptions p = parse(c.args);
        EXPECT_EQ(p.error, c.error) << c.args.front() << " ... " << c.args.back();
        // Here the error is empty only in the --help cases, so help must be set exactly when the
        // error is empty.
        EXPECT_EQ(p.options.help, c.error.empty());
    }
}

// --help lists every option with its meaning, in groups, with the names of the values it
// takes and none of the parser's own notes (Needs:, REQUIRED, TEXT).
TEST(TraceOptions, HelpListsEveryOptionWithItsMeaning)
{
    const std::string help = trace::usageText();
    EXPECT_EQ(help.rfind("Usage: trevalo-trace [options]\n", 0), 0u) << help;
    // listed holds the expected option entries in help order: --ship first, then each figure as
    // "--key X" in Figure order, then the remaining options.
    std::vector<std::string> listed = {"--ship FILE"};
    for (int k = 0; k < motion::FigureCount; ++k) {
        const motion::FieldInfo& info = motion::infoOf(static_cast<motion::Figure>(k));
        listed.push_back("--" + std::string(info.key) + " X");
        EXPECT_NE(help.find(std::string(info.meaning)), std::string::npos) << info.key;
    }
    for (const char* option : {"--frames N", "--every K", "--hash", "--summary", "--shard K/N",
                               "--seek FIGURE=START:STOP", "--target OUTCOME=VALUE", "--samples N", "--check",
                               "--require REQ", "--junit REPORT", "--jobs N", "--version", "--help"})
        listed.emplace_back(option);
    for (const char* group : {"\n\nShip:\n", "\n\nFrames:\n", "\n\nSummary:\n", "\n\nGoal seek:\n", "\n\nRequirements:\n",
                              "\n\nRunning:\n"})
        EXPECT_NE(help.find(group), std::string::npos) << group;
    for (const char* noise : {"Needs", "Excludes", "REQUIRED", "TEXT", "OPTIONS", "-h,"})
        EXPECT_EQ(help.find(noise), std::string::npos) << noise;

    // Each option's line: its name and value, then its meaning from column 18, there or
    // on the next line.
    std::vector<std::string> lines;
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::vector<std::string> named;
    // An option line starts with two spaces and "--", and its name runs to the next double space.
    // A name shorter than 16 characters has its meaning on the same line; a longer one, such as
    // "--seek FIGURE=START:STOP" with 24 characters, has it on the next line. In both cases index
    // 17 must be a space and index 18 the meaning's first character.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].starts_with("  --"))
            continue;
        const std::string name = lines[i].substr(2, lines[i].find("  ", 2) - 2);
        named.push_back(name);
        const std::string& meaning = name.size() < 16 ? lines[i] : (i + 1 < lines.size() ? lines[i + 1] : "");
        EXPECT_TRUE(meaning.size() > 18 && meaning[17] == ' ' && meaning[18] != ' ') << name;
    }
    // Comparing the whole vector requires the same entries in the same order, with no option in
    // the help that is not listed here.
    EXPECT_EQ(named, listed);
}
