// Kept sessions beside other programs and files: set aside when damaged, one file per
// running program, every session left for later offered again, and a folder that cannot be
// written told once.
#include "tests/app/workbench/sessiontesting.h"

#include <gtest/gtest.h>

using namespace sessiontesting;
TEST(SessionKept, AProgramStartedWhileAnotherAsksKeepsItsOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeOneEntry(dir.filePath("autosave.json")));
    QStringList setAside;
    SessionStore asking(dir.path());
    ASSERT_EQ(asking.claim(setAside).size(), 1u); // the question is up
    SessionStore second(dir.path());
    EXPECT_TRUE(second.claim(setAside).empty()); // the session offered is the other's
    second.settle({});
    EXPECT_TRUE(second.failure().isEmpty()) << second.failure().toStdString();
    EXPECT_FALSE(second.path().isEmpty());
    asking.settle({});
    EXPECT_TRUE(asking.failure().isEmpty()) << asking.failure().toStdString();
    EXPECT_FALSE(asking.path().isEmpty());
    EXPECT_NE(asking.path(), second.path());
    EXPECT_NE(asking.path(), dir.filePath("autosave.json")); // left for the next start
    EXPECT_TRUE(setAside.isEmpty());
}

TEST(SessionKept, ADamagedOrForeignOneIsSetAsideANewerOneLeftInPlaceAndTheProgramStartsFresh)
{
    std::string why;
    ship::Session one;
    one.history.push_back({});
    std::string newer = *ship::writeSession(one, why);
    const auto version = newer.find("\"version\": 1");
    ASSERT_NE(version, std::string::npos);
    newer.replace(version, 12, "\"version\": 7");
    const struct {
        const char* what;
        std::string text;
        const char* says;
        bool setAside; ///< else left where it is, for the program that wrote it
    } cases[] = {
        {"cut short", "{\"format\": \"trevalo-session\", \"vers", "is not JSON", true},
        {"a ship", *ship::writeShip({}, why), "is a ship file, not a session", true},
        {"foreign", "{\"format\": \"somebody-else\", \"version\": 1}", "is not a ship or session file", true},
        {"newer", newer, "is of a newer version (7)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        QFile file(dir.filePath("autosave.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(c.text));
        file.close();

        Answers answers({});
        auto dlg = start(dir.path());
        ASSERT_TRUE(settled(*dlg));
        const QStringList aside = QDir(dir.path()).entryList({"autosave.damaged-*.json"});
        ASSERT_EQ(aside.size(), c.setAside ? 1 : 0);
        const QString kept = c.setAside ? dir.filePath(aside[0]) : dir.filePath("autosave.json");
        QFile moved(kept);
        ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
        EXPECT_EQ(moved.readAll().toStdString(), c.text); // kept as it was
        ASSERT_EQ(answers.asked.size(), 1); // the message, no offer
        EXPECT_TRUE(answers.asked[0].contains(c.says)) << answers.asked[0].toStdString();
        if (c.setAside)
            EXPECT_TRUE(answers.asked[0].contains(QDir::toNativeSeparators(kept)));
        else
            EXPECT_TRUE(answers.asked[0].contains("left as it is for that version"));
        EXPECT_TRUE(answers.asked[0].contains("starts fresh"));
        EXPECT_EQ(dlg->analysisWindow(), nullptr);
        EXPECT_EQ(dlg->sessionStore()->path(), dir.filePath(c.setAside ? "autosave.json" : "autosave-2.json"));
        dlg->reject();
        moved.seek(0);
        EXPECT_EQ(moved.readAll().toStdString(), c.text); // nor written over at the close
    }
}

TEST(SessionKept, ANewerVersionsFileIsToldOfOnceAndAgainWhenItChanges)
{
    const OwnSettings settings;
    QTemporaryDir dir;
    const QString newer = dir.filePath("autosave.json");
    const auto write = [&newer](const char* note, const QDateTime& at) {
        QFile file(newer);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::fromStdString(newerSession(note))) <= 0)
            return false;
        file.close();
        return file.open(QIODevice::ReadWrite) && file.setFileTime(at, QFileDevice::FileModificationTime);
    };
    const QDateTime first = QDateTime::currentDateTime().addSecs(-3600);
    ASSERT_TRUE(write("first", first));
    const struct {
        const char* start;
        const char* note; ///< the newer version writes the file again first, else null
        QDateTime at;
        bool told;
    } starts[] = {
        {"first start", nullptr, {}, true},
        {"second start", nullptr, {}, false},
        {"third start", nullptr, {}, false},
        {"written again", "second", first.addSecs(60), true},
        {"after that", nullptr, {}, false},
        {"written again at the same time", "third", first.addSecs(60), true},
    };
    for (const auto& s : starts) {
        SCOPED_TRACE(s.start);
        if (s.note) {
            ASSERT_TRUE(write(s.note, s.at));
        }
        Answers answers({});
        auto dlg = start(dir.path());
        ASSERT_TRUE(settled(*dlg));
        ASSERT_EQ(answers.asked.size(), s.told ? 1 : 0) << answers.asked.join('|').toStdString();
        if (s.told) {
            EXPECT_TRUE(answers.asked[0].contains("is of a newer version (7)")) << answers.asked[0].toStdString();
        }
        EXPECT_EQ(dlg->sessionStore()->path(), dir.filePath("autosave-2.json"));
        dlg->reject();
        EXPECT_EQ(readSession(newer), std::nullopt); // left as it is, for that version
    }
}

