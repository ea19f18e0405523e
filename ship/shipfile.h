// SPDX-License-Identifier: MIT
#pragma once

#include "motion/figures.h"
#include "ship/requirements.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// Ship and session files: JSON that holds the dialog's figures (a ship) or a tuning
/// history with the current figures (a session). No Qt, so the dialog and trevalo-trace
/// read the same files the same way.
namespace ship {

/// Largest file read, in bytes; a larger one is refused before it is parsed.
constexpr std::uintmax_t MaxFileBytes = 10u * 1024u * 1024u;
/// The newest version of either format this program writes and reads.
constexpr int FormatVersion = 1;
/// Most entries a session's history holds.
constexpr std::size_t MaxHistoryEntries = 100;
/// Most pinned entries a session's history holds.
constexpr std::size_t MaxPins = 6;

/// Everything the dialog's fields and check box hold (see motion/figures.h).
using Figures = motion::DialogFigures;

/// The figures one by one, in the order of the file and the dialog's tab order.
using Field = motion::Field;
constexpr int FieldCount = motion::FieldCount;

/// The field's key in a file ("maxspeed", ..., "clear_each_frame").
constexpr std::string_view fieldKey(Field field)
{
    return motion::infoOf(field).key;
}
/// The field's label in the dialog ("MaxSpeed", ..., "Clear screen each frame").
constexpr std::string_view fieldLabel(Field field)
{
    return motion::infoOf(field).label;
}
/// The field's value as text: numberText() of the number, "on" or "off" for the check box.
std::string fieldText(const Figures& figures, Field field);
/// Whether the two figures differ in `field` (bit for bit, so 0 and -0 differ).
bool differs(const Figures& a, const Figures& b, Field field);

/// Top-level keys of a file that this version does not know (a newer version's, a tool's),
/// each with its value's JSON text, in the keys' order. Written back after the known keys,
/// so that opening and saving a file does not lose them.
using UnknownKeys = std::vector<std::pair<std::string, std::string>>;

/// A ship file's contents.
struct Ship {
    std::string name; ///< may be empty
    std::string note; ///< may be empty
    Figures figures;
    Requirements requirements{}; ///< the file's "requirements"; empty when it has none
    UnknownKeys unknown{};       ///< the file's other keys
};

/// One entry of a session's history.
struct SessionEntry {
    Figures figures;
    std::string name;
    std::string note;
    bool pinned = false;
    bool baseline = false; ///< at most one entry, and only a pinned one
};

/// A session file's contents. The plotted series are not kept: the model is deterministic,
/// so they are computed again from the figures.
struct Session {
    std::string name;                  ///< the ship's, as a ship file names it; may be empty
    Figures current;                   ///< the figures in the dialog's fields
    std::vector<SessionEntry> history; ///< newest first
    Requirements requirements{};       ///< the current figures' requirements
    UnknownKeys unknown{};             ///< the file's other top-level keys
};

/// What a file held: always figures for the dialog, and a history when it is a session.
struct Contents {
    /// For a session: its current figures, ship name and requirements; no note, and its
    /// unknown keys stay with the session.
    Ship ship;
    std::optional<Session> session; ///< set for a session file
};

/// Reads a ship or session file's text. On failure returns nothing and sets `error` to
/// what is wrong, in a few words that follow a file name ("is not JSON: ...").
std::optional<Contents> parse(std::string_view text, std::string& error);

/// Reads a ship or session file, named in UTF-8 (on Linux: the name's bytes, whatever they
/// are). On failure returns nothing and sets `error` to one line that names the file as
/// given and what is wrong. Reads at most MaxFileBytes + 1 bytes.
std::optional<Contents> readFile(const std::string& name, std::string& error);

/// The text of a ship file, or nothing with `error` set when a figure is not finite (JSON
/// has no number for an infinity or NaN, and the tools that read ship files take finite
/// figures only), the requirements are not what a file may hold (requirementsError; the
/// message starts "requirements: ") or the text would be longer than MaxFileBytes (readFile
/// would refuse it).
std::optional<std::string> writeShip(const Ship& ship, std::string& error);
/// The text of a session file, or nothing with `error` set when it would be longer than
/// MaxFileBytes. Every figure is kept, a try of 1e999 too: one that is not finite is
/// written as the text "inf", "-inf", "nan" or "-nan", which parse() reads back in a
/// session file (not in a ship file).
std::optional<std::string> writeSession(const Session& session, std::string& error);

/// The shortest decimal text that reads back to exactly `value`, both as JSON and in the
/// dialog's field grammar: "9870", "0.1", "5e-324", "-0", "1.7976931348623157e+308".
/// An infinity is "1e999" or "-1e999", which the field grammar reads back as one; NaN,
/// which no field text gives, is "nan".
std::string numberText(double value);

/// `text` as one word for a POSIX shell: as it is when it holds only characters no shell
/// treats specially, else in single quotes.
std::string shellQuote(std::string_view text);

/// The trevalo-trace command that traces these figures (TimeFactor, Refresh and the check
/// box only pace and draw a run, so they have no option there).
std::string traceCommand(const Figures& figures);

} // namespace ship
