#pragma once

#include "tuning/comparison.h"

#include <QTableWidget>

#include <optional>
#include <span>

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

    /// Wide enough for the row labels whole.
    QSize minimumSizeHint() const override;

    /// The background of a better and of a worse change.
    static QColor betterColor();
    static QColor worseColor();
};
