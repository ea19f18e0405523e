#include "app/workbench/sessionstore.h"

#include "platform/savefile.h"
#include "platform/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <algorithm>
#include <utility>

namespace {

/// `path` with its ".json" replaced by `suffix` and ".json" again.
QString besides(const QString& path, const QString& suffix)
{
    QString base = path;
    if (base.endsWith(QStringLiteral(".json")))
        base.chop(5);
    return base + suffix + QStringLiteral(".json");
}

/// Moves `path` to a name no file has yet, `<name>.damaged-<time>[-n].json`; the new
/// path, or empty when it could not be moved.
QString setAsideDamaged(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n < 100; ++n) {
        const QString suffix = QStringLiteral(".damaged-") + stamp + (n > 1 ? QStringLiteral("-%1").arg(n) : QString());
        const QString target = besides(path, suffix);
        if (QFileInfo::exists(target))
            continue;
        return QFile::rename(path, target) ? target : QString();
    }
    return {};
}

/// Whether a kept session is worth offering back: it holds entries, or figures the user
/// typed (a run that never opened the analysis window keeps only those).
bool worthOffering(const ship::Session& session)
{
    return !session.history.empty() || session.current != ship::Figures{};
}

/// Whether a file a newer version wrote, left in place for it, is yet to be told of as it
/// is now: the settings remember the files told of (time, size and path), so that each is
/// told once, and again once it changes. Told every time where there are no settings.
bool notToldYet(const QFileInfo& file)
{
    constexpr int MostRemembered = 64;
    const auto settings = platform::programSettings();
    if (!settings)
        return true;
    const QString key = QStringLiteral("autosave/newerToldOf");
    const QString path = file.absoluteFilePath();
    const QString mark =
        QStringLiteral("%1 %2 %3").arg(file.lastModified().toMSecsSinceEpoch()).arg(file.size()).arg(path);
    QStringList told = settings->value(key).toStringList();
    if (told.contains(mark))
        return false;
    told.removeIf([&path](const QString& m) { return m.section(QLatin1Char(' '), 2) == path; }); // since changed
    told << mark;
    settings->setValue(key, told.mid(std::max<qsizetype>(0, told.size() - MostRemembered)));
    return true;
}

/// Writes `session` to `path`; why it failed, or empty.
QString writeKept(const QString& path, const ship::Session& session)
{
    std::string why;
    const std::optional<std::string> text = ship::writeSession(session, why);
    return text ? platform::saveFile(path, QByteArray::fromStdString(*text)) : QString::fromStdString(why);
}

} // namespace

SessionStore::SessionStore(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder))
{
    debounce_.setSingleShot(true);
    debounce_.setInterval(DebounceMs);
    connect(&debounce_, &QTimer::timeout, this, &SessionStore::writeNow);
}

SessionStore::~SessionStore()
{
    debounce_.stop();
    writer_.reset(); // joins the job thread before the locks go
}

QString SessionStore::slotPath(int number) const
{
    const QString name = number == 1 ? QStringLiteral("autosave.json") : QStringLiteral("autosave-%1.json").arg(number);
    return QDir(folder_).filePath(name);
}

