#pragma once

#include "ship/requirements.h"

#include <functional>
#include <optional>
#include <vector>

namespace tuning {

/// The window's undo order of the ship's requirements beside its figures.
///
/// The window's Ctrl+Z steps back through the history's figures (History::undo). Edits of
/// the requirements join that order: Ctrl+Z takes back whichever came last, an edit of the
/// requirements or a move of the fields to new figures, and Ctrl+Shift+Z brings them back
/// in the order they were taken back. A new edit drops the requirements' redo, new figures
/// the figures' (as the history's cursor goes back to the top). The requirements are kept
/// whole at every step: a few bounds, so a step is a copy. Entries of the history older
/// than the first step known here (a loaded session's) are stepped through as figures.
/// Plain data; the user-interface thread owns it.
class RequirementsUndo {
public:
    /// Most edits kept to take back; the oldest goes first.
    static constexpr std::size_t MaxEdits = 200;
    /// Most steps of either kind kept in order.
    static constexpr std::size_t MaxSteps = 1000;

    /// Requirements from a file or a session: in force, with nothing to take back.
    void reset(const ship::Requirements& now);
    /// The requirements in force.
    const ship::Requirements& current() const { return states_[at_]; }

    /// The user edited the requirements to `now`; false (and nothing kept) when they are
    /// the ones in force.
    bool edit(const ship::Requirements& now);
    /// The fields moved to a new entry on top of the history.
    void figuresRecorded();

    /// A step of the history's figures, as History::undo or History::redo through the
    /// window: true when the cursor moved.
    using FigureStep = std::function<bool()>;
    /// Ctrl+Z: takes back the last edit of the requirements when it came after the last
    /// figures (true, `changed` set), else steps the figures back with `figures`. True when
    /// anything moved.
    bool undo(const FigureStep& figures, bool& changed);
    /// Ctrl+Shift+Z: brings back what the last undo took back, in the same way.
    bool redo(const FigureStep& figures, bool& changed);

private:
    enum class Step { Requirements, Figures };

    std::vector<ship::Requirements> states_{ship::Requirements{}}; ///< oldest first
    std::size_t at_ = 0;                                            ///< the one in force
    std::vector<Step> done_;   ///< steps that undo takes back, last on top
    std::vector<Step> undone_; ///< steps that redo brings back, last taken back on top
};

} // namespace tuning
