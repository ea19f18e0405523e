#include "tuning/history.h"

#include "tuning/figuretext.h"

#include <algorithm>

namespace tuning {

namespace {

std::vector<ship::Field> changedFields(const ship::Figures& a, const ship::Figures& b)
{
    std::vector<ship::Field> changed;
    for (const motion::FieldInfo& f : motion::Fields)
        if (ship::differs(a, b, f.field))
            changed.push_back(f.field);
    return changed;
}

constexpr const char* FirstLabel = "First try";

} // namespace

std::string changeLabel(const ship::Figures& from, const ship::Figures& to)
{
    std::string label;
    for (const ship::Field f : changedFields(from, to)) {
        if (!label.empty())
            label += ", ";
        // Numbers as typed ("1e308", not "1e+308").
        const auto text = [f](const ship::Figures& figures) {
            return motion::infoOf(f).checkBox ? ship::fieldText(figures, f) : typedText(figures.*motion::memberOf(f));
        };
        label += std::string(ship::fieldLabel(f)) + " " + text(from) + " -> " + text(to);
    }
    return label.empty() ? "no change" : label;
}

std::size_t History::record(const ship::Figures& figures, Time now, bool mayAmend)
{
    if (!entries_.empty() && changedFields(entries_[cursor_].figures, figures).empty())
        return cursor_;

    if (mayAmend && cursor_ == 0 && !entries_.empty()) {
        Entry& newest = entries_.front();
        const auto step = changedFields(newest.figures, figures);
        if (newest.from && !newest.pinned && now >= newest.time && now - newest.time <= AmendWindow &&
            step.size() == 1 && changedFields(*newest.from, newest.figures) == step) {
            if (const auto back = returnedTo(figures))
                return *back;
            newest.figures = figures;
            newest.label = changeLabel(*newest.from, figures);
            newest.summary.reset();
            newest.time = now;
            return 0;
        }
    }

    Entry entry;
    entry.id = nextId_++;
    entry.figures = figures;
    if (!entries_.empty()) {
        entry.from = entries_[cursor_].figures;
        entry.fromId = entries_[cursor_].id;
        entry.label = changeLabel(*entry.from, figures);
    } else {
        entry.label = FirstLabel;
    }
    entry.time = now;
    entries_.insert(entries_.begin(), std::move(entry));
    cursor_ = 0;
    if (entries_.size() > ship::MaxHistoryEntries)
        dropOldest();
    return 0;
}

std::optional<std::size_t> History::returnedTo(const ship::Figures& figures)
{
    const Entry& newest = entries_.front();
    if (!changedFields(*newest.from, figures).empty() || !newest.name.empty() || !newest.note.empty())
        return std::nullopt;
    // Typed back to where it started: the entry would say "no change" and repeat the one
    // it came from, so the cursor goes back there instead.
    const std::optional<std::size_t> from = indexOf(newest.fromId);
    if (!from)
        return std::nullopt; // dropped meanwhile: the entry is all that holds those figures
    entries_.erase(entries_.begin());
    cursor_ = *from - 1;
    return cursor_;
}

void History::dropOldest()
{
    for (std::size_t i = entries_.size(); i-- > 0;) {
        if (!entries_[i].pinned) {
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            if (cursor_ > i || cursor_ >= entries_.size())
                cursor_ = cursor_ ? cursor_ - 1 : 0;
            return;
        }
    }
}

std::optional<std::size_t> History::indexOf(std::uint64_t id) const
{
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].id == id)
            return i;
    return std::nullopt;
}

std::optional<std::size_t> History::cursor() const
{
    if (entries_.empty())
        return std::nullopt;
    return cursor_;
}

std::optional<ship::Figures> History::undo()
{
    if (cursor_ + 1 >= entries_.size())
        return std::nullopt;
    return entries_[++cursor_].figures;
}

std::optional<ship::Figures> History::redo()
{
    if (entries_.empty() || cursor_ == 0)
        return std::nullopt;
    return entries_[--cursor_].figures;
}

std::optional<ship::Figures> History::restore(std::size_t index)
{
    if (index >= entries_.size())
        return std::nullopt;
    cursor_ = index;
    return entries_[index].figures;
}

void History::setName(std::size_t index, std::string name)
{
    if (index < entries_.size())
        entries_[index].name = std::move(name);
}

void History::setNote(std::size_t index, std::string note)
{
    if (index < entries_.size())
        entries_[index].note = std::move(note);
}

void History::setSummary(std::size_t index, const analysis::Summary& summary)
{
    if (index < entries_.size())
        entries_[index].summary = summary;
}

bool History::pin(std::size_t index)
{
    if (index >= entries_.size() || entries_[index].pinned || pinOrder_.size() >= ship::MaxPins)
        return false;
    entries_[index].pinned = true;
    pinOrder_.push_back(entries_[index].id);
    if (!baseline_)
        baseline_ = entries_[index].id;
    return true;
}

void History::unpin(std::size_t index)
{
    if (index >= entries_.size() || !entries_[index].pinned)
        return;
    const std::uint64_t id = entries_[index].id;
    entries_[index].pinned = false;
    std::erase(pinOrder_, id);
    if (baseline_ == id) {
        baseline_.reset();
        if (!pinOrder_.empty())
            baseline_ = pinOrder_.front();
    }
}

bool History::makeBaseline(std::size_t index)
{
    if (index >= entries_.size() || !entries_[index].pinned)
        return false;
    baseline_ = entries_[index].id;
    return true;
}

std::vector<std::size_t> History::pins() const
{
    std::vector<std::size_t> out;
    for (const std::uint64_t id : pinOrder_)
        out.push_back(*indexOf(id));
    return out;
}

std::optional<std::size_t> History::baseline() const
{
    if (!baseline_)
        return std::nullopt;
    return indexOf(*baseline_);
}

ship::Session History::toSession(const ship::Figures& current) const
{
    ship::Session session;
    session.current = current;
    for (const Entry& e : entries_)
        session.history.push_back({e.figures, e.name, e.note, e.pinned, baseline_ == e.id});
    return session;
}

void History::load(const ship::Session& session)
{
    entries_.clear();
    pinOrder_.clear();
    baseline_.reset();
    cursor_ = 0;
    const auto& list = session.history;
    const std::size_t n = std::min(list.size(), ship::MaxHistoryEntries);
    for (std::size_t i = 0; i < n; ++i) {
        Entry e;
        e.id = nextId_++;
        e.figures = list[i].figures;
        // No `from`: a loaded entry is never amended.
        if (i + 1 < n) {
            e.label = changeLabel(list[i + 1].figures, e.figures);
        } else {
            e.label = FirstLabel;
        }
        e.name = list[i].name;
        e.note = list[i].note;
        entries_.push_back(std::move(e));
    }
    // Pins oldest first, so the order they were pinned in is most likely kept.
    for (std::size_t i = n; i-- > 0;)
        if (list[i].pinned)
            pin(i);
    for (std::size_t i = 0; i < n; ++i)
        if (list[i].baseline && entries_[i].pinned)
            baseline_ = entries_[i].id;
    for (std::size_t i = 0; i < n; ++i) {
        if (changedFields(entries_[i].figures, session.current).empty()) {
            cursor_ = i;
            break;
        }
    }
}

} // namespace tuning
