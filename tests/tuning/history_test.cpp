/*
 * History keeps snapshots of the ship's figures as entries, newest at index 0, each labelled with
 * the fields that differ from the figures it started from, and the oldest labelled "First try".
 * Quick edits to one field within two seconds amend the newest entry instead of adding one, and
 * typing the value back to where it began removes the amended entry. A cursor marks the entry the
 * fields show; undo, redo and restore move it and return that entry's figures. At most 100 entries
 * and six pins are kept, one pin being the baseline, and toSession and load carry entries, pins
 * and cursor across.
 */
#include "tuning/history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace std::chrono_literals;
using tuning::History;
using tuning::Time;

const Time t0{};

ship::Figures withAgility(double a)
{
    ship::Figures f;
    f.agility = a;
    return f;
}

ship::Figures withMass(double m)
{
    ship::Figures f;
    f.mass = m;
    return f;
}

TEST(History, TypingOneFieldMakesOneEntry)
{
    History h;
    h.record(ship::Figures{}, t0);
    // "0.75" typed over the selected Agility: 0, 0. (the same number), 0.7, 0.75.
    const double typed[] = {0, 0, 0.7, 0.75};
    // The first change comes five seconds in because the first entry is never amended; the four
    // records then come 300 ms apart, each within the two-second window of the one before.
    auto t = t0 + 5s;
    for (const double v : typed) {
        h.record(withAgility(v), t);
        t += 300ms;
    }
    // The repeated 0 adds nothing, and 0.7 and 0.75 amend the entry that 0 started, so its label
    // runs from the old value straight to 0.75.
    ASSERT_EQ(h.entries().size(), 2u);
    EXPECT_EQ(h.entries()[0].label, "Agility 2.029725 -> 0.75");
    EXPECT_EQ(h.entries()[0].figures, withAgility(0.75));
    EXPECT_EQ(h.entries()[1].label, "First try");
    EXPECT_EQ(h.cursor(), 0u);
}

TEST(History, LabelsShowNumbersAsTyped)
{
    History h;
    h.record(ship::Figures{}, t0);
    h.record(withAgility(1e308), t0 + 5s);
    EXPECT_EQ(h.entries()[0].label, "Agility 2.029725 -> 1e308");
    h.record(withAgility(1e-7), t0 + 10s);
    EXPECT_EQ(h.entries()[0].label, "Agility 1e308 -> 1e-7");
}

