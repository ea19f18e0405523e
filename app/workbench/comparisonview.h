#pragma once

#include "tuning/comparison.h"
#include "tuning/shipverdict.h"

#include <QTableWidget>

#include <optional>
#include <span>
#include <string>
#include <vector>

/// The comparison table: a column for the current figures and one per pin, a row for
/// each figure typed and each settled figure; every column but the baseline's also shows
/// its change against the baseline, absolute and in percent, on green where it is better
/// and red where it is worse (the rule is in the tooltip). User-interface thread only.
class ComparisonView : public QTableWidget {
    Q_OBJECT

public:
    explicit ComparisonView(QWidget* parent = nullptr);

    /// Shows `subjects` compared with subjects[baseline] (none: values only).
    void setSubjects(std::span<const tuning::Subject> subjects, std::optional<std::size_t> baseline);

    /// A column's verdict against the ship's requirements: none while its summary (or,
    /// with `judging`, the verdict itself) is on its way.
    struct ColumnVerdict {
        std::optional<tuning::ShipVerdict> verdict;
        bool judging = false;
    };
    /// Rows under the figures, one per requirement (`requirements`, their texts) and one
    /// for all of them, each cell "✓ pass" or "✗ fail" with the failing values and bounds
    /// in its tooltip; no rows without requirements. `columns` in the order of the subjects.
    void setVerdicts(const std::vector<std::string>& requirements, const std::vector<ColumnVerdict>& columns);

    /// Wide enough for the first column whole beside the row labels at their least.
    QSize minimumSizeHint() const override;
    /// The width that shows every column whole beside the row labels, measured from the
    /// contents (the header sizes its sections to them only on a later turn).
    int wholeWidth() const;

    /// The background of a better and of a worse change.
    static QColor betterColor();
    static QColor worseColor();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    /// The first column's width, measured from its contents.
    int firstColumnWidth() const;
    /// The least the row labels are narrowed to where the first column needs the room.
    int leastLabelsWidth() const;
    /// Bounds the row labels' width to what the table's width leaves beside the first column.
    void fitLabels();
};
