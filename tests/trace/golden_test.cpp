#include "trace/golden.h"

#include "analysis/orbit.h"
#include "motion/integrator.h"
#include "tests/support/hostfloatmode.h"
#include "tests/support/written.h"
#include "trace/trace.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using testsupport::HostMode;

// The golden hashes: every build on every platform flies these ships to these bits. The
// ARM64 and Windows builds print theirs with --hash and the test command compares them.
const std::map<std::string_view, std::uint64_t> Golden = {
    {"defaults", 0x5f037f0ffc3f46c7},
    {"agile", 0xc6b3650532032695},
    {"unsettled", 0x3e9edf02d6a83774},
    {"subnormal", 0x1cdb636e9e5407b7},
    {"huge-delta", 0x9df603fae0ab41b2},
};

using testsupport::written;

/// The frames' hash computed here, frame by frame without any guard of the library's, in
/// whatever mode the thread is in (frameHash's own order: x, y, vx, vy, bytes low first).
std::uint64_t unguardedHash(const trace::GoldenShip& ship)
{
    motion::MotionState s;
    motion::setUpShip(s, ship.figures);
    int frameInTick = 0;
    std::uint64_t hash = 0xcbf29ce484222325;
    for (std::uint64_t i = 0; i < ship.frames; ++i) {
        const motion::Frame f = motion::computeFrame(s, frameInTick);
        for (const double v : {f.position.x, f.position.y, f.velocity.x, f.velocity.y}) {
            const auto bits = std::bit_cast<std::uint64_t>(v);
            for (int byte = 0; byte < 8; ++byte)
                hash = (hash ^ ((bits >> (8 * byte)) & 0xff)) * 0x100000001b3;
        }
    }
    return hash;
}

TEST(GoldenHashes, EveryShipFliesToItsHash)
{
    ASSERT_EQ(trace::goldenShips().size(), Golden.size());
    for (const trace::GoldenShip& ship : trace::goldenShips()) {
        ASSERT_TRUE(Golden.contains(ship.name)) << ship.name;
        EXPECT_EQ(trace::frameHash(ship.figures, ship.frames), Golden.at(ship.name))
            << "x86-64: ship " << ship.name << " (trevalo-trace " << trace::traceOptions(ship) << " --frames "
            << ship.frames << " shows its frames)";
        EXPECT_EQ(unguardedHash(ship), Golden.at(ship.name)) << ship.name;
    }
}

// --hash prints the table, a line per ship, with the options that trace it.
TEST(GoldenHashes, HashOptionPrintsTheTable)
{
    const std::string out = written([](std::FILE* f) {
        const std::vector<std::string_view> args = {"--hash"};
        return trace::runCommand(args, f, stderr) == 0;
    });
    std::string expected = "ship,frames,fnv1a64,options\n";
    for (const trace::GoldenShip& ship : trace::goldenShips()) {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Golden.at(ship.name)));
        expected += std::string(ship.name) + "," + std::to_string(ship.frames) + "," + hex + "," +
                    trace::traceOptions(ship) + "\n";
    }
    EXPECT_EQ(out, expected);
    EXPECT_EQ(trace::traceOptions(trace::goldenShips()[0]),
              "--maxspeed 9870 --baseorbit 5000 --mass 1.201179 --agility 2.029725 --delta 1");
    // The options read back as the ship's figures.
    for (const trace::GoldenShip& ship : trace::goldenShips()) {
        std::vector<std::string> words;
        std::string options = trace::traceOptions(ship);
        for (std::size_t at = 0, next; at < options.size(); at = next + 1) {
            next = std::min(options.find(' ', at), options.size());
            words.push_back(options.substr(at, next - at));
        }
        const std::vector<std::string_view> args(words.begin(), words.end());
        const trace::ParsedOptions parsed = trace::parseOptions(args);
        ASSERT_TRUE(parsed.error.empty()) << parsed.error;
        EXPECT_TRUE(motion::sameBits(parsed.options.figures, ship.figures)) << ship.name;
    }
    // The table is fixed: once --frames, --every, --jobs and the figures were quietly ignored.
    EXPECT_FALSE(trace::parseOptions(std::vector<std::string_view>{"--hash", "--seek=mass=1:2"}).error.empty());
    for (const char* other : {"--summary", "--frames=10", "--every=2", "--jobs=2", "--mass=3"}) {
        const std::vector<std::string_view> args = {"--hash", other};
        const std::string error = trace::parseOptions(args).error;
        EXPECT_NE(error.find("does not go with --hash"), std::string::npos) << other << ": " << error;
    }
}

class HostFloatMode : public testing::TestWithParam<HostMode> {};

// A game's float mode changes neither the frames, nor a summary, nor a trace (the subnormal
// ship's, on two threads), nor the hash table: each call that computes or formats sets
// the default mode and gives the host's back.
TEST_P(HostFloatMode, FramesSummariesAndTracesAreTheDefaultModes)
{
    analysis::Horizon horizon;
    horizon.frames = 4000;
    std::vector<std::string> summaries;
    for (const trace::GoldenShip& ship : trace::goldenShips())
        summaries.push_back(analysis::summaryRow(analysis::analyse(ship.figures, horizon)));
    trace::TraceOptions traced;
    traced.figures = trace::goldenShips()[3].figures;
    traced.frames = 3000;
    const std::string trace = written([&](std::FILE* f) { return trace::writeTrace(traced, f, 2); });
    const std::string hashes = written(trace::writeHashes);

    testsupport::ScopedHostMode host(GetParam());
    if (!host.supported)
        GTEST_SKIP() << "this processor's flush mode is not set by the test";
    const auto probe = testsupport::modeProbe();
    bool someShipSawTheMode = false;
    for (std::size_t k = 0; k < trace::goldenShips().size(); ++k) {
        const trace::GoldenShip& ship = trace::goldenShips()[k];
        EXPECT_EQ(trace::frameHash(ship.figures, ship.frames), Golden.at(ship.name)) << ship.name;
        EXPECT_EQ(analysis::summaryRow(analysis::analyse(ship.figures, horizon)), summaries[k]) << ship.name;
        someShipSawTheMode |= unguardedHash(ship) != Golden.at(ship.name);
    }
    EXPECT_TRUE(someShipSawTheMode) << "no ship's frames change in this mode without the guard";
    EXPECT_EQ(written([&](std::FILE* f) { return trace::writeTrace(traced, f, 2); }), trace);
    EXPECT_EQ(written(trace::writeHashes), hashes);
    EXPECT_EQ(testsupport::modeProbe(), probe) << "the host's mode was not given back";
}

INSTANTIATE_TEST_SUITE_P(HostModes, HostFloatMode, testing::ValuesIn(testsupport::HostModes),
                         [](const auto& info) { return testsupport::nameOf(info.param); });

} // namespace
