/*
 * Builds the one-sentence help texts that the windows show for dialog fields, settled figures and
 * comparison rows. Settled figures come from a fixed table searched by key, fields from the motion
 * figure table, and a row is sent to one or the other by its index. All three go through
 * `sentence`, so every tooltip has the same capital letter, unit clause and full stop.
 */
#include "tuning/figurehelp.h"

#include <array>
#include <cctype>

namespace tuning {

namespace {

// One entry per settled figure; `settledHelp` returns the first entry whose key matches.
constexpr SettledInfo settled[] = {
    {"laps", "complete laps until the orbit settled (its last three laps alike within 0.1 %)", "laps"},
    {"capture", "model time from the start until the ship stays in the band about its settled lap",
     "seconds of model time"},
    {"period", "time one lap of the settled orbit takes", "seconds of model time"},
    {"distance", "least, mean and greatest distance from the centre over the last lap", "length units"},
    {"meandistance", "mean distance from the centre over the last lap", "length units"},
    // The windows show offsets in percent of BaseOrbit (files keep the fraction).
    {"offset", "how far the last lap's mean distance lies from BaseOrbit", "percent of BaseOrbit"},
    {"absoffset", "how far the last lap's mean distance lies from BaseOrbit either way", "percent of BaseOrbit"},
    {"wobble", "how much the distance varies over the last lap, (r_max - r_min) / r_mean", ""},
    {"closest", "least distance between the ship and the BaseOrbit circle over the run", "length units"},
    {"speed", "least, mean and greatest speed over the last lap", "length units per second"},
    {"meanspeed", "mean speed over the last lap", "length units per second"},
    {"frames", "frames computed for the analysis", "frames"},
};

/// The settled figure of each comparison row after the figures' rows, in row order.
constexpr std::array<std::string_view, RowCount - motion::FigureCount> settledRowKeys = {
    "laps", "capture", "absoffset", "wobble", "period", "meandistance", "meanspeed", "closest",
};
// `rowHelp` treats indices below FigureCount as figures and the rest as `settledRowKeys`
// positions, so the settled rows must start right after the figures and end with the last row.
static_assert(static_cast<int>(Row::LapsUntilSettled) == motion::FigureCount &&
              static_cast<int>(Row::ClosestApproach) == RowCount - 1);

// Capitalises the first byte only (ASCII), then adds the unit, e.g. "time one lap…" with "seconds
// of model time" gives "Time one lap of the settled orbit takes, in seconds of model time."; an
// empty unit gives " (no unit)", as for wobble.
std::string sentence(std::string_view meaning, std::string_view unit)
{
    std::string s(meaning);
    if (!s.empty())
        s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    if (unit.empty())
        s += " (no unit)";
    else
        s += std::string(", in ") + std::string(unit);
    return s + ".";
}

} // namespace

std::span<const SettledInfo> settledFigures()
{
    return settled;
}

std::string fieldHelp(motion::Field field)
{
    const motion::FieldInfo& info = motion::infoOf(field);
    // "Mass" alone tells a newcomer nothing: what it does to the motion.
    if (field == motion::Field::Mass)
        return sentence(std::string(info.meaning) + ", how hard the ship turns toward its course; bigger is slower "
                                                    "to respond",
                        info.unit);
    return sentence(info.meaning, info.unit);
}

std::string settledHelp(std::string_view key)
{
    for (const SettledInfo& s : settled)
        if (s.key == key)
            return sentence(s.meaning, s.unit);
    // An unknown key gives an empty string, not a sentence.
    return {};
}

std::string rowHelp(Row row)
{
    const int k = static_cast<int>(row);
    if (k < motion::FigureCount)
        return fieldHelp(motion::fieldOf(static_cast<motion::Figure>(k)));
    // Example: Row::Period is index 9; with FigureCount 5 it reads settledRowKeys[4], "period".
    return settledHelp(settledRowKeys[static_cast<std::size_t>(k - motion::FigureCount)]);
}

} // namespace tuning
