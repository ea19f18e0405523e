/*
 * Builds a panel that edits ship::Requirements: a table whose rows hold a column box and min and
 * max edits, two flag boxes and a Delta-factors edit, with a hidden label for problems. Each
 * complete edit ends in changed(). It reads the whole panel back through shown() and shows the
 * first problem found. It then emits edited with the requirements, or editedNotInForce when there
 * is a problem. setRequirements refills every widget with filling_ set, so those fills tell
 * nothing. It then runs the same check once, so a problem shows without any signal.
 */
#include "app/workbench/requirementspanel.h"

#include "run/fieldtext.h"
#include "ship/shipfile.h"
#include "tuning/figuretext.h"
#include "tuning/shipverdict.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The table's column indices; the cells hold widgets, and shown() and showUnit() find them again
// through cellWidget at these indices.
enum Part { ColumnPart, MinPart, MaxPart };

/// A flag's choices, in box order: no requirement, the usual demand, its opposite.
constexpr int Either = 0, Usual = 1, Opposite = 2;

QString text(std::string_view s)
{
    // Built from the view's data and size, so the view needs no terminating zero.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

/// A bound as the row shows it; an offset's in percent, its shortest text with the decimal
/// point moved, so that the row reads back to the very bound the file holds.
QString boundText(const std::optional<double>& v, bool percent)
{
    // No bound gives empty text, which readNumber reads back as no bound again.
    if (!v)
        return {};
    // A bound that is not finite keeps numberText even in a percent column, so its word ("inf",
    // "nan") reads back through nonFiniteNamed.
    return QString::fromStdString(percent && std::isfinite(*v) ? tuning::percentText(*v) : ship::numberText(*v));
}

/// A number typed as the dialog reads a field (with `percent`, a percentage read as the
/// fraction it stands for); empty text is none. Text with no number at its start is
/// refused rather than read as 0, as a bound of 0 is rarely meant. The words a session
/// keeps a bound that is not finite as ("inf", "nan") read as that bound, which is then
/// told as not in force, as 1e999 is.
bool readNumber(const QString& typed, std::optional<double>& value, bool percent = false)
{
    const QString t = typed.trimmed();
    // Reset first, so refused text leaves the side with no bound.
    value.reset();
    if (t.isEmpty())
        return true;
    // Lowered first, so "INF" reads as the same word "inf" does.
    if ((value = ship::nonFiniteNamed(t.toLower().toStdString())))
        return true;
    const std::u16string s = t.toStdU16String();
    const run::FieldNumber n = percent ? run::scanPercentNumber(s) : run::scanFieldNumber(s);
    // A length of 0 means no number starts the text: "abc" is refused, while "2.5e3" and ".5" are
    // read.
    if (n.length == 0)
        return false;
    value = n.value;
    return true;
}

/// The unit of a row's bounds, said where the bounds are typed.
void showUnit(QTableWidget* table, int row)
{
    const auto* column = qobject_cast<QComboBox*>(table->cellWidget(row, ColumnPart));
    // The box's index is the ship::Column value, as insertRow fills it; a row without a box counts
    // as not in percent.
    const bool percent = column && tuning::inPercent(static_cast<ship::Column>(column->currentIndex()));
    for (int part : {MinPart, MaxPart})
        if (auto* edit = qobject_cast<QLineEdit*>(table->cellWidget(row, part))) {
            edit->setPlaceholderText(percent ? QStringLiteral("none (%)") : QStringLiteral("none"));
            edit->setToolTip(percent ? QStringLiteral("In percent of BaseOrbit, as the window shows the offset "
                                                      "(0.5 is half a percent); the file keeps the fraction")
                                     : QString());
        }
}

QComboBox* flagBox(const char* name, bool usual)
{
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    // The object name chooses the wording: "settled" takes settledText, any other name insideText.
    const bool settled = std::string_view(name) == "settled";
    const auto said = [settled](bool v) { return text(settled ? ship::settledText(v) : ship::insideText(v)); };
    // Items are added in the order of Either, Usual and Opposite, so a box's index is one of those
    // constants.
    box->addItem(QStringLiteral("either"));
    box->addItem(said(usual));
    box->addItem(said(!usual));
    return box;
}

int flagIndex(const std::optional<bool>& flag, bool usual)
{
    // With usual false (the inside flag), a flag of true gives Opposite (2), false gives Usual (1)
    // and none gives Either (0).
    return !flag ? Either : *flag == usual ? Usual : Opposite;
}

std::optional<bool> flagOf(const QComboBox* box, bool usual)
{
    switch (box->currentIndex()) {
    case Usual:
        return usual;
    case Opposite:
        return !usual;
    // Either, and any other index (-1 when the box has no current item), means no requirement.
    default:
        return std::nullopt;
    }
}

} // namespace

