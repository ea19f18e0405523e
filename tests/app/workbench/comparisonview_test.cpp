#include "app/analysis/figuresview.h"
#include "app/workbench/comparisonview.h"
#include "app/workbench/historyview.h"
#include "tuning/comparison.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

/// A settled ship's summary made by hand: 5 laps, captured at 10 s, offset 0.1.
analysis::Summary settledSummary()
{
    analysis::Summary s;
    s.settled = true;
    s.laps = 5;
    s.captureTime = 10;
    s.offset = 0.1;
    s.settledLap = analysis::Lap{.period = 12, .rMin = 100, .rMean = 110, .rMax = 120};
    return s;
}

} // namespace

TEST(ComparisonTable, ColoursEachChangeByTheDirectionThatIsBetter)
{
    // A hand-made pair: the pin captures sooner (better), sits further off its circle
    // (worse) and has a longer period (plain).
    const analysis::Summary base = settledSummary();
    analysis::Summary other = base;
    other.captureTime = 8;
    other.offset = -0.2;
    other.settledLap->period = 15;
    const std::vector<tuning::Subject> subjects = {{"base", {}, base}, {"other", {}, other}};
    ComparisonView table;
    table.setSubjects(subjects, 0);
    ASSERT_EQ(table.columnCount(), 2);
    const auto row = [&table](std::string_view label) {
        for (int r = 0; r < table.rowCount(); ++r)
            if (table.verticalHeaderItem(r)->text().toStdString() == label)
                return r;
        return -1;
    };
    struct Case {
        std::string_view row;
        QString text;
        std::optional<QColor> background; ///< none: plain
    };
    const Case cases[] = {
        {"Capture time", "8\n-2 (-20 %)", ComparisonView::betterColor()},
        // In percent, as every view shows an offset; the change in percentage points.
        {"|Offset| from BaseOrbit (%)", "20\n+10 (+100 %)", ComparisonView::worseColor()},
        {"Period", "15\n+3 (+25 %)", std::nullopt},
        {"Laps until settled", "5\n0 (0 %)", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row));
        const int r = row(c.row);
        ASSERT_GE(r, 0);
        EXPECT_EQ(table.item(r, 1)->text(), c.text);
        if (c.background)
            EXPECT_EQ(table.item(r, 1)->background().color(), *c.background);
        else
            EXPECT_EQ(table.item(r, 1)->background().style(), Qt::NoBrush);
        EXPECT_EQ(table.item(r, 0)->background().style(), Qt::NoBrush); // the baseline itself
    }
    EXPECT_TRUE(table.toolTip().contains("Lower is better"));
}

TEST(ComparisonTable, EachValueInFullSoThatTwoEntriesNeverLookTheSame)
{
    // One column a value, typed as Mass: six figures would show 1.201179 as 1.20118 and the
    // last two columns alike.
    const struct {
        double mass;
        const char* text;
    } cases[] = {
        {1.201179, "1.201179"}, {0.1, "0.1"}, {1e-7, "1e-07"}, {123456789.123, "123456789.123"},
        {1.00000001, "1.00000001"}, {1.00000002, "1.00000002"},
    };
    std::vector<tuning::Subject> subjects;
    for (const auto& c : cases) {
        ship::Figures f;
        f.mass = c.mass;
        subjects.push_back({c.text, f, std::nullopt});
    }
    ComparisonView table;
    table.setSubjects(subjects, std::nullopt);
    const int mass = static_cast<int>(tuning::Row::Mass);
    ASSERT_EQ(table.columnCount(), static_cast<int>(std::size(cases)));
    for (int c = 0; c < table.columnCount(); ++c) {
        SCOPED_TRACE(cases[c].text);
        EXPECT_EQ(table.item(mass, c)->text(), QString::fromLatin1(cases[c].text));
    }
}

