// SPDX-License-Identifier: MIT
#include "trace/golden.h"

#include "analysis/csv.h"
#include "analysis/orbit.h"
#include "motion/floatmode.h"
#include "motion/integrator.h"

#include <array>
#include <bit>

namespace trace {

namespace {

constexpr std::uint64_t FnvOffset = 0xcbf29ce484222325;
constexpr std::uint64_t FnvPrime = 0x100000001b3;

std::uint64_t mix(std::uint64_t hash, double v)
{
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int byte = 0; byte < 8; ++byte) // least significant first, whatever the host's order
        hash = (hash ^ ((bits >> (8 * byte)) & 0xff)) * FnvPrime;
    return hash;
}

motion::ShipFigures ship(double maxSpeed, double baseOrbit, double mass, double agility, double delta)
{
    return {maxSpeed, baseOrbit, mass, agility, delta};
}

} // namespace

std::span<const GoldenShip> goldenShips()
{
    static const std::array<GoldenShip, 5> table = {{
        {"defaults", {}, 4000},
        {"agile", ship(40000, 5000, 0.2, 0.1, 0.05), 4000},
        // A circle of radius 0 has no tangent, so it flies straight on and never settles;
        // agility 0 snaps the velocity to the target.
        {"unsettled", ship(9870, 0, 1.201179, 0, 1), 4000},
        {"subnormal", ship(1e-310, 5000, 1.201179, 2.029725, 1), 4000},
        {"huge-delta", ship(9870, 5000, 1.201179, 2.029725, 1e300), 4000},
    }};
    return table;
}

std::uint64_t frameHash(const motion::ShipFigures& figures, std::uint64_t frames)
{
    const motion::DefaultFloatMode mode;
    motion::MotionState s;
    motion::setUpShip(s, figures);
    int frameInTick = 0;
    std::uint64_t hash = FnvOffset;
    for (std::uint64_t i = 0; i < frames; ++i) {
        const motion::Frame f = motion::computeFrame(s, frameInTick);
        for (const double v : {f.position.x, f.position.y, f.velocity.x, f.velocity.y})
            hash = mix(hash, v);
    }
    return hash;
}

std::string traceOptions(const GoldenShip& ship)
{
    std::string text;
    for (int k = 0; k < motion::FigureCount; ++k) {
        const auto figure = static_cast<motion::Figure>(k);
        std::array<char, 32> number{};
        const char* end = analysis::formatDouble(number.data(), number.data() + number.size(),
                                                 ship.figures.*motion::memberOf(figure));
        text += (k == 0 ? "--" : " --") + std::string(motion::infoOf(figure).key) + " " +
                std::string(static_cast<const char*>(number.data()), end);
    }
    return text;
}

bool writeHashes(std::FILE* out)
{
    const motion::DefaultFloatMode mode; // the figures' text too
    std::string text = "ship,frames,fnv1a64,options\n";
    for (const GoldenShip& ship : goldenShips()) {
        std::array<char, 17> hex{};
        std::snprintf(hex.data(), hex.size(), "%016llx",
                      static_cast<unsigned long long>(frameHash(ship.figures, ship.frames)));
        text += std::string(ship.name) + "," + std::to_string(ship.frames) + "," + hex.data() + "," +
                traceOptions(ship) + "\n";
    }
    return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

} // namespace trace