RequirementsPanel::RequirementsPanel(QWidget* parent)
    : QWidget(parent)
{
    // Three columns and no rows; rows come only from insertRow.
    table_ = new QTableWidget(0, 3);
    table_->setObjectName(QStringLiteral("requirements"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Column"), QStringLiteral("Min"), QStringLiteral("Max")});
    table_->horizontalHeader()->setSectionResizeMode(ColumnPart, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(MinPart, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(MaxPart, QHeaderView::Stretch);
    table_->verticalHeader()->hide();
    // With no selection, removeRow finds its row by the focused cell instead.
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setToolTip(QStringLiteral("Bounds on the ship's settled figures: min <= value <= max, either left "
                                      "empty for no bound; the offset's in percent of BaseOrbit, as the window "
                                      "shows it. Every ship in the history and on the map is checked against them."));

    auto* add = new QPushButton(QStringLiteral("Add"));
    add->setObjectName(QStringLiteral("addRequirement"));
    remove_ = new QPushButton(QStringLiteral("Remove"));
    remove_->setObjectName(QStringLiteral("removeRequirement"));
    connect(add, &QPushButton::clicked, this, &RequirementsPanel::addRow);
    connect(remove_, &QPushButton::clicked, this, &RequirementsPanel::removeRow);

    settled_ = flagBox("settled", true);
    inside_ = flagBox("inside", false);
    settled_->setToolTip(QStringLiteral("Whether the run must settle into an orbit."));
    inside_->setToolTip(QStringLiteral("Whether any frame may come inside the BaseOrbit circle."));
    factors_ = new QLineEdit;
    factors_->setObjectName(QStringLiteral("deltaFactors"));
    factors_->setPlaceholderText(QStringLiteral("e.g. 0.5, 2"));
    factors_->setToolTip(QStringLiteral("Every requirement must also hold with Delta multiplied by each of these "
                                        "factors: how the ship fares when the game's step changes."));
    // The flag boxes tell at once. The factors tell only once the edit is left or confirmed, so a
    // half-typed list is not checked.
    for (QComboBox* box : {settled_, inside_})
        connect(box, &QComboBox::currentIndexChanged, this, &RequirementsPanel::changed);
    connect(factors_, &QLineEdit::editingFinished, this, &RequirementsPanel::changed);

    problem_ = new QLabel;
    problem_->setObjectName(QStringLiteral("requirementsProblem"));
    problem_->setWordWrap(true);
    problem_->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("Requirements")));
    buttons->addStretch(1);
    buttons->addWidget(add);
    buttons->addWidget(remove_);
    auto* flags = new QHBoxLayout;
    flags->addWidget(settled_);
    flags->addWidget(inside_);
    auto* factors = new QHBoxLayout;
    factors->addWidget(new QLabel(QStringLiteral("Delta factors:")));
    factors->addWidget(factors_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    layout->addWidget(table_, 1);
    layout->addLayout(flags);
    layout->addLayout(factors);
    layout->addWidget(problem_);
    // Disabled until insertRow adds a row.
    remove_->setEnabled(false);
}

void RequirementsPanel::insertRow(const ship::ColumnBound& bound)
{
    const int row = table_->rowCount();
    table_->insertRow(row);
    auto* column = new QComboBox;
    // Items are in ship::Column order, so an item's index casts straight to its column; columns
    // kept in percent are marked " (%)".
    for (std::size_t k = 0; k < ship::ColumnCount; ++k)
        column->addItem(text(ship::ColumnNames[k]) +
                        (tuning::inPercent(static_cast<ship::Column>(k)) ? QStringLiteral(" (%)") : QString()));
    column->setCurrentIndex(static_cast<int>(bound.column));
    table_->setCellWidget(row, ColumnPart, column);
    // The row is searched for at each change and not captured, as removing a row above moves this
    // one up.
    connect(column, &QComboBox::currentIndexChanged, this, [this, column] {
        for (int r = 0; r < table_->rowCount(); ++r)
            if (table_->cellWidget(r, ColumnPart) == column)
                showUnit(table_, r);
        changed();
    });
    const bool percent = tuning::inPercent(bound.column);
    for (Part part : {MinPart, MaxPart}) {
        // The bound is written in the unit the chosen column uses, so shown() reads it back with
        // the same unit.
        auto* edit = new QLineEdit(boundText(part == MinPart ? bound.bound.min : bound.bound.max, percent));
        table_->setCellWidget(row, part, edit);
        connect(edit, &QLineEdit::editingFinished, this, &RequirementsPanel::changed);
    }
    showUnit(table_, row);
    remove_->setEnabled(true);
}

void RequirementsPanel::setRequirements(const ship::Requirements& r)
{
    // Held while the widgets are filled, so their change signals reach changed() and return there
    // without telling.
    filling_ = true;
    // Dropping the rows also drops their cell widgets and the connections they carry.
    table_->setRowCount(0);
    for (const ship::ColumnBound& bound : r.bounds)
        insertRow(bound);
    remove_->setEnabled(table_->rowCount() > 0);
    settled_->setCurrentIndex(flagIndex(r.settled, true));
    inside_->setCurrentIndex(flagIndex(r.inside, false));
    QStringList factors;
    for (double f : r.deltaFactors)
        factors << QString::fromStdString(ship::numberText(f));
    factors_->setText(factors.join(QStringLiteral(", ")));
    filling_ = false;
    // A session keeps rows not in force (a bound of 1e999): told as when they were typed.
    std::string error;
    // The requirements shown() reads are thrown away; only its error is needed, to show it.
    shown(error);
    showProblem(error);
}

void RequirementsPanel::showProblem(const std::string& error)
{
    if (error.empty()) {
        problem_->clear();
        problem_->hide();
        return;
    }
    problem_->setText(QStringLiteral("\u2717 ") + QString::fromStdString(error) +
                      QStringLiteral(" (not in force until mended)"));
    problem_->show();
}

ship::Requirements RequirementsPanel::shown(std::string& error) const
{
    // Only the first problem is kept. Every row is still read, and a side that is not a number is
    // left with no bound.
    error.clear();
    ship::Requirements r;
    for (int row = 0; row < table_->rowCount(); ++row) {
        const auto* column = qobject_cast<QComboBox*>(table_->cellWidget(row, ColumnPart));
        ship::ColumnBound bound;
        bound.column = static_cast<ship::Column>(column->currentIndex());
        for (Part part : {MinPart, MaxPart}) {
            const auto* edit = qobject_cast<QLineEdit*>(table_->cellWidget(row, part));
            std::optional<double>& side = part == MinPart ? bound.bound.min : bound.bound.max;
            if (!readNumber(edit->text(), side, tuning::inPercent(bound.column)) && error.empty())
                error = std::string(part == MinPart ? "min" : "max") + " '" + edit->text().trimmed().toStdString() +
                        "' of '" + std::string(ship::columnName(bound.column)) + "' is not a number";
        }
        // The row is kept even when a side failed, so the requirements keep one entry per row.
        r.bounds.push_back(bound);
    }
    r.settled = flagOf(settled_, true);
    r.inside = flagOf(inside_, false);
    // Factors are split at commas, semicolons and whitespace: "0.5, 2" gives 0.5 and 2, and empty
    // pieces are dropped.
    for (const QString& word : factors_->text().split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts)) {
        std::optional<double> f;
        if (!readNumber(word, f) && error.empty())
            error = "delta factor '" + word.toStdString() + "' is not a number";
        if (f)
            r.deltaFactors.push_back(*f);
    }
    if (error.empty())
        error = ship::requirementsError(r);
    return r;
}

QString RequirementsPanel::problem() const
{
    return problem_->text();
}

void RequirementsPanel::changed()
{
    // Signals raised while setRequirements fills the panel stop here.
    if (filling_)
        return;
    std::string error;
    const ship::Requirements r = shown(error);
    showProblem(error);
    if (!error.empty()) {
        // Not in force until mended: the checks go on with the last good requirements, and
        // the session keeps the rows as shown.
        emit editedNotInForce();
        return;
    }
    emit edited(r);
}

void RequirementsPanel::addRow()
{
    std::string error;
    // The error is ignored here; only the columns already bounded are needed.
    const ship::Requirements now = shown(error);
    ship::ColumnBound bound;
    // The first column not bounded yet, from the settled figures first: a new row that
    // bounds a column twice would not be in force.
    bound.column = ship::Column::CaptureTime;
    // Columns are tried from CaptureTime on, wrapping at ColumnCount. With every column bounded,
    // the row takes CaptureTime again, and changed() then reports the duplicate.
    for (std::size_t k = 0; k < ship::ColumnCount; ++k) {
        const auto c = static_cast<ship::Column>((k + static_cast<std::size_t>(ship::Column::CaptureTime)) %
                                                 ship::ColumnCount);
        if (std::none_of(now.bounds.begin(), now.bounds.end(), [c](const ship::ColumnBound& b) { return b.column == c; })) {
            bound.column = c;
            break;
        }
    }
    insertRow(bound);
    // A new row is a complete edit, told at once.
    changed();
}

void RequirementsPanel::removeRow()
{
    if (table_->rowCount() == 0)
        return;
    // The last row is removed unless a cell widget has focus; when several are checked, a later
    // row overrides an earlier one.
    int row = table_->rowCount() - 1;
    for (int r = 0; r < table_->rowCount(); ++r)
        for (int part : {ColumnPart, MinPart, MaxPart})
            if (QWidget* w = table_->cellWidget(r, part); w && w->hasFocus())
                row = r;
    table_->removeRow(row);
    // Off once the last row is gone, so the early return above is reached only when called
    // directly.
    remove_->setEnabled(table_->rowCount() > 0);
    changed();
}