TEST(History, AmendsOnlyTheSameOneFieldWithinTwoSeconds)
{
    ship::Figures both = withAgility(0.5);
    both.mass = 2;
    ship::Figures clear = withAgility(0.5);
    clear.clearEachFrame = true;
    // Exactly 2000 ms still amends but 2001 ms does not. Another field, two fields, a check box,
    // figures recorded with mayAmend false, a pinned newest entry and a clock that went back each
    // add a third entry, labelled against the Agility 0.5 entry.
    const struct {
        const char* what;
        ship::Figures next;
        std::chrono::milliseconds after;
        bool mayAmend;
        bool pinFirst;
        std::size_t entries;
        const char* label;
    } cases[] = {
        {"same field at once", withAgility(0.6), 0ms, true, false, 2, "Agility 2.029725 -> 0.6"},
        {"same field at 2 s", withAgility(0.6), 2000ms, true, false, 2, "Agility 2.029725 -> 0.6"},
        {"same field after 2 s", withAgility(0.6), 2001ms, true, false, 3, "Agility 0.5 -> 0.6"},
        {"another field", withMass(2), 100ms, true, false, 3, "Mass 1.201179 -> 2, Agility 0.5 -> 2.029725"},
        {"two fields", both, 100ms, true, false, 3, "Mass 1.201179 -> 2"},
        {"check box", clear, 100ms, true, false, 3, "Clear screen each frame off -> on"},
        {"a run's figures", withAgility(0.6), 100ms, false, false, 3, "Agility 0.5 -> 0.6"},
        {"newest pinned", withAgility(0.6), 100ms, true, true, 3, "Agility 0.5 -> 0.6"},
        {"clock went back", withAgility(0.6), -1ms, true, false, 3, "Agility 0.5 -> 0.6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        History h;
        h.record(ship::Figures{}, t0);
        const Time t = t0 + 10s;
        h.record(withAgility(0.5), t);
        if (c.pinFirst)
            h.pin(0);
        // The third argument says whether this record may amend; the "a run's figures" case passes
        // false.
        h.record(c.next, t + c.after, c.mayAmend);
        ASSERT_EQ(h.entries().size(), c.entries);
        EXPECT_EQ(h.entries()[0].label, c.label);
        EXPECT_EQ(h.entries()[0].figures, c.next);
    }
}

// Typing back to the figures an amended entry started from removes that entry rather than leave
// one that repeats its predecessor, and the cursor returns to the earlier entry. After two seconds
// the return is a change of its own, and a named entry stays, labelled "no change".
TEST(History, AValueTypedAndBackLeavesNoEntryThatRepeatsTheOneBefore)
{
    // Entries: the defaults, then Agility 0.5 (10 s later); then Agility is typed to 0.7 and
    // back to 0.5, `back` after the 0.7.
    const struct {
        const char* what;
        std::chrono::milliseconds back;
        bool undoFirst;   ///< the cursor was on the defaults when 0.7 was typed
        bool nameMeanwhile;
        std::vector<double> agilities; ///< of the entries after, newest first
        std::size_t cursor;
    } cases[] = {
        {"back at once", 300ms, false, false, {0.5, 2.029725}, 0},
        {"back at 2 s", 2000ms, false, false, {0.5, 2.029725}, 0},
        {"back after 2 s: a change of its own", 2001ms, false, false, {0.5, 0.7, 0.5, 2.029725}, 0},
        {"named meanwhile: the name is kept", 300ms, false, true, {0.5, 0.5, 2.029725}, 0},
        {"after undo: back to the entry undone to", 300ms, true, false, {0.5, 2.029725}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        History h;
        h.record(ship::Figures{}, t0);
        h.record(withAgility(0.5), t0 + 10s);
        const double start = c.undoFirst ? 2.029725 : 0.5;
        if (c.undoFirst)
            h.undo();
        const Time t = t0 + 20s;
        h.record(withAgility(0.7), t);
        if (c.nameMeanwhile)
            h.setName(0, "quick");
        // record returns the cursor's index after recording, which the cases compare with
        // cursor().
        const std::size_t at = h.record(withAgility(start), t + c.back);

        ASSERT_EQ(h.entries().size(), c.agilities.size());
        for (std::size_t i = 0; i < c.agilities.size(); ++i)
            EXPECT_EQ(h.entries()[i].figures.agility, c.agilities[i]) << "entry " << i;
        EXPECT_EQ(at, c.cursor);
        EXPECT_EQ(h.cursor(), c.cursor);
        // In every case the cursor's entry holds the value typed back to.
        EXPECT_EQ(h.entries()[*h.cursor()].figures.agility, start);
        // Only a named entry stays to say "no change": its name is the user's.
        EXPECT_EQ(std::count_if(h.entries().begin(), h.entries().end(),
                                [](const tuning::Entry& e) { return e.label == "no change"; }),
                  c.nameMeanwhile ? 1 : 0);
        // The next change is a try of its own, from the entry the cursor is on.
        h.record(withAgility(0.9), t + c.back + 10s);
        EXPECT_EQ(h.entries()[0].from, withAgility(start));
    }
}

// Even 1 ms later a second entry appears, because the first entry is never amended.
TEST(History, TheFirstEntryIsNeverAmended)
{
    History h;
    h.record(ship::Figures{}, t0);
    h.record(withAgility(0.5), t0 + 1ms);
    EXPECT_EQ(h.entries().size(), 2u);
}

TEST(History, UndoAndRedoMoveTheCursorAndGiveTheFigures)
{
    History h;
    // On an empty history undo returns nothing and there is no cursor.
    EXPECT_FALSE(h.undo());
    EXPECT_FALSE(h.cursor());
    h.record(ship::Figures{}, t0);
    h.record(withAgility(0.5), t0 + 10s);
    h.record(withMass(2), t0 + 20s);

    EXPECT_EQ(h.undo(), withAgility(0.5));
    EXPECT_EQ(h.cursor(), 1u);
    // The fields now hold the undone figures: recording them adds nothing.
    h.record(withAgility(0.5), t0 + 20s + 10ms);
    EXPECT_EQ(h.entries().size(), 3u);
    EXPECT_EQ(h.undo(), ship::Figures{});
    // Undo past the oldest entry fails and leaves the cursor at 2.
    EXPECT_FALSE(h.undo());
    EXPECT_EQ(h.cursor(), 2u);
    EXPECT_EQ(h.redo(), withAgility(0.5));
    EXPECT_EQ(h.redo(), withMass(2));
    EXPECT_FALSE(h.redo());
    // restore moves the cursor to an index and returns that entry's figures; index 3 is past the
    // end, so it fails.
    EXPECT_EQ(h.restore(2), ship::Figures{});
    EXPECT_FALSE(h.restore(3));

    // A change made from an older entry is a new entry on top, labelled against that entry,
    // and is not an amendment of the newest even within the time.
    h.record(withAgility(1), t0 + 20s + 20ms);
    ASSERT_EQ(h.entries().size(), 4u);
    EXPECT_EQ(h.entries()[0].label, "Agility 2.029725 -> 1");
    EXPECT_EQ(h.cursor(), 0u);
    // Undo then steps by index, to the previous newest entry, not back to the entry the change
    // came from.
    EXPECT_EQ(h.undo(), withMass(2));
}

TEST(History, KeepsAHundredEntriesDroppingTheOldestNotPinned)
{
    History h;
    h.record(withAgility(0), t0);
    h.pin(0);
    h.record(withAgility(1), t0 + 10s);
    h.record(withAgility(2), t0 + 20s);
    h.pin(0);
    h.setName(0, "two");
    for (int i = 3; i < 150; ++i)
        h.record(withAgility(i), t0 + i * 10s);
    // Trace: 150 entries come ten seconds apart; the two pinned ones (Agility 0 and 2) survive,
    // and the 98 newest unpinned, Agility 149 down to 52, fill the rest.
    ASSERT_EQ(h.entries().size(), 100u);
    EXPECT_EQ(h.entries()[0].figures, withAgility(149));
    // Both pinned entries are still there, oldest last; agility 1 and 3 .. 51 have gone.
    EXPECT_EQ(h.entries()[99].figures, withAgility(0));
    EXPECT_EQ(h.entries()[98].figures, withAgility(2));
    EXPECT_EQ(h.entries()[98].name, "two");
    EXPECT_EQ(h.entries()[97].figures, withAgility(52));
    // pins() lists indices in the order they were pinned, and the baseline is the first one
    // pinned.
    EXPECT_EQ(h.pins(), (std::vector<std::size_t>{99, 98}));
    EXPECT_EQ(h.baseline(), 99u);
    // indexOf maps an entry's id to its current index, which shifts as entries come and go.
    EXPECT_EQ(h.indexOf(h.entries()[50].id), 50u);
}

TEST(History, PinsAndTheBaseline)
{
    // Up to six pins are allowed; the first one pinned is the baseline unless makeBaseline, which
    // accepts only a pinned index, chooses another.
    History h;
    for (int i = 0; i < 8; ++i)
        h.record(withAgility(i), t0 + i * 10s);
    EXPECT_FALSE(h.baseline());
    EXPECT_FALSE(h.makeBaseline(3)); // not pinned

    EXPECT_TRUE(h.pin(5));
    EXPECT_FALSE(h.pin(5)); // already
    EXPECT_EQ(h.baseline(), 5u);
    for (std::size_t i : {0u, 1u, 2u, 3u, 4u})
        EXPECT_TRUE(h.pin(i));
    EXPECT_FALSE(h.pin(6)); // a seventh
    EXPECT_EQ(h.pins(), (std::vector<std::size_t>{5, 0, 1, 2, 3, 4}));
    EXPECT_EQ(h.baseline(), 5u);

    EXPECT_TRUE(h.makeBaseline(2));
    EXPECT_EQ(h.baseline(), 2u);
    h.unpin(3); // not the baseline: it stays
    EXPECT_EQ(h.baseline(), 2u);
    h.unpin(2); // the baseline passes to the earliest pinned left
    EXPECT_EQ(h.baseline(), 5u);
    EXPECT_EQ(h.pins(), (std::vector<std::size_t>{5, 0, 1, 4}));
    EXPECT_TRUE(h.pin(6));

    // Indices follow the entries as new ones come on top.
    h.record(withMass(3), t0 + 100s);
    EXPECT_EQ(h.baseline(), 6u);
    // Every stored index moved up by one: {5, 0, 1, 4, 6} became {6, 1, 2, 5, 7}.
    EXPECT_EQ(h.pins(), (std::vector<std::size_t>{6, 1, 2, 5, 7}));

    for (std::size_t i : h.pins())
        h.unpin(i);
    // With no pins left there is no baseline.
    EXPECT_FALSE(h.baseline());
    EXPECT_TRUE(h.pins().empty());
}

TEST(History, GoesThroughASessionAndBack)
{
    History h;
    h.record(ship::Figures{}, t0);
    h.record(withAgility(0.5), t0 + 10s);
    h.record(withMass(2), t0 + 20s);
    ship::Figures newest = withMass(2);
    newest.agility = 0.25;
    h.record(newest, t0 + 30s);
    h.pin(3);
    h.pin(1);
    h.makeBaseline(1);
    h.setName(2, "fast");
    h.setNote(2, "wobbles");
    h.undo();

    const ship::Session session = h.toSession(withMass(2));
    ASSERT_EQ(session.history.size(), 4u);
    // The saved session marks the baseline on its entry rather than by index.
    EXPECT_TRUE(session.history[1].baseline);

    History back;
    back.load(session);
    ASSERT_EQ(back.entries().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(back.entries()[i].figures, h.entries()[i].figures);
        EXPECT_EQ(back.entries()[i].name, h.entries()[i].name);
        EXPECT_EQ(back.entries()[i].note, h.entries()[i].note);
        EXPECT_EQ(back.entries()[i].pinned, h.entries()[i].pinned);
    }
    // Labels after load match those built while recording, including "First try" on the oldest.
    EXPECT_EQ(back.entries()[0].label, "Agility 2.029725 -> 0.25");
    EXPECT_EQ(back.entries()[1].label, "Mass 1.201179 -> 2, Agility 0.5 -> 2.029725");
    EXPECT_EQ(back.entries()[3].label, "First try");
    EXPECT_EQ(back.baseline(), 1u);
    // Pins keep their order, and the cursor, left on entry 1 by the undo, is restored too.
    EXPECT_EQ(back.pins(), (std::vector<std::size_t>{3, 1}));
    EXPECT_EQ(back.cursor(), 1u);
    // Loaded entries are not amended by an edit that follows at once.
    back.restore(0);
    newest.agility = 0.3;
    back.record(newest, Time{} + 1ms);
    // A change recorded 1 ms after the epoch still becomes a fifth entry, not an amendment of a
    // loaded one.
    EXPECT_EQ(back.entries().size(), 5u);
}

} // namespace