std::vector<SessionStore::Kept> SessionStore::claim(QStringList& setAside)
{
    std::vector<Kept> kept;
    claimed_.clear();
    if (folder_.isEmpty() || !QDir().mkpath(folder_)) {
        report(QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(folder_)));
        return kept;
    }
    running_ = 0;
    bool unlockable = false;
    // Every slot up to MaxInstances, and any further one a run with every slot full made.
    for (int number = 1; number <= MaxSlots && (number <= MaxInstances || QFileInfo::exists(slotPath(number)));
         ++number) {
        Slot slot{slotPath(number), std::make_unique<QLockFile>(slotPath(number) + QStringLiteral(".lock")), true};
        // Held for as long as the program runs: only a program that has gone lets it go.
        slot.lock->setStaleLockTime(0);
        const bool locked = slot.lock->tryLock(0);
        if (!locked && slot.lock->error() == QLockFile::LockFailedError) {
            ++running_; // another program's
            continue;
        }
        // No lock file can be made (a read-only or full folder): a session there is still
        // offered, read as it is, but nothing is set aside or written there.
        unlockable = unlockable || !locked;
        const QFileInfo file(slot.path);
        if (file.exists()) {
            std::string error;
            auto contents = ship::readFile(QFile::encodeName(slot.path).toStdString(), error);
            if (contents && !contents->session)
                error = QFile::encodeName(slot.path).toStdString() + " is a ship file, not a session";
            if (!contents && error.find(": is of a newer version (") != std::string::npos) {
                // The newer program that wrote it finds it where it left it.
                if (notToldYet(file))
                    setAside << QStringLiteral("%1\nIt is left as it is for that version; this one keeps "
                                               "its session in another file.")
                                    .arg(QString::fromStdString(error));
                continue;
            }
            if ((!contents || !contents->session) && locked) {
                const QString moved = setAsideDamaged(slot.path);
                if (moved.isEmpty()) {
                    setAside << QStringLiteral("%1\nIt could not be set aside, so it is left as it is.")
                                    .arg(QString::fromStdString(error));
                    continue; // left alone: this program writes another file
                }
                setAside << QStringLiteral("%1\nIt was set aside as %2.")
                                .arg(QString::fromStdString(error), QDir::toNativeSeparators(moved));
            } else if (contents && contents->session && worthOffering(*contents->session)) {
                slot.empty = false;
                kept.push_back({slot.path, std::move(*contents->session), file.lastModified()});
            }
        }
        if (locked)
            claimed_.push_back(std::move(slot));
    }
    if (unlockable && claimed_.empty())
        report(QStringLiteral("no lock file can be made in %1 (a session found there is still offered, "
                              "to restore)")
                   .arg(QDir::toNativeSeparators(folder_)));
    // While the user answers, only the files offered and one to write stay held: a program
    // started meanwhile takes a file of its own instead of finding every one taken.
    bool spare = false;
    std::erase_if(claimed_, [&spare](const Slot& slot) {
        if (!slot.empty)
            return false;
        return std::exchange(spare, true);
    });
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.saved > b.saved; });
    return kept;
}

void SessionStore::discard(const QString& path)
{
    for (Slot& slot : claimed_) {
        if (slot.path != path)
            continue;
        const QString previous = besides(path, QStringLiteral(".previous"));
        QFile::remove(previous);
        slot.empty = QFile::rename(path, previous);
    }
}

void SessionStore::settle(const QString& restored)
{
    // The restored file, or one left empty (a file restored where no lock could be made
    // is left as it was, for reading only).
    for (const bool empty : {false, true})
        for (Slot& slot : claimed_) {
            const bool ours = empty ? slot.empty : !restored.isEmpty() && slot.path == restored;
            if (ours && path_.isEmpty()) {
                path_ = slot.path;
                lock_ = std::move(slot.lock);
            }
        }
    claimed_.clear(); // the other locks go: their files wait for the next start
    if (!path_.isEmpty() || !failure_.isEmpty())
        return;
    // Every slot holds a session left for a later start: this run makes one more rather
    // than keep nothing.
    for (int number = MaxInstances + 1; number <= MaxSlots && path_.isEmpty(); ++number) {
        if (QFileInfo::exists(slotPath(number)))
            continue;
        auto lock = std::make_unique<QLockFile>(slotPath(number) + QStringLiteral(".lock"));
        lock->setStaleLockTime(0);
        if (lock->tryLock(0) && !QFileInfo::exists(slotPath(number))) {
            path_ = slotPath(number);
            lock_ = std::move(lock);
        }
    }
    if (path_.isEmpty())
        report(running_ == 1 ? QStringLiteral("another copy of Trevalo keeps its session there, and every other "
                                              "place there holds a session left for a later start")
                             : QStringLiteral("%1 other copies of Trevalo keep theirs there, and every other place "
                                              "there holds a session left for a later start")
                                   .arg(running_));
}

void SessionStore::changed()
{
    if (!closed_ && !path_.isEmpty())
        debounce_.start();
}

void SessionStore::writeNow()
{
    debounce_.stop();
    if (closed_ || path_.isEmpty() || !source_)
        return;
    if (!writer_)
        writer_ = std::make_unique<platform::JobRunner<QString>>(
            [this](platform::JobRunner<QString>::Outcome outcome) { written(outcome.result ? *outcome.result : outcome.error); });
    writer_->start([path = path_, session = source_()](const std::atomic<bool>&) { return writeKept(path, session); });
}

QString SessionStore::close()
{
    if (closed_)
        return {};
    closed_ = true;
    debounce_.stop();
    writer_.reset(); // a write under way ends first, so this one is the last
    QString error;
    if (!path_.isEmpty() && source_)
        error = writeKept(path_, source_());
    lock_.reset();
    claimed_.clear();
    return error;
}

void SessionStore::written(const QString& error)
{
    if (error.isEmpty())
        failure_.clear();
    else
        report(error);
}

void SessionStore::report(const QString& error)
{
    const bool first = failure_.isEmpty();
    failure_ = error.isEmpty() ? QStringLiteral("it could not be written") : error;
    if (first)
        emit failed(failure_);
}