TEST(SessionKept, AFolderWithoutLockFilesStillOffersItsSession)
{
    // A folder so deep that its files' paths just fit the system's limit and their lock
    // files' do not: no lock can be made there, as in a read-only folder, for every user
    // (root too) while the session there can be read.
    QTemporaryDir top;
    QString deep = top.path();
    constexpr qsizetype Length = 4096 - 1 - 18; // "/autosave.json.lock" just past the limit
    while (deep.size() < Length) {
        const qsizetype rest = Length - deep.size() - 1; // characters after the next '/'
        deep += '/' + QString(rest <= 200 ? rest : rest == 201 ? 150 : 200, QLatin1Char('d'));
    }
    ASSERT_EQ(deep.size(), Length);
    ASSERT_TRUE(QDir().mkpath(deep));
    struct {
        QString path() const { return folder; }
        QString filePath(const QString& name) const { return folder + '/' + name; }
        QString folder;
    } dir{deep};
    ship::Session kept;
    kept.history.push_back({});
    kept.current.mass = 3;
    std::string why;
    QFile file(dir.filePath("autosave.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(*ship::writeSession(kept, why)));
    file.close();

    Answers answers({"Restore"});
    auto dlg = start(dir.path());
    ASSERT_TRUE(settled(*dlg));
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked[0].startsWith("restoreSession")) << answers.asked[0].toStdString();
    EXPECT_EQ(field(*dlg, IDC_MASS)->text(), "3");
    EXPECT_TRUE(dlg->sessionStore()->path().isEmpty());
    EXPECT_TRUE(dlg->sessionStore()->failure().contains("no lock file can be made"))
        << dlg->sessionStore()->failure().toStdString();
    EXPECT_EQ(notKeptBoxes(*dlg), 1);
    dlg->reject();
    EXPECT_EQ(readSession(dir.filePath("autosave.json"))->current.mass, 3);
}

TEST(SessionKept, EverySlotHoldingASessionLeftForLaterStillLeavesThisRunAPlace)
{
    QTemporaryDir dir;
    // Eight files answered "Later", and a ninth held by a program running.
    for (int n = 1; n < SessionStore::MaxInstances; ++n)
        ASSERT_TRUE(writeOneEntry(dir.filePath(n == 1 ? QStringLiteral("autosave.json")
                                                      : QStringLiteral("autosave-%1.json").arg(n))));
    QLockFile running(dir.filePath(QStringLiteral("autosave-%1.json.lock").arg(SessionStore::MaxInstances)));
    ASSERT_TRUE(running.tryLock(0));

    QStringList setAside;
    SessionStore store(dir.path());
    EXPECT_EQ(store.claim(setAside).size(), 8u);
    store.settle({}); // every one left for later
    EXPECT_TRUE(store.failure().isEmpty()) << store.failure().toStdString();
    EXPECT_EQ(store.path(), dir.filePath(QStringLiteral("autosave-%1.json").arg(SessionStore::MaxInstances + 1)));
    store.setSource([] { return ship::Session{}; });
    EXPECT_TRUE(store.close().isEmpty());

    // The next start finds the new one too.
    running.unlock();
    SessionStore next(dir.path());
    EXPECT_EQ(next.claim(setAside).size(), 8u); // the new one holds nothing to offer
    next.settle({});
    EXPECT_EQ(next.path(), dir.filePath(QStringLiteral("autosave-%1.json").arg(SessionStore::MaxInstances)));
}

TEST(SessionKept, SessionsLeftForLaterAreAllOfferedInOneQuestion)
{
    QTemporaryDir made;
    const QString two = made.filePath("autosave.json"), three = made.filePath("autosave-2.json");
    {
        Answers none({});
        auto dlg = start(made.path());
        ASSERT_TRUE(settled(*dlg));
        ASSERT_TRUE(typeMass(*dlg, "2"));
        dlg->reject(); // Escape
        EXPECT_TRUE(none.asked.isEmpty());
    }
    {
        Answers later({"Later"});
        auto dlg = start(made.path());
        ASSERT_TRUE(settled(*dlg));
        ASSERT_EQ(later.asked.size(), 1);
        EXPECT_EQ(dlg->sessionStore()->path(), three);
        ASSERT_TRUE(typeMass(*dlg, "3"));
        dlg->reject();
    }
    ASSERT_EQ(readSession(two)->current.mass, 2);
    ASSERT_EQ(readSession(three)->current.mass, 3);

    const struct {
        const char* answer;
        const char* mass;   ///< in the field afterwards
        const char* writes; ///< the file this start keeps its session in
        QStringList asksNext; ///< the files the next start offers
    } cases[] = {
        {"Later", "1.201179", "autosave-3.json", {"autosave-2.json", "autosave.json"}},
        // The one restored is written again at the close, so it is the newest next time.
        {"Restore", "3", "autosave-2.json", {"autosave-2.json", "autosave.json"}},
        {"Restore:1", "2", "autosave.json", {"autosave.json", "autosave-2.json"}},
        // Only the chosen one steps back; the other is asked about alone.
        {"Start fresh", "1.201179", "autosave-2.json", {"autosave.json"}},
        {"Start fresh:1", "1.201179", "autosave.json", {"autosave-2.json"}},
    };
    // The order goes by the files' times, set here however coarse the file system's clock.
    const QDateTime now = QDateTime::currentDateTime();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        QTemporaryDir dir;
        ASSERT_TRUE(writeKeptAt(dir.filePath("autosave.json"), contents(two), now.addSecs(-3600)));
        ASSERT_TRUE(writeKeptAt(dir.filePath("autosave-2.json"), contents(three), now.addSecs(-60)));
        {
            Answers answers({c.answer});
            auto dlg = start(dir.path());
            ASSERT_TRUE(settled(*dlg));
            ASSERT_EQ(answers.asked.size(), 1) << answers.asked.join('\n').toStdString(); // nothing else
            EXPECT_TRUE(answers.asked[0].startsWith("restoreSessions: Restore the last session? "))
                << answers.asked[0].toStdString();
            EXPECT_EQ(answers.asked[0].count("the fields' figures"), 2) << answers.asked[0].toStdString();
            ASSERT_EQ(answers.listed.size(), 1);
            EXPECT_EQ(answers.listed[0], QStringList({dir.filePath("autosave-2.json"), dir.filePath("autosave.json")}));
            EXPECT_EQ(field(*dlg, IDC_MASS)->text(), c.mass);
            EXPECT_EQ(dlg->sessionStore()->path(), dir.filePath(c.writes));
            dlg->reject();
        }
        Answers escape({});
        auto next = start(dir.path());
        ASSERT_TRUE(settled(*next));
        ASSERT_EQ(escape.asked.size(), 1) << escape.asked.join('\n').toStdString();
        QStringList files;
        for (const QString& name : c.asksNext)
            files << dir.filePath(name);
        if (files.size() > 1) {
            ASSERT_EQ(escape.listed.size(), 1);
            EXPECT_EQ(escape.listed[0], files);
        } else {
            EXPECT_TRUE(escape.asked[0].startsWith("restoreSession: ")) << escape.asked[0].toStdString();
            EXPECT_TRUE(escape.asked[0].contains(QDir::toNativeSeparators(files[0]))) << escape.asked[0].toStdString();
        }
        next->reject();
    }
}

