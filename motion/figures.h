// SPDX-License-Identifier: MIT
#pragma once

#include "res/resource.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

/// The figures a ship is tuned by, written once: the dialog's fields and defaults, the ship
/// file's keys, trevalo-trace's options and columns, the goal seek's and the map's figures
/// all come from the table below. No Qt.
namespace motion {

/// Frames published per tick of the model: frame n is at model time n x delta / FramesPerTick.
constexpr int FramesPerTick = 10;

/// The dialog's figures, in the order of its fields (its tab order) and of a ship file.
enum class Field { MaxSpeed, BaseOrbit, Mass, Agility, TimeFactor, Delta, Refresh, ClearEachFrame };

/// One of the dialog's figures as every part of the program names and shows it.
struct FieldInfo {
    Field field;
    std::string_view key;     ///< in ship files and on command lines: "maxspeed"
    std::string_view label;   ///< the dialog's: "MaxSpeed"
    std::string_view meaning; ///< a few words for help texts: "target speed"
    std::string_view unit;    ///< "length units per second"; empty for a plain number
    double byDefault;         ///< the dialog's default; 1 or 0 for the check box
    int id;                   ///< the dialog item that holds it
    bool checkBox;            ///< a check box, not a number
    bool moves;               ///< one of the motion model's figures (ShipFigures); the others pace and draw a run
};

/// The table of the dialog's figures, in the order of Field.
inline constexpr std::array<FieldInfo, 8> Fields = {{
    {Field::MaxSpeed, "maxspeed", "MaxSpeed", "target speed", "length units per second", 9870, IDC_MAXSPEED, false,
     true},
    {Field::BaseOrbit, "baseorbit", "BaseOrbit", "orbit radius", "length units", 5000, IDC_BASEORBIT, false, true},
    {Field::Mass, "mass", "Mass", "mass", "", 1.201179, IDC_MASS, false, true},
    {Field::Agility, "agility", "Agility", "agility; agility x mass is the time constant in seconds", "", 2.029725,
     IDC_AGILITY, false, true},
    {Field::TimeFactor, "timefactor", "TimeFactor", "model time per real time", "ticks per second", 1,
     IDC_TIMEFACTOR, false, false},
    {Field::Delta, "delta", "Delta", "tick length", "seconds of model time", 1, IDC_DELTA, false, true},
    {Field::Refresh, "refresh", "Refresh", "drawing rate", "updates per second", 20, IDC_REFRESH, false, false},
    {Field::ClearEachFrame, "clear_each_frame", "Clear screen each frame", "clear the drawing before each frame",
     "", 0, IDC_CLEAR_EACH_FRAME, true, false},
}};

/// How many fields the dialog has.
constexpr int FieldCount = static_cast<int>(Fields.size());

/// The table's entry of `field`.
constexpr const FieldInfo& infoOf(Field field)
{
    return Fields[static_cast<std::size_t>(field)];
}

/// The motion model's figures, in the order of the table (and of trevalo-trace's columns).
enum class Figure { MaxSpeed, BaseOrbit, Mass, Agility, Delta };

/// How many figures the motion model takes.
constexpr int FigureCount = 5;

/// The dialog's field of a motion figure: the table's `moves` entries in order.
constexpr Field fieldOf(Figure figure)
{
    int k = static_cast<int>(figure);
    for (const FieldInfo& info : Fields)
        if (info.moves && k-- == 0)
            return info.field;
    return Field::MaxSpeed; // not reached for a Figure
}

/// The table's entry of a motion figure.
constexpr const FieldInfo& infoOf(Figure figure)
{
    return infoOf(fieldOf(figure));
}

/// A ship's figures and its tick, as the dialog's fields give them; the defaults are the
/// dialog's.
struct ShipFigures {
    double maxSpeed = infoOf(Field::MaxSpeed).byDefault;   ///< length units per second
    double baseOrbit = infoOf(Field::BaseOrbit).byDefault; ///< orbit radius, length units
    double mass = infoOf(Field::Mass).byDefault;
    double agility = infoOf(Field::Agility).byDefault;     ///< agility * mass is the time constant, seconds
    double delta = infoOf(Field::Delta).byDefault;         ///< tick length, seconds of model time
};

/// Everything the dialog's fields and check box hold, each field read as a number; the
/// defaults are the dialog's.
struct DialogFigures {
    double maxSpeed = infoOf(Field::MaxSpeed).byDefault;     ///< length units per second
    double baseOrbit = infoOf(Field::BaseOrbit).byDefault;   ///< orbit radius, length units
    double mass = infoOf(Field::Mass).byDefault;
    double agility = infoOf(Field::Agility).byDefault;       ///< agility * mass is the time constant
    double timeFactor = infoOf(Field::TimeFactor).byDefault; ///< model ticks per second of real time
    double delta = infoOf(Field::Delta).byDefault;           ///< tick length, seconds of model time
    double refresh = infoOf(Field::Refresh).byDefault;       ///< drawing updates per second
    bool clearEachFrame = infoOf(Field::ClearEachFrame).byDefault != 0; ///< "Clear screen each frame"

