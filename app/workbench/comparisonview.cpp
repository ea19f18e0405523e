#include "app/workbench/comparisonview.h"

#include "tuning/figurehelp.h"
#include "tuning/figuretext.h"

#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

/// A value in full, its shortest round-trip form: two entries that differ show different
/// texts, however close they are.
QString number(double v, bool percent)
{
    return QString::fromStdString(percent ? tuning::percentText(v) : tuning::shortestText(v));
}

/// A change, to four figures: enough to see which way and how far.
QString signedNumber(double v)
{
    return (v > 0 ? QStringLiteral("+") : QString()) + QString::number(v, 'g', 4);
}

} // namespace

ComparisonView::ComparisonView(QWidget* parent)
    : QTableWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setWordWrap(true);
    setToolTip(QString::fromUtf8(tuning::directionRule().data(),
                                 static_cast<qsizetype>(tuning::directionRule().size())));
    const auto rules = tuning::rowRules();
    setRowCount(static_cast<int>(rules.size()));
    QStringList labels;
    for (const tuning::RowRule& rule : rules)
        labels << QString::fromUtf8(rule.label.data(), static_cast<qsizetype>(rule.label.size()));
    setVerticalHeaderLabels(labels);
    // A label narrowed to leave the values whole is elided: its tooltip holds it whole.
    for (const tuning::RowRule& rule : rules) {
        QTableWidgetItem* label = verticalHeaderItem(static_cast<int>(rule.row));
        label->setToolTip(label->text() + "\n" + QString::fromStdString(tuning::rowHelp(rule.row)));
    }
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    verticalHeader()->setTextElideMode(Qt::ElideRight); // a header clips without a mark by default
}

QSize ComparisonView::minimumSizeHint() const
{
    // The first column (the current figures) whole beside the row labels, which may be
    // narrowed to their least (elided, whole in their tooltips): narrower than this the
    // panel folds away (its splitter collapses it) rather than cut a value, and the other
    // columns scroll beside them.
    const QSize base = QTableWidget::minimumSizeHint();
    const int least = leastLabelsWidth() + 2 * frameWidth() + verticalScrollBar()->sizeHint().width() +
                      firstColumnWidth();
    return {std::max(base.width(), least), base.height()};
}

int ComparisonView::firstColumnWidth() const
{
    // Measured from the contents: the header sizes its sections to them only on a later turn.
    const int measured =
        columnCount() > 0 ? std::max(sizeHintForColumn(0), horizontalHeader()->sectionSizeHint(0)) : 0;
    return std::max(measured, fontMetrics().horizontalAdvance(QStringLiteral("0.000000")));
}

int ComparisonView::leastLabelsWidth() const
{
    // Enough to tell the rows apart by their first words.
    return std::min(verticalHeader()->sizeHint().width(), fontMetrics().horizontalAdvance(QString(14, QChar('x'))));
}

void ComparisonView::fitLabels()
{
    // The row labels take what the first column leaves them, whole where there is room.
    const int room = width() - 2 * frameWidth() - verticalScrollBar()->sizeHint().width() - firstColumnWidth();
    const int labels = std::max(leastLabelsWidth(), room);
    if (verticalHeader()->maximumWidth() != labels) {
        verticalHeader()->setMaximumWidth(labels);
        updateGeometries();
    }
}

void ComparisonView::resizeEvent(QResizeEvent* event)
{
    // The event is the viewport's (a scroll area's resizes come through it): the labels are
    // fitted to the table's own width, which the viewport follows.
    fitLabels();
    QTableWidget::resizeEvent(event);
}

int ComparisonView::wholeWidth() const
{
    int width = verticalHeader()->sizeHint().width() + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < columnCount(); ++c)
        width += std::max(sizeHintForColumn(c), horizontalHeader()->sectionSizeHint(c));
    return width;
}

QColor ComparisonView::betterColor()
{
    return QColor(0xC8, 0xF0, 0xC8);
}

QColor ComparisonView::worseColor()
{
    return QColor(0xF8, 0xC8, 0xC8);
}

void ComparisonView::setSubjects(std::span<const tuning::Subject> subjects, std::optional<std::size_t> baseline)
{
    // Only what changed is set: every cell set makes the header measure its row and
    // column again to fit them to their contents, and most updates change one column.
    const tuning::Comparison table = tuning::compare(subjects, baseline);
    if (columnCount() != static_cast<int>(table.cells.size()))
        setColumnCount(static_cast<int>(table.cells.size()));
    for (std::size_t c = 0; c < table.titles.size(); ++c) {
        const QString title =
            QString::fromStdString(table.titles[c]) + (baseline == c ? QStringLiteral("\n(baseline)") : QString());
        QTableWidgetItem* header = horizontalHeaderItem(static_cast<int>(c));
        if (!header || header->text() != title)
            setHorizontalHeaderItem(static_cast<int>(c), new QTableWidgetItem(title));
    }
    const auto rules = tuning::rowRules();
    for (std::size_t c = 0; c < table.cells.size(); ++c) {
        for (std::size_t r = 0; r < table.cells[c].size(); ++r) {
            const tuning::Cell& cell = table.cells[c][r];
            const bool percent = rules[r].percent;
            QString text = cell.value ? number(*cell.value, percent) : QStringLiteral("-");
            QColor background;
            if (cell.change) {
                const tuning::Change& change = *cell.change;
                if (change.absolute) {
                    // A percentage's change in percentage points, as the value is shown.
                    text += "\n" + signedNumber(percent ? 100 * *change.absolute : *change.absolute);
                    if (change.percent)
                        text += " (" + signedNumber(*change.percent) + " %)";
                }
                if (change.verdict == tuning::Verdict::Better)
                    background = betterColor();
                else if (change.verdict == tuning::Verdict::Worse)
                    background = worseColor();
            }
            const QBrush brush = background.isValid() ? QBrush(background) : QBrush();
            const int row = static_cast<int>(r), column = static_cast<int>(c);
            if (const QTableWidgetItem* shown = item(row, column);
                shown && shown->text() == text && shown->background() == brush)
                continue;
            auto* cellItem = new QTableWidgetItem(text);
            cellItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (background.isValid())
                cellItem->setBackground(brush);
            setItem(row, column, cellItem);
        }
    }
    // The first column's width may have changed: the labels yield to it, the panel's least follows.
    fitLabels();
    updateGeometry();
}
