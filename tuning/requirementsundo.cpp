#include "tuning/requirementsundo.h"

#include <algorithm>

namespace tuning {

namespace {

template <typename T>
void eraseAll(std::vector<T>& v, T value)
{
    v.erase(std::remove(v.begin(), v.end(), value), v.end());
}

} // namespace

void RequirementsUndo::reset(const ship::Requirements& now)
{
    states_.assign(1, now);
    at_ = 0;
    eraseAll(done_, Step::Requirements);
    eraseAll(undone_, Step::Requirements);
}

bool RequirementsUndo::edit(const ship::Requirements& now)
{
    if (now == current())
        return false;
    states_.resize(at_ + 1);
    states_.push_back(now);
    ++at_;
    eraseAll(undone_, Step::Requirements);
    done_.push_back(Step::Requirements);
    if (states_.size() > MaxEdits + 1) {
        states_.erase(states_.begin());
        --at_;
        // The oldest edit can no longer be taken back: its step goes too.
        if (const auto oldest = std::find(done_.begin(), done_.end(), Step::Requirements); oldest != done_.end())
            done_.erase(oldest);
    }
    return true;
}

void RequirementsUndo::figuresRecorded()
{
    eraseAll(undone_, Step::Figures);
    done_.push_back(Step::Figures);
    // The history keeps at most ship::MaxHistoryEntries entries, so older marks of figures
    // order nothing the history can step back to.
    if (done_.size() > MaxSteps)
        done_.erase(done_.begin());
}

bool RequirementsUndo::undo(const FigureStep& figures, bool& changed)
{
    changed = false;
    if (!done_.empty() && done_.back() == Step::Requirements && at_ == 0)
        done_.pop_back(); // its state went with the oldest edits
    if (!done_.empty() && done_.back() == Step::Requirements) {
        done_.pop_back();
        --at_;
        undone_.push_back(Step::Requirements);
        changed = true;
        return true;
    }
    if (!figures())
        return false;
    // Entries older than the first mark (a loaded session's) step back without one.
    if (!done_.empty() && done_.back() == Step::Figures)
        done_.pop_back();
    undone_.push_back(Step::Figures);
    return true;
}

bool RequirementsUndo::redo(const FigureStep& figures, bool& changed)
{
    changed = false;
    if (!undone_.empty() && undone_.back() == Step::Requirements && at_ + 1 == states_.size())
        undone_.pop_back();
    if (!undone_.empty() && undone_.back() == Step::Requirements) {
        undone_.pop_back();
        ++at_;
        done_.push_back(Step::Requirements);
        changed = true;
        return true;
    }
    if (!figures())
        return false;
    if (!undone_.empty())
        undone_.pop_back();
    done_.push_back(Step::Figures);
    return true;
}

} // namespace tuning
