#pragma once

#include "ship/requirements.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

/// The ship's requirements in the workbench: a row per bounded column (the column from the
/// list of columns, min and max, either left empty for no bound), the settled and inside
/// flags, and the Delta factors with which all must hold too.
///
/// A bound is read as the dialog reads a field (2.5e3, .5), empty text as no bound. An edit
/// is told once it is complete: a column chosen, a row added or removed, a bound or the
/// factors left or confirmed with Enter. Requirements a file could not hold (min above
/// max, a column bounded twice, a factor not above 0) are told under the rows and not put
/// in force until mended. User-interface thread only.
class RequirementsPanel : public QWidget {
    Q_OBJECT

public:
    explicit RequirementsPanel(QWidget* parent = nullptr);

    /// Shows `requirements` (a file opened, an undo), and what is wrong with them as when
    /// typed; tells nothing.
    void setRequirements(const ship::Requirements& requirements);
    /// What the panel shows, and what is wrong with it (empty when nothing is).
    ship::Requirements shown(std::string& error) const;

    /// Adds a row for the first column not bounded yet.
    void addRow();
    /// Removes the row of the cell with focus, else the last.
    void removeRow();

    QTableWidget* table() const { return table_; }
    QComboBox* settledBox() const { return settled_; }
    QComboBox* insideBox() const { return inside_; }
    QLineEdit* factorsEdit() const { return factors_; }
    /// What is wrong with the rows, as shown under them; empty when nothing is.
    QString problem() const;

signals:
    /// The user changed the requirements to `requirements`, which a file can hold.
    void edited(const ship::Requirements& requirements);
    /// The user changed the requirements shown to some that are not in force (problem()
    /// says why).
    void editedNotInForce();

private:
    void insertRow(const ship::ColumnBound& bound);
    /// Reads the panel and tells an edit, or shows what is wrong.
    void changed();
    /// Shows `error` under the rows, or nothing when it is empty.
    void showProblem(const std::string& error);

    QTableWidget* table_ = nullptr;
    QComboBox* settled_ = nullptr;
    QComboBox* inside_ = nullptr;
    QLineEdit* factors_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* remove_ = nullptr;
    bool filling_ = false;
};
