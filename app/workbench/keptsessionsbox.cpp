#include "app/workbench/keptsessionsbox.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString question()
{
    return KeptSessionsBox::tr("Restore the last session?");
}

QString keptAt(const SessionStore::Kept& kept)
{
    return QLocale().toString(kept.saved, QLocale::ShortFormat);
}

/// The question for a single kept session, as a message box.
KeptAnswer askAboutOne(const SessionStore::Kept& kept, const QString& title, QWidget* parent)
{
    QMessageBox box(QMessageBox::Question, title, question(), QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("restoreSession"));
    box.setInformativeText(KeptSessionsBox::tr("It holds %1, kept %2 in %3.\nLater leaves it for the next start.")
                               .arg(keptContents(kept.session), keptAt(kept), QDir::toNativeSeparators(kept.path)));
    QAbstractButton* restore = box.addButton(KeptSessionsBox::tr("Restore"), QMessageBox::AcceptRole);
    QAbstractButton* fresh = box.addButton(KeptSessionsBox::tr("Start fresh"), QMessageBox::DestructiveRole);
    // Escape (or closing the box) decides nothing: the session waits for the next start.
    box.setEscapeButton(box.addButton(KeptSessionsBox::tr("Later"), QMessageBox::RejectRole));
    box.setDefaultButton(qobject_cast<QPushButton*>(restore));
    box.exec();
    if (box.clickedButton() == restore)
        return {KeptAnswer::Restore, 0};
    if (box.clickedButton() == fresh)
        return {KeptAnswer::StartFresh, 0};
    return {};
}

} // namespace

QString keptContents(const ship::Session& session)
{
    const std::size_t n = session.history.size();
    return n == 0   ? KeptSessionsBox::tr("the fields' figures")
           : n == 1 ? KeptSessionsBox::tr("1 entry")
                    : KeptSessionsBox::tr("%1 entries").arg(n);
}

KeptAnswer askAboutKeptSessions(const std::vector<SessionStore::Kept>& kept, const QString& title, QWidget* parent)
{
    if (kept.empty())
        return {};
    if (kept.size() == 1)
        return askAboutOne(kept.front(), title, parent);
    KeptSessionsBox box(kept, title, parent);
    box.exec();
    return box.answer();
}

KeptSessionsBox::KeptSessionsBox(const std::vector<SessionStore::Kept>& kept, const QString& title, QWidget* parent)
    : QDialog(parent)
    , text_(question())
{
    setObjectName(QStringLiteral("restoreSessions"));
    setWindowTitle(title);
    auto* question = new QLabel(text_);
    auto* info = new QLabel(tr("%1 sessions were kept. Restore brings back the one chosen, and Start fresh sets "
                               "only that one aside; the others wait for the next start, as Later leaves them all.")
                                .arg(kept.size()));
    info->setWordWrap(true);
    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("keptSessions"));
    for (const SessionStore::Kept& k : kept) {
        QString row = keptAt(k) + QStringLiteral(" \u2014 ") + keptContents(k.session);
        if (!k.session.name.empty())
            row += QStringLiteral(" \u2014 ") + QString::fromStdString(k.session.name);
        auto* item = new QListWidgetItem(row, list_);
        item->setData(Qt::UserRole, k.path);
        item->setToolTip(QDir::toNativeSeparators(k.path));
    }
    list_->setCurrentRow(0);
    // Every row readable without scrolling sideways, up to a screenful of them.
    list_->setMinimumWidth(list_->sizeHintForColumn(0) + 4 * list_->frameWidth() + 24);

    auto* buttons = new QDialogButtonBox;
    QPushButton* restore = buttons->addButton(tr("Restore"), QDialogButtonBox::AcceptRole);
    QPushButton* fresh = buttons->addButton(tr("Start fresh"), QDialogButtonBox::DestructiveRole);
    QPushButton* later = buttons->addButton(tr("Later"), QDialogButtonBox::RejectRole);
    restore->setDefault(true);
    buttons_ = {restore, fresh, later};
    connect(restore, &QPushButton::clicked, this, [this] { answered(KeptAnswer::Restore); });
    connect(fresh, &QPushButton::clicked, this, [this] { answered(KeptAnswer::StartFresh); });
    // Escape and closing the box are Later too: nothing is decided.
    connect(later, &QPushButton::clicked, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { answered(KeptAnswer::Restore); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(question);
    layout->addWidget(info);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
}

QString KeptSessionsBox::text() const
{
    return text_;
}

QList<QAbstractButton*> KeptSessionsBox::buttons() const
{
    return buttons_;
}

void KeptSessionsBox::answered(KeptAnswer::Choice choice)
{
    const int row = list_->currentRow();
    if (row < 0)
        return; // nothing chosen: the box stays for a choice
    answer_ = {choice, static_cast<std::size_t>(row)};
    accept();
}