    /// The figures the motion model takes.
    ShipFigures motion() const { return {maxSpeed, baseOrbit, mass, agility, delta}; }
    bool operator==(const DialogFigures&) const = default;
};

/// The member of ShipFigures that holds `figure`.
constexpr double ShipFigures::*memberOf(Figure figure)
{
    switch (figure) {
    case Figure::MaxSpeed: return &ShipFigures::maxSpeed;
    case Figure::BaseOrbit: return &ShipFigures::baseOrbit;
    case Figure::Mass: return &ShipFigures::mass;
    case Figure::Agility: return &ShipFigures::agility;
    case Figure::Delta: return &ShipFigures::delta;
    }
    return &ShipFigures::maxSpeed; // not reached for a Figure
}

/// The member of DialogFigures that holds `field`'s number; none for the check box.
constexpr double DialogFigures::*memberOf(Field field)
{
    switch (field) {
    case Field::MaxSpeed: return &DialogFigures::maxSpeed;
    case Field::BaseOrbit: return &DialogFigures::baseOrbit;
    case Field::Mass: return &DialogFigures::mass;
    case Field::Agility: return &DialogFigures::agility;
    case Field::TimeFactor: return &DialogFigures::timeFactor;
    case Field::Delta: return &DialogFigures::delta;
    case Field::Refresh: return &DialogFigures::refresh;
    case Field::ClearEachFrame: break;
    }
    return nullptr;
}

/// Whether `a` and `b` are the same double bit for bit: 0 and -0 differ, and a NaN equals
/// itself (with the same payload), as a figure typed twice does.
constexpr bool sameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

/// Whether every figure of `a` and `b` is the same double bit for bit (see above).
constexpr bool sameBits(const ShipFigures& a, const ShipFigures& b)
{
    for (int k = 0; k < FigureCount; ++k) {
        const double ShipFigures::*member = memberOf(static_cast<Figure>(k));
        if (!sameBits(a.*member, b.*member))
            return false;
    }
    return true;
}

// The table is in the order of Field, each number has its member, and the motion figures'
// members hold the same defaults as their fields'.
static_assert([] {
    int moving = 0;
    for (std::size_t k = 0; k < Fields.size(); ++k) {
        if (Fields[k].field != static_cast<Field>(k) || (memberOf(Fields[k].field) == nullptr) != Fields[k].checkBox)
            return false;
        moving += Fields[k].moves;
    }
    for (int k = 0; k < FigureCount; ++k) {
        const auto figure = static_cast<Figure>(k);
        if (ShipFigures{}.*memberOf(figure) != DialogFigures{}.*memberOf(fieldOf(figure)))
            return false;
    }
    return moving == FigureCount;
}());

} // namespace motion
