#include "tuning/requirementsundo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tuning::RequirementsUndo;

ship::Requirements captureWithin(double seconds)
{
    ship::Requirements r;
    r.bounds.push_back({ship::Column::CaptureTime, {std::nullopt, seconds}});
    return r;
}

/// A history of figures reduced to its cursor: entries 0 .. top, the cursor on one.
struct Figures {
    int top = 0;
    int cursor = 0;
    void record() { cursor = ++top; }
    bool undo() { return cursor > 0 ? (--cursor, true) : false; }
    bool redo() { return cursor < top ? (++cursor, true) : false; }
};

/// What the window shows after a step: the figures' entry and the capture bound in force.
std::string state(const RequirementsUndo& u, const Figures& f)
{
    const auto& b = u.current().bounds;
    // Appended piece by piece: "F" + a temporary trips g++ 12's -Wrestrict (a false alarm).
    std::string text = "F";
    text += std::to_string(f.cursor);
    text += b.empty() ? " -" : " R";
    if (!b.empty())
        text += std::to_string(int(*b[0].bound.max));
    return text;
}

} // namespace

// Ctrl+Z takes back figures and edits in the reverse of the order they were made, and
// Ctrl+Shift+Z brings them back in order; each row is a sequence of actions and the state
// after each ('f' new figures, 'r' an edit to the next bound, 'z' undo, 'y' redo).
TEST(RequirementsUndo, StepsBackThroughEditsAndFiguresInTheOrderTheyCame)
{
    struct Case {
        const char* actions;
        std::vector<std::string> states;
    };
    const Case cases[] = {
        {"rrzzz", {"F0 R1", "F0 R2", "F0 R1", "F0 -", "F0 -"}},
        {"frfzzz", {"F1 -", "F1 R1", "F2 R1", "F1 R1", "F1 -", "F0 -"}},
        {"frfzzzyyy", {"F1 -", "F1 R1", "F2 R1", "F1 R1", "F1 -", "F0 -", "F1 -", "F1 R1", "F2 R1"}},
        // A new edit drops the edits' redo but not the figures'.
        {"frzzr", {"F1 -", "F1 R1", "F1 -", "F0 -", "F0 R2"}},
        {"frzzry", {"F1 -", "F1 R1", "F1 -", "F0 -", "F0 R2", "F1 R2"}},
        // New figures drop the figures' redo (the history's cursor is on top again).
        {"ffzzfy", {"F1 -", "F2 -", "F1 -", "F0 -", "F3 -", "F3 -"}},
        // Figures older than any mark (a loaded session's) still step back.
        {"rzzz", {"F0 R1", "F0 -", "F0 -", "F0 -"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actions);
        RequirementsUndo u;
        Figures f;
        int nextBound = 1;
        std::vector<std::string> states;
        for (const char* a = c.actions; *a; ++a) {
            bool changed = false;
            switch (*a) {
            case 'f':
                f.record();
                u.figuresRecorded();
                break;
            case 'r':
                EXPECT_TRUE(u.edit(captureWithin(nextBound++)));
                break;
            case 'z':
                u.undo([&] { return f.undo(); }, changed);
                break;
            case 'y':
                u.redo([&] { return f.redo(); }, changed);
                break;
            }
            states.push_back(state(u, f));
        }
        EXPECT_EQ(states, c.states);
    }
}

TEST(RequirementsUndo, AFileOpenedIsInForceWithNothingToTakeBack)
{
    RequirementsUndo u;
    u.edit(captureWithin(5));
    u.reset(captureWithin(20));
    EXPECT_EQ(u.current(), captureWithin(20));
    bool changed = true;
    int figureSteps = 0;
    EXPECT_FALSE(u.undo([&] { return ++figureSteps, false; }, changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(figureSteps, 1);
    EXPECT_EQ(u.current(), captureWithin(20));
    EXPECT_FALSE(u.edit(captureWithin(20))); // no change, no step
}

TEST(RequirementsUndo, KeepsTheNewestEditsWhenTheyPassTheLimit)
{
    RequirementsUndo u;
    const int edits = static_cast<int>(RequirementsUndo::MaxEdits) + 10;
    for (int k = 1; k <= edits; ++k)
        u.edit(captureWithin(k));
    bool changed = false;
    int undone = 0;
    while (u.undo([] { return false; }, changed) && changed)
        ++undone;
    EXPECT_EQ(undone, static_cast<int>(RequirementsUndo::MaxEdits));
    EXPECT_EQ(u.current(), captureWithin(10));
}
