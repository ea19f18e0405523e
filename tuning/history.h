#pragma once

#include "analysis/orbit.h"
#include "ship/shipfile.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tuning {

/// The clock the history is told the time by (the window passes a steady clock's reading,
/// tests their own).
using Time = std::chrono::steady_clock::time_point;

/// Edits of one field in a row within this long amend the newest entry.
constexpr std::chrono::milliseconds AmendWindow{2000};

/// One try: the figures analysed, what changed to get there, and what the user said of it.
struct Entry {
    std::uint64_t id = 0;                   ///< unique within the history, never reused
    ship::Figures figures;
    std::optional<ship::Figures> from;      ///< the figures it was changed from; none for the
                                            ///< first and for loaded entries (never amended)
    std::uint64_t fromId = 0;               ///< id of the entry it was changed from; 0 with no `from`
    std::string label;                      ///< what changed: "Agility 2.029725 -> 0.5"
    std::string name;
    std::string note;
    bool pinned = false;
    std::optional<analysis::Summary> summary; ///< once its analysis has finished
    Time time{};                            ///< when it was made or last amended
};

/// The tuning history: every try, newest first, with an undo/redo cursor and pins.
///
/// A change of the figures becomes an entry on top, labelled by what changed against the
/// figures it was made from. Changes of the same one field in a row within AmendWindow of
/// each other amend the newest entry instead, so typing "0.75" makes one entry; an amend
/// back to the figures the entry was changed from takes the entry away again (typing a
/// value and back leaves no "no change" entry) unless it was named or noted. At most
/// ship::MaxHistoryEntries entries; the oldest entry not pinned goes first. Up to
/// ship::MaxPins entries are pinned; the first pinned is the baseline until another pinned
/// entry is made the baseline, and when the baseline is unpinned the earliest pinned left
/// takes its place. Plain data, no threads: the user-interface thread owns it.
class History {
public:
    /// Figures now in the fields, at `now`. Adds or amends an entry, or does nothing when
    /// they are the figures of the entry under the cursor (as after undo). A new or amended
    /// entry moves the cursor to the top; an entry amended back to where it started goes, and
    /// the cursor returns to the entry it was changed from. `mayAmend` false always adds (a run's figures).
    /// Returns the index of the entry that holds the figures.
    std::size_t record(const ship::Figures& figures, Time now, bool mayAmend = true);

    /// Entries, newest first.
    const std::vector<Entry>& entries() const { return entries_; }
    /// Index of the entry with this id, or none when it has gone.
    std::optional<std::size_t> indexOf(std::uint64_t id) const;

    /// The entry whose figures the fields hold (0: the newest); none while empty.
    std::optional<std::size_t> cursor() const;
    /// Moves the cursor to the older entry and returns its figures; none at the oldest.
    std::optional<ship::Figures> undo();
    /// Moves the cursor to the newer entry and returns its figures; none at the newest.
    std::optional<ship::Figures> redo();
    /// Moves the cursor to `index` (Enter on an entry) and returns its figures.
    std::optional<ship::Figures> restore(std::size_t index);

    void setName(std::size_t index, std::string name);
    void setNote(std::size_t index, std::string note);
    void setSummary(std::size_t index, const analysis::Summary& summary);

    /// Pins the entry; false when it is pinned already or MaxPins are.
    bool pin(std::size_t index);
    /// Unpins the entry; the baseline passes on if it was the baseline.
    void unpin(std::size_t index);
    /// Makes a pinned entry the baseline; false when it is not pinned.
    bool makeBaseline(std::size_t index);
    /// Indices of the pinned entries in the order they were pinned.
    std::vector<std::size_t> pins() const;
    /// Index of the baseline, none without pins.
    std::optional<std::size_t> baseline() const;

    /// The history as a session file keeps it, with `current` as the fields' figures.
    ship::Session toSession(const ship::Figures& current) const;
    /// Replaces the history with a session's (pins in list order, oldest first); the
    /// cursor goes to the entry with the session's current figures, if any, else the top.
    /// Loaded entries are never amended.
    void load(const ship::Session& session);

private:
    /// When the newest entry, amended to `figures`, would be back at the figures it was
    /// changed from: takes it away and returns the cursor, now on the entry it came from.
    std::optional<std::size_t> returnedTo(const ship::Figures& figures);
    void dropOldest();

    std::vector<Entry> entries_;
    std::vector<std::uint64_t> pinOrder_; ///< ids of the pinned entries, first pinned first
    std::optional<std::uint64_t> baseline_;
    std::size_t cursor_ = 0;
    std::uint64_t nextId_ = 1;
};

/// What changed from `from` to `to`: "Agility 2.029725 -> 0.5", fields joined by ", ";
/// "no change" when nothing did.
std::string changeLabel(const ship::Figures& from, const ship::Figures& to);

} // namespace tuning
