#include "app/workbench/historyview.h"

#include "app/workbench/pinoverlay.h"
#include "tuning/figuretext.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>

#include <algorithm>

namespace {

/// The most of a name or note shown: more than a list line or a tooltip can show, and so
/// little that laying it out costs nothing whatever was typed or read from a file.
constexpr std::size_t ShownName = 120;
constexpr std::size_t ShownNote = 2000;

QString number(double v)
{
    return QString::fromStdString(tuning::glanceText(v));
}

QIcon swatch(int slot)
{
    QPixmap pixmap(24, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(pinPen(slot, 2.5));
    p.drawLine(1, 6, 23, 6);
    return QIcon(pixmap);
}

} // namespace

HistoryView::HistoryView(QWidget* parent)
    : QListWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(24, 12));
    setToolTip(QStringLiteral("Enter restores an entry's figures, F2 names it; Ctrl+Z and Ctrl+Shift+Z step "
                              "through the history, Ctrl+P pins the entry shown."));
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_ && row >= 0)
            emit entrySelected(static_cast<std::size_t>(row));
    });
}

QString HistoryView::glance(const tuning::Entry& entry)
{
    if (!entry.summary)
        return QStringLiteral("analysing...");
    const analysis::Summary& s = *entry.summary;
    // To six figures, as a glance: the comparison table shows each in full.
    const QString offset = s.offset ? QStringLiteral("offset ") + QString::fromStdString(tuning::offsetGlance(*s.offset))
                                    : QStringLiteral("no orbit");
    const QString capture = s.captureTime ? QStringLiteral("capture %1 s").arg(number(*s.captureTime))
                                          : QStringLiteral("not settled");
    return offset + ", " + capture;
}

void HistoryView::showHistory(const tuning::History& history, const std::map<std::uint64_t, int>& pinSlots,
                              std::optional<std::uint64_t> selected)
{
    filling_ = true;
    const auto& entries = history.entries();
    while (count() > static_cast<int>(entries.size()))
        delete takeItem(count() - 1);
    while (count() < static_cast<int>(entries.size()))
        addItem(new QListWidgetItem);
    const std::optional<std::size_t> cursor = history.cursor();
    const std::optional<std::size_t> baseline = history.baseline();
    int selectedRow = -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const tuning::Entry& e = entries[i];
        QListWidgetItem* it = item(static_cast<int>(i));
        QString title = QString::fromStdString(e.label);
        if (!e.name.empty())
            title = QString::fromStdString(tuning::shownText(e.name, ShownName)) + ": " + title;
        if (baseline == i)
            title += QStringLiteral(" (baseline)");
        const QString text = title + "\n" + glance(e) + verdictText(e.id);
        if (selected == e.id)
            selectedRow = static_cast<int>(i);
        const bool same = it->text() == text && it->font().bold() == (cursor == i);
        it->setText(text);
        QString tipText = tip(e);
        if (static_cast<std::size_t>(tipText.size()) > ShownNote)
            tipText = QString::fromStdString(tuning::shownText(tipText.toStdString(), ShownNote));
        it->setToolTip(tipText);
        const auto slot = pinSlots.find(e.id);
        it->setIcon(slot != pinSlots.end() ? swatch(slot->second) : QIcon());
        QFont font = it->font();
        font.setBold(cursor == i); // the figures the fields hold
        it->setFont(font);
        if (same)
            continue; // measured when it was set
        // Two whole lines, without wrapping: a list narrower than them scrolls rather than cut
        // the figures short.
        const QFontMetrics metrics(font);
        int wide = 0;
        for (const QString& line : text.split('\n'))
            wide = std::max(wide, metrics.horizontalAdvance(line));
        it->setSizeHint(QSize(iconSize().width() + wide + 16, 2 * metrics.lineSpacing() + 6));
    }
    setCurrentRow(selectedRow);
    filling_ = false;
}

void HistoryView::keyPressEvent(QKeyEvent* event)
{
    const int row = currentRow();
    if (row >= 0 && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        emit restoreRequested(static_cast<std::size_t>(row));
        return;
    }
    if (row >= 0 && event->key() == Qt::Key_F2) {
        emit editRequested(static_cast<std::size_t>(row));
        return;
    }
    QListWidget::keyPressEvent(event);
}

bool askNameAndNote(QWidget* parent, const QString& label, std::string& name, std::string& note)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Name and note"));
    auto* nameEdit = new QLineEdit(QString::fromStdString(name));
    nameEdit->setObjectName(QStringLiteral("name"));
    auto* noteEdit = new QPlainTextEdit(QString::fromStdString(note));
    noteEdit->setObjectName(QStringLiteral("note"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow(new QLabel(label));
    form->addRow(QStringLiteral("&Name:"), nameEdit);
    form->addRow(QStringLiteral("N&ote:"), noteEdit);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = nameEdit->text().toStdString();
    note = noteEdit->toPlainText().toStdString();
    return true;
}
