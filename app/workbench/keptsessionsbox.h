#pragma once

#include "app/workbench/sessionstore.h"

#include <QDialog>
#include <QString>

#include <cstddef>
#include <vector>

class QAbstractButton;
class QListWidget;

/// What the user answered about the sessions kept by programs that have gone.
struct KeptAnswer {
    enum Choice {
        Later,      ///< every one waits for the next start (Escape, or the box closed)
        Restore,    ///< the chosen one comes back
        StartFresh, ///< the chosen one is set aside; any other waits for the next start
    };
    Choice choice = Later;
    std::size_t chosen = 0; ///< index into the sessions asked about
};

/// What a kept session holds, in a few words: "2 entries", "1 entry", "the fields' figures".
QString keptContents(const ship::Session& session);

/// Asks once about `kept` (newest first, none empty), over `parent`, titled `title`: one
/// session gets the question "Restore the last session?" with Restore, Start fresh and
/// Later; several get a KeptSessionsBox, so that none of them is left unasked behind
/// another. User-interface thread only.
KeptAnswer askAboutKeptSessions(const std::vector<SessionStore::Kept>& kept, const QString& title, QWidget* parent);

/// The one question for several kept sessions: the list of them, newest first, each with
/// the time it was kept, what it holds and the ship's name (its file in the tooltip), the
/// newest chosen. Restore (or a double-click) brings back the chosen one; Start fresh sets
/// only the chosen one aside; Later, or Escape, leaves them all for the next start.
class KeptSessionsBox : public QDialog {
    Q_OBJECT

public:
    KeptSessionsBox(const std::vector<SessionStore::Kept>& kept, const QString& title, QWidget* parent);

    /// The answer once the box has closed.
    KeptAnswer answer() const { return answer_; }
    /// The question's text.
    QString text() const;
    /// The sessions listed: each row's file is under Qt::UserRole.
    QListWidget* list() const { return list_; }
    /// The buttons, for the keyboard's and the tests' sake.
    QList<QAbstractButton*> buttons() const;

private:
    void answered(KeptAnswer::Choice choice);

    QString text_;
    QListWidget* list_ = nullptr;
    QList<QAbstractButton*> buttons_;
    KeptAnswer answer_;
};
