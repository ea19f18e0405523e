// What the tests of the kept session share: a dialog keeping its session in a folder of the
// test's own, answers to the boxes it asks, and sessions written as other programs left them.
#pragma once

#include "app/keshdlg.h"
#include "app/analysis/analysiswindow.h"
#include "app/workbench/keptsessionsbox.h"
#include "app/workbench/sessionstore.h"
#include "app/workbench/workbenchcontroller.h"
#include "res/resource.h"
#include "ship/shipfile.h"
#include "tests/support/analysisfixture.h"
#include "tests/support/modal.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QLockFile>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <memory>

namespace sessiontesting {

using testsupport::field;
using testsupport::waitUntil;


/// Answers the modal boxes that come while it lives, in turn: a message box by clicking
/// the button with the next text of `answers` (none left: its Escape button), the list of
/// kept sessions the same way, "Restore:1" choosing its second row first, a file dialog by
/// choosing `saveAs`. Keeps what each box said.
class Answers {
public:
    explicit Answers(std::deque<QString> answers, QString saveAs = {})
        : answers_(std::move(answers)), saveAs_(std::move(saveAs))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start(5);
    }
    QStringList asked;  ///< object name, then the text and informative text (or rows)
    QList<QStringList> listed; ///< the files each list of kept sessions showed, in its order
    int fileDialogs = 0;

private:
    void answer()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            asked << box->objectName() + ": " + box->text() + " " + box->informativeText();
            QAbstractButton* chosen = box->escapeButton();
            if (!answers_.empty()) {
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == answers_.front())
                        chosen = b;
                answers_.pop_front();
            }
            if (chosen)
                chosen->click();
            else
                box->reject();
        } else if (auto* list = qobject_cast<KeptSessionsBox*>(w)) {
            QStringList rows, files;
            for (int r = 0; r < list->list()->count(); ++r) {
                rows << list->list()->item(r)->text();
                files << list->list()->item(r)->data(Qt::UserRole).toString();
            }
            asked << list->objectName() + ": " + list->text() + " " + rows.join(" | ");
            listed << files;
            if (answers_.empty()) {
                list->reject(); // Escape
                return;
            }
            const QStringList answer = answers_.front().split(':');
            answers_.pop_front();
            list->list()->setCurrentRow(answer.value(1, "0").toInt());
            for (QAbstractButton* b : list->buttons())
                if (b->text() == answer[0])
                    b->click();
        } else if (auto* files = qobject_cast<QFileDialog*>(w)) {
            ++fileDialogs;
            files->selectFile(saveAs_);
            static_cast<QDialog*>(files)->accept(); // QFileDialog's own is protected
        }
    }

    std::deque<QString> answers_;
    QString saveAs_;
    QTimer timer_;
};

/// A dialog keeping its session in `folder`, shown, its offer answered.
inline std::unique_ptr<CKeshDlg> start(const QString& folder)
{
    auto dlg = std::make_unique<CKeshDlg>();
    dlg->setSessionFolder(folder);
    dlg->show();
    return dlg;
}

/// Waits until the offer is over (the store has chosen its file, or given up).
inline bool settled(CKeshDlg& dlg)
{
    return waitUntil([&] { return !dlg.sessionStore()->path().isEmpty() || !dlg.sessionStore()->failure().isEmpty(); });
}

/// Types `text` over the field and waits for the analysis window to show it.
inline bool type(CKeshDlg& dlg, int id, const char* text)
{
    testsupport::typeInto(dlg, id, text);
    return waitUntil([&] { return !dlg.figuresSettling(); }) && testsupport::analysed(dlg.analysisWindow());
}

/// Opens the analysis window and waits for its first analysis.
inline bool openAnalysis(CKeshDlg& dlg)
{
    dlg.openAnalysis();
    return testsupport::analysed(dlg.analysisWindow());
}

inline std::optional<ship::Session> readSession(const QString& path)
{
    std::string why;
    const auto contents = ship::readFile(QFile::encodeName(path).toStdString(), why);
    return contents ? contents->session : std::nullopt;
}

/// Writes a session of one entry (the dialog's first figures) at `path`.
inline bool writeOneEntry(const QString& path)
{
    std::string why;
    ship::Session kept;
    kept.history.push_back({});
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray::fromStdString(*ship::writeSession(kept, why))) > 0;
}

/// Settings of the test's own, in a temporary folder, while it lives: the program named as
/// the real one names itself, so that it keeps what it keeps there.
class OwnSettings {
public:
    OwnSettings()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
        QCoreApplication::setOrganizationName(QStringLiteral("trevalo-session-test"));
    }
    ~OwnSettings()
    {
        QSettings().clear();
        QCoreApplication::setOrganizationName({});
    }

private:
    QTemporaryDir dir_;
};

/// A session of one entry as a newer version writes it.
inline std::string newerSession(const char* note)
{
    std::string why;
    ship::Session one;
    one.history.push_back({});
    one.history[0].note = note;
    std::string text = *ship::writeSession(one, why);
    text.replace(text.find("\"version\": 1"), 12, "\"version\": 7");
    return text;
}

/// Types `mass` into the dialog's field, the analysis window closed, and waits for it to settle.
inline bool typeMass(CKeshDlg& dlg, const char* mass)
{
    testsupport::typeInto(dlg, IDC_MASS, mass);
    return waitUntil([&] { return !dlg.figuresSettling(); });
}

inline QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Writes `text` at `path`, last written at `when` (the order sessions are offered in).
inline bool writeKeptAt(const QString& path, const QByteArray& text, const QDateTime& when)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush() &&
           file.setFileTime(when, QFileDevice::FileModificationTime);
}

inline int notKeptBoxes(CKeshDlg& dlg)
{
    int n = 0;
    for (QMessageBox* box : dlg.findChildren<QMessageBox*>(QStringLiteral("sessionNotKept")))
        n += box->isVisible() ? 1 : 0;
    return n;
}


} // namespace sessiontesting
