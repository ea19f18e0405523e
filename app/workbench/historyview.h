#pragma once

#include "tuning/history.h"
#include "tuning/shipverdict.h"

#include <QListWidget>

#include <cstdint>
#include <map>
#include <optional>

/// The tuning history as a list, newest first: each entry labelled by what changed, with
/// its name, its settled figures at a glance (offset, capture time), its note as a
/// tooltip, and, when pinned, a swatch of its pin's colour. Enter asks to restore the
/// entry, F2 to name it and write a note. User-interface thread only.
class HistoryView : public QListWidget {
    Q_OBJECT

public:
    explicit HistoryView(QWidget* parent = nullptr);

    /// Shows `history`, with the pins' slots (entry id to slot) and the entry `selected`
    /// (by id) selected; selecting that way emits nothing.
    void showHistory(const tuning::History& history, const std::map<std::uint64_t, int>& pinSlots,
                     std::optional<std::uint64_t> selected);

    /// The text of an entry's settled figures at a glance.
    static QString glance(const tuning::Entry& entry);

    /// The entries' verdicts against the ship's requirements, by entry id (none while one is
    /// worked out), shown from the next showHistory(); `any` false when there are no
    /// requirements to judge by.
    void setVerdicts(std::map<std::uint64_t, std::optional<tuning::ShipVerdict>> verdicts, bool any);

signals:
    /// The user selected the entry at `index`.
    void entrySelected(std::size_t index);
    /// Enter on the entry at `index`.
    void restoreRequested(std::size_t index);
    /// F2 on the entry at `index`.
    void editRequested(std::size_t index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// ", ✓ pass" after the glance, or nothing without requirements.
    QString verdictText(std::uint64_t id) const;
    /// The note, and each failing requirement with its value.
    QString tip(const tuning::Entry& entry) const;

    bool filling_ = false;
    std::map<std::uint64_t, std::optional<tuning::ShipVerdict>> verdicts_;
    bool judged_ = false;
};

/// Asks for an entry's name and note in a small dialog over `parent`; true when accepted.
bool askNameAndNote(QWidget* parent, const QString& label, std::string& name, std::string& note);
