// The verdicts of the ship's requirements in the history list and the comparison table:
// a mark and a word in each ("✓ pass", "✗ fail"), never colour alone, and the failing
// values with their bounds in the tooltips.
#include "app/workbench/comparisonview.h"
#include "app/workbench/historyview.h"

#include <QHeaderView>

namespace {

QString word(bool holds)
{
    return QString::fromStdString(tuning::verdictWord(holds));
}

/// Each failing requirement on a line of its own.
QString failures(const tuning::ShipVerdict& v)
{
    QStringList lines;
    for (const tuning::RequirementRow& row : v.rows)
        if (!row.holds)
            lines << QStringLiteral("\u2717 ") + QString::fromStdString(row.failure);
    return lines.join('\n');
}

const QString Judging = QStringLiteral("checking...");

} // namespace

void HistoryView::setVerdicts(std::map<std::uint64_t, std::optional<tuning::ShipVerdict>> verdicts, bool any)
{
    verdicts_ = std::move(verdicts);
    judged_ = any;
}

// Returns nothing until setVerdicts has been given any=true, and nothing for an entry missing from
// the map; otherwise it adds the verdict's word after a comma, or "checking..." when the verdict
// is still empty.
QString HistoryView::verdictText(std::uint64_t id) const
{
    if (!judged_)
        return {};
    const auto v = verdicts_.find(id);
    if (v == verdicts_.end())
        return {}; // no summary yet: the glance says "analysing..."
    return QStringLiteral(", ") + (v->second ? word(v->second->holds) : Judging);
}

// The note stays as it is unless the entry has a verdict that fails. Then the failing rows follow
// the note after a blank line, or stand alone when the note is empty.
QString HistoryView::tip(const tuning::Entry& entry) const
{
    QString tip = QString::fromStdString(entry.note);
    if (!judged_)
        return tip;
    const auto v = verdicts_.find(entry.id);
    if (v == verdicts_.end() || !v->second || v->second->holds)
        return tip;
    return tip.isEmpty() ? failures(*v->second) : tip + "\n\n" + failures(*v->second);
}

// Requirement rows go below the rowRules rows: one per requirement, then "All requirements" last.
// For example, with 3 rule rows and 2 requirements, rows 3 and 4 hold the requirements, row 5
// holds "All requirements", and the table has 6 rows. With no requirements, no rows are added.
void ComparisonView::setVerdicts(const std::vector<std::string>& requirements,
                                 const std::vector<ColumnVerdict>& columns)
{
    const int first = static_cast<int>(tuning::rowRules().size());
    const int rows = requirements.empty() ? 0 : static_cast<int>(requirements.size()) + 1;
    // The row count is set only when it differs, so cells already shown stay in place.
    if (rowCount() != first + rows)
        setRowCount(first + rows);
    for (int r = 0; r < rows; ++r) {
        const bool all = r + 1 == rows;
        const QString label = all ? QStringLiteral("All requirements") : QString::fromStdString(requirements[static_cast<std::size_t>(r)]);
        QTableWidgetItem* header = verticalHeaderItem(first + r);
        if (!header || header->text() != label) {
            auto* item = new QTableWidgetItem(label);
            item->setToolTip(label + "\n" +
                             (all ? QStringLiteral("Whether the ship meets every requirement, with Delta and every "
                                                   "Delta factor asked for")
                                  : QStringLiteral("A requirement of the ship: whether it holds with Delta and every "
                                                   "Delta factor asked for")));
            setVerticalHeaderItem(first + r, item);
        }
        for (int c = 0; c < columnCount(); ++c) {
            // A column past the end of `columns` gets a default ColumnVerdict and shows "-" with
            // no tooltip.
            const ColumnVerdict column =
                static_cast<std::size_t>(c) < columns.size() ? columns[static_cast<std::size_t>(c)] : ColumnVerdict{};
            const auto& v = column.verdict;
            QString text = QStringLiteral("-"), tip;
            QColor background;
            if (v) {
                // Row r reads the verdict's r-th row, and the last row reads the overall result.
                const bool holds = all ? v->holds : v->rows[static_cast<std::size_t>(r)].holds;
                text = word(holds);
                tip = all ? failures(*v) : QString::fromStdString(v->rows[static_cast<std::size_t>(r)].failure);
                // Only a single requirement's tooltip gets the mark here: failures() already marks
                // each line of the "All requirements" row's tooltip.
                if (!holds && !all)
                    tip = QStringLiteral("\u2717 ") + tip;
                background = holds ? betterColor() : worseColor();
            } else if (column.judging) {
                text = Judging;
            }
            const QBrush brush = background.isValid() ? QBrush(background) : QBrush();
            // A cell whose text, tooltip and background all match what it shows is left alone
            // rather than replaced with a new item.
            if (const QTableWidgetItem* shown = item(first + r, c);
                shown && shown->text() == text && shown->toolTip() == tip && shown->background() == brush)
                continue;
            auto* cell = new QTableWidgetItem(text);
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            cell->setToolTip(tip);
            if (background.isValid())
                cell->setBackground(brush);
            setItem(first + r, c, cell);
        }
    }
}