TEST(SessionKept, TwoProgramsAtOnceKeepTwoFilesAndBothAreOfferedNextTime)
{
    QTemporaryDir dir;
    {
        auto first = start(dir.path());
        ASSERT_TRUE(settled(*first));
        auto second = start(dir.path());
        ASSERT_TRUE(settled(*second));
        EXPECT_EQ(first->sessionStore()->path(), dir.filePath("autosave.json"));
        EXPECT_EQ(second->sessionStore()->path(), dir.filePath("autosave-2.json"));
        ASSERT_TRUE(openAnalysis(*first));
        ASSERT_TRUE(openAnalysis(*second));
        ASSERT_TRUE(type(*first, IDC_AGILITY, "0.5"));
        ASSERT_TRUE(type(*second, IDC_MASS, "3"));
        QTest::keyClicks(second->analysisWindow()->workbench()->shipNameEdit(), "Kestrel");
        first->reject();  // Escape
        second->accept(); // OK
    }
    ASSERT_EQ(readSession(dir.filePath("autosave.json"))->current.agility, 0.5);
    ASSERT_EQ(readSession(dir.filePath("autosave-2.json"))->current.mass, 3);
    const QStringList both{dir.filePath("autosave.json"), dir.filePath("autosave-2.json")};

    // One question about both, each row with what it holds and the ship's name.
    {
        Answers answers({"Restore"});
        auto next = start(dir.path());
        ASSERT_TRUE(settled(*next));
        ASSERT_EQ(answers.asked.size(), 1) << answers.asked.join('\n').toStdString();
        EXPECT_EQ(answers.asked[0].count("2 entries"), 2) << answers.asked[0].toStdString();
        EXPECT_EQ(answers.asked[0].count("Kestrel"), 1) << answers.asked[0].toStdString();
        ASSERT_EQ(answers.listed.size(), 1);
        QStringList listed = answers.listed[0], sorted = both;
        std::sort(listed.begin(), listed.end());
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(listed, sorted);
        // The one restored (the newest) is the one this program now writes; the other is left
        // as it was, for the next start.
        const QString restored = next->sessionStore()->path();
        EXPECT_EQ(restored, answers.listed[0].value(0));
        const bool secondRestored = restored == dir.filePath("autosave-2.json");
        EXPECT_EQ(field(*next, IDC_MASS)->text(), secondRestored ? "3" : "1.201179");
        const auto other = readSession(secondRestored ? both[0] : both[1]);
        ASSERT_TRUE(other);
        EXPECT_EQ(other->current.mass, secondRestored ? 1.201179 : 3);
        next->reject();
    }

    Answers again({});
    auto last = start(dir.path());
    ASSERT_TRUE(settled(*last));
    ASSERT_EQ(again.listed.size(), 1) << again.asked.join('\n').toStdString();
    EXPECT_EQ(again.listed[0].size(), 2);
}