TEST(FigureTexts, AnEntrysOffsetReadsTheSameInEveryView)
{
    // The figures beside the plots, the history's glance and the comparison table show one
    // entry's offset in one unit, percent; never the bare fraction. The table in full, the
    // glances to six figures.
    const struct {
        double offset;
        const char* percent;
        const char* glance;
    } cases[] = {
        {0.012, "1.2", "1.2"},
        {-0.0034, "-0.34", "-0.34"},
        {0.1 + 0.2, "30.000000000000004", "30"},
        {1e-9, "1e-07", "1e-7"},
        {0.5, "50", "50"},
        {1.4189541973463398, "141.89541973463398", "141.895"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        analysis::Summary s = settledSummary();
        s.offset = c.offset;
        const QString percent = QString::fromLatin1(c.percent);
        const QString glance = QString::fromLatin1(c.glance);

        FiguresView figures;
        figures.showSummary(s);
        EXPECT_EQ(figures.figureText("offset"), glance + " %");

        tuning::Entry entry;
        entry.summary = s;
        EXPECT_TRUE(HistoryView::glance(entry).contains("offset " + glance + " %")) << HistoryView::glance(entry).toStdString();

        ComparisonView table;
        const std::vector<tuning::Subject> subjects = {{"entry", {}, s}};
        table.setSubjects(subjects, std::nullopt);
        const int row = static_cast<int>(tuning::Row::AbsOffset);
        EXPECT_TRUE(table.verticalHeaderItem(row)->text().endsWith("(%)"));
        // The table shows |offset|: the same digits without the sign.
        EXPECT_EQ(table.item(row, 0)->text(), percent.startsWith('-') ? percent.mid(1) : percent);
    }
}

TEST(ComparisonTable, UpdatedInPlaceItShowsWhatANewTableShows)
{
    // The view sets only the cells that changed; after any run of updates it must show
    // what a table given the last subjects at once shows: texts, colours and titles.
    const analysis::Summary base = settledSummary();
    analysis::Summary faster = base;
    faster.captureTime = 8;
    ship::Figures light;
    light.mass = 0.5;
    using Subjects = std::vector<tuning::Subject>;
    struct Step {
        Subjects subjects;
        std::optional<std::size_t> baseline;
    };
    const Step steps[] = {
        {Subjects{{"Current", {}, std::nullopt}}, std::nullopt},
        {Subjects{{"Current", {}, base}, {"a", {}, base}, {"b", light, faster}}, 1},
        {Subjects{{"Current", light, faster}, {"a", {}, base}, {"b", light, faster}}, 2}, // colours move
        {Subjects{{"Current", {}, base}, {"b", light, faster}}, 1},                       // a pin gone
        {Subjects{{"Current", {}, base}, {"renamed", light, faster}, {"a", {}, base}}, 2},
        {Subjects{{"Current", {}, std::nullopt}}, std::nullopt},
    };
    ComparisonView updated;
    for (std::size_t k = 0; k < std::size(steps); ++k) {
        SCOPED_TRACE(k);
        updated.setSubjects(steps[k].subjects, steps[k].baseline);
        ComparisonView fresh;
        fresh.setSubjects(steps[k].subjects, steps[k].baseline);
        ASSERT_EQ(updated.columnCount(), fresh.columnCount());
        ASSERT_EQ(updated.rowCount(), fresh.rowCount());
        for (int c = 0; c < fresh.columnCount(); ++c) {
            EXPECT_EQ(updated.horizontalHeaderItem(c)->text(), fresh.horizontalHeaderItem(c)->text());
            for (int r = 0; r < fresh.rowCount(); ++r) {
                SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
                EXPECT_EQ(updated.item(r, c)->text(), fresh.item(r, c)->text());
                EXPECT_EQ(updated.item(r, c)->background(), fresh.item(r, c)->background());
                EXPECT_EQ(updated.item(r, c)->textAlignment(), fresh.item(r, c)->textAlignment());
            }
        }
    }
}

TEST(HistoryList, LongNamesAndNotesAreShownCutAndMeasuredOnce)
{
    // Eight entries named and noted with 50,000 characters each: the list shows and measures
    // a bounded part of each, so a refresh costs the same as with short names.
    tuning::History history;
    ship::Figures figures;
    for (int i = 0; i < 8; ++i) {
        figures.agility = 1 + i;
        const std::size_t index = history.record(figures, tuning::Time{} + std::chrono::hours(i), false);
        history.setName(index, std::string(50000, static_cast<char>('a' + i)));
        history.setNote(index, std::string(50000, 'n'));
    }
    HistoryView view;
    view.showHistory(history, {}, std::nullopt);
    ASSERT_EQ(view.count(), 8);
    for (int row = 0; row < view.count(); ++row) {
        const QListWidgetItem* item = view.item(row);
        EXPECT_LT(item->text().size(), 400);
        EXPECT_TRUE(item->text().contains(QStringLiteral("\u2026"))); // said to be cut
        EXPECT_LT(item->toolTip().size(), 2100);
        EXPECT_LT(item->sizeHint().width(), 4000);
    }
    // The same history again leaves each line's measure as it was.
    const QSize before = view.item(3)->sizeHint();
    view.showHistory(history, {}, std::nullopt);
    EXPECT_EQ(view.item(3)->sizeHint(), before);
}
