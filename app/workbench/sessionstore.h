#pragma once

#include "platform/jobrunner.h"
#include "ship/shipfile.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLockFile;

/// The workbench's session kept in a data folder for the next start, so that closing the
/// dialog (Enter, Escape, OK, Cancel) loses nothing.
///
/// Each running program writes a file of its own, held by a lock file (QLockFile) while it
/// runs: the first autosave.json, a second one autosave-2.json, and so on up to
/// MaxInstances (MaxSlots when those all hold sessions left for later); a file whose program
/// has gone is offered at the next start. Writing waits
/// DebounceMs after the last change and then runs on a job thread through
/// platform::saveFile (QSaveFile: a failed write leaves the last good file); close() writes
/// at once. A failure is reported once (failed()) until a write works again; the session
/// stays in memory all the while. User-interface thread only.
class SessionStore : public QObject {
    Q_OBJECT

public:
    /// How long after the last change the session is written, in milliseconds.
    static constexpr int DebounceMs = 1000;
    /// The files every start looks at (autosave.json ... autosave-9.json).
    static constexpr int MaxInstances = 9;
    /// Most files kept: past MaxInstances a run makes one more when every one of those holds
    /// a session left for a later start, rather than keep nothing.
    static constexpr int MaxSlots = 32;

    /// The session to keep. Only taking it runs on this thread: its text is made on the
    /// job thread, as a long note makes it a matter of tenths of a second.
    using Source = std::function<ship::Session()>;

    /// A session left by a program that has gone.
    struct Kept {
        QString path;
        ship::Session session;
        QDateTime saved; ///< when it was last written
    };

    explicit SessionStore(QString folder, QObject* parent = nullptr);
    ~SessionStore() override;

    QString folder() const { return folder_; }

    /// Takes the files no running program holds and returns those holding entries or figures
    /// other than the defaults, newest first; of the rest it keeps one to write and lets the
    /// others go at once, so that a program started while the user answers finds one. A
    /// damaged or foreign file is renamed `<name>.damaged-<time>.json`, and a newer version's
    /// left in place for it; `setAside` gets one line saying why and where (a newer version's
    /// file once, again once it changes: the program's settings remember it). In a folder
    /// where no lock file can be made the sessions there are still returned, to restore,
    /// and `failure()` says this one cannot be kept there.
    std::vector<Kept> claim(QStringList& setAside);
    /// The user started fresh instead of restoring `path` (one of claim()'s): it is moved
    /// to `<name>.previous.json`, replacing the one there, so one step back remains.
    void discard(const QString& path);
    /// Ends the offer: the restored file (one of claim()'s; empty for none) or else the
    /// first one left empty becomes this program's (a new one when none is); the others are
    /// let go, kept for the next start. path() is empty when the folder is unusable or
    /// MaxSlots are taken.
    void settle(const QString& restored);

    /// The file this program writes, or empty when it keeps none.
    QString path() const { return path_; }
    /// What to write; set once before the first change.
    void setSource(Source source) { source_ = std::move(source); }

    /// The session has changed: it is written DebounceMs after the last call.
    void changed();
    /// Whether a write waits for the debounce.
    bool pending() const { return debounce_.isActive(); }
    /// Starts the waiting write now, as the debounce's end does.
    void writeNow();
    /// Whether a write is under way on the job thread.
    bool writing() const { return writer_ && writer_->busy(); }
    /// Writes at once on this thread (after the write under way, if any) and lets the file
    /// go for the next start; nothing is written afterwards. Returns why it failed, or empty.
    QString close();

    /// Why the last write (or the folder) failed, or empty once one has worked.
    QString failure() const { return failure_; }

signals:
    /// A write failed after the last one worked, or the folder cannot be used: one
    /// message for a run of failures.
    void failed(const QString& message);

private:
    struct Slot {
        QString path;
        std::unique_ptr<QLockFile> lock;
        bool empty = true; ///< no file, or one without entries
    };

    QString slotPath(int number) const;
    void report(const QString& error);
    void written(const QString& error);

    QString folder_;
    QString path_;
    std::unique_ptr<QLockFile> lock_; ///< of path_
    std::vector<Slot> claimed_;       ///< during the offer
    int running_ = 0;                 ///< other programs found holding a file
    Source source_;
    QString failure_;
    bool closed_ = false;
    QTimer debounce_;
    std::unique_ptr<platform::JobRunner<QString>> writer_;
};