TEST(SessionKept, TheFileOfAProgramThatCrashedIsOfferedAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeOneEntry(dir.filePath("autosave.json")));
    // A lock file as a program leaves it when it dies: this one's, with the number of a
    // process that cannot exist (Linux numbers processes below 2^22, its largest pid_max;
    // no child is started, as a fork would blind ThreadSanitizer).
    QByteArray lock;
    {
        QLockFile ours(dir.filePath("model.lock"));
        ASSERT_TRUE(ours.tryLock(0));
        QFile written(dir.filePath("model.lock"));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        lock = written.readAll();
    }
    constexpr qint64 Gone = qint64(1) << 22;
    lock.replace(0, lock.indexOf('\n'), QByteArray::number(Gone));
    QFile stale(dir.filePath("autosave.json.lock"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(lock);
    stale.close();

    Answers answers({"Start fresh"});
    auto dlg = start(dir.path());
    ASSERT_TRUE(settled(*dlg));
    EXPECT_EQ(answers.asked.size(), 1);
    EXPECT_EQ(dlg->sessionStore()->path(), dir.filePath("autosave.json"));
}

TEST(SessionKept, AFolderThatCannotBeWrittenIsToldOnceAndTheSessionStays)
{
    // A folder that cannot be made (its parent is a file: true for every user, root too).
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    {
        Answers answers({});
        auto dlg = start(dir.filePath("file/trevalo"));
        ASSERT_TRUE(settled(*dlg));
        EXPECT_TRUE(dlg->sessionStore()->path().isEmpty());
        EXPECT_EQ(notKeptBoxes(*dlg), 1);
        ASSERT_TRUE(openAnalysis(*dlg));
        ASSERT_TRUE(type(*dlg, IDC_AGILITY, "0.5"));
        EXPECT_EQ(notKeptBoxes(*dlg), 1);
        dlg->reject();
        EXPECT_TRUE(answers.asked.isEmpty()); // nothing modal, not even at the close
    }

    // A file that stops being writable (here a folder in its place, as a full disk would
    // refuse it): one message for the run of failures, the history kept.
    auto dlg = start(dir.path());
    ASSERT_TRUE(settled(*dlg));
    SessionStore* store = dlg->sessionStore();
    ASSERT_TRUE(QDir(dir.path()).mkdir("autosave.json"));
    ASSERT_TRUE(openAnalysis(*dlg));
    for (const char* agility : {"0.5", "0.25", "0.125"}) {
        ASSERT_TRUE(type(*dlg, IDC_AGILITY, agility));
        store->writeNow();
        ASSERT_TRUE(waitUntil([&] { return !store->writing(); }));
        EXPECT_FALSE(store->failure().isEmpty());
    }
    EXPECT_EQ(notKeptBoxes(*dlg), 1);
    EXPECT_EQ(dlg->analysisWindow()->workbench()->history().entries().front().figures.agility, 0.125);

    // Once it can be written again, it is, and a later failure is told again.
    ASSERT_TRUE(QDir(dir.path()).rmdir("autosave.json"));
    ASSERT_TRUE(type(*dlg, IDC_AGILITY, "1"));
    store->writeNow();
    ASSERT_TRUE(waitUntil([&] { return !store->writing(); }));
    EXPECT_TRUE(store->failure().isEmpty());
    EXPECT_EQ(readSession(dir.filePath("autosave.json"))->current.agility, 1);
    dlg->reject();
}
