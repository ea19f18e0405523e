#pragma once

#include "app/workbench/comparisonview.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QString>
#include <QTableWidgetItem>

#include <gtest/gtest.h>

namespace testsupport {

/// Whether every line of `text` fits `room` pixels in `font`, with `margin` on each side.
inline bool fitsLines(const QString& text, const QFont& font, int room, int margin)
{
    for (const QString& line : text.split('\n'))
        if (QFontMetrics(font).horizontalAdvance(line) + 2 * margin > room)
            return false;
    return true;
}

/// Expects the comparison table's first column (the current figures) whole, title and
/// values, and wholly in the table's sight; its row labels within the table, each whole
/// where it fits, else elided with the whole label in its tooltip's first line, and narrowed
/// only as far as the first column needs (never below ten characters' width).
inline void expectCurrentColumnWhole(const ComparisonView& table)
{
    ASSERT_GT(table.columnCount(), 0);
    const QHeaderView* columns = table.horizontalHeader();
    const int first = columns->sectionSize(0);
    EXPECT_TRUE(fitsLines(table.horizontalHeaderItem(0)->text(), columns->font(), first, 3))
        << table.horizontalHeaderItem(0)->text().toStdString();
    for (int r = 0; r < table.rowCount(); ++r) {
        if (const QTableWidgetItem* cell = table.item(r, 0)) {
            EXPECT_TRUE(fitsLines(cell->text(), table.font(), first, 3)) << cell->text().toStdString() << " in " << first;
        }
    }
    EXPECT_GE(columns->sectionViewportPosition(0), 0);
    EXPECT_LE(columns->sectionViewportPosition(0) + first, table.viewport()->width());

    const QHeaderView* rows = table.verticalHeader();
    EXPECT_LE(rows->geometry().right(), table.width());
    EXPECT_NE(rows->textElideMode(), Qt::ElideNone); // a narrowed label shows it was cut
    bool narrowed = false;
    for (int r = 0; r < table.rowCount(); ++r) {
        const QTableWidgetItem* label = table.verticalHeaderItem(r);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->toolTip().section('\n', 0, 0), label->text());
        narrowed = narrowed || !fitsLines(label->text(), rows->font(), rows->width(), 3);
    }
    if (narrowed) {
        EXPECT_GE(rows->width(), QFontMetrics(rows->font()).horizontalAdvance(QString(10, QChar('x'))));
        // The labels gave up only what the first column needs (a scroll bar's room aside).
        EXPECT_LE(table.viewport()->width(), first + table.verticalScrollBar()->sizeHint().width());
    }
}

} // namespace testsupport
