// The session kept for the next start: written after a change and when the dialog
// closes, offered back with what it held, and a session opened over unsaved entries asked
// about first.
#include "tests/app/workbench/sessiontesting.h"

#include <gtest/gtest.h>

using namespace sessiontesting;

TEST(SessionKept, IsWrittenAfterAChangeAndWhenEnterClosesTheDialogThenOfferedBack)
{
    QTemporaryDir dir;
    const QString autosave = dir.filePath("autosave.json");
    {
        auto dlg = start(dir.path());
        ASSERT_TRUE(settled(*dlg));
        SessionStore* store = dlg->sessionStore();
        EXPECT_EQ(store->path(), autosave);
        ASSERT_TRUE(openAnalysis(*dlg));
        ASSERT_TRUE(type(*dlg, IDC_AGILITY, "0.5"));
        // The debounce is not waited for: its end is called.
        EXPECT_TRUE(store->pending());
        store->writeNow();
        ASSERT_TRUE(waitUntil([&] { return !store->writing(); }));
        const auto written = readSession(autosave);
        ASSERT_TRUE(written);
        ASSERT_EQ(written->history.size(), 2u);
        EXPECT_EQ(written->history[0].figures.agility, 0.5);

        // A newcomer's way to apply a value: Enter in the field, which closes the dialog
        // at once, before the value is even analysed.
        field(*dlg, IDC_MASS)->selectAll();
        QTest::keyClicks(field(*dlg, IDC_MASS), "2");
        QTest::keyClick(field(*dlg, IDC_MASS), Qt::Key_Return);
        ASSERT_TRUE(dlg->isDestroyed());
        EXPECT_FALSE(store->pending());
        const auto closing = readSession(autosave);
        ASSERT_TRUE(closing);
        EXPECT_EQ(closing->current.mass, 2);
        EXPECT_EQ(closing->history.size(), 2u);
    }

    // The next start offers it back; Restore brings the history and the fields.
    Answers answers({"Restore"});
    auto next = start(dir.path());
    ASSERT_TRUE(settled(*next));
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked[0].startsWith("restoreSession: Restore the last session? It holds 2 entries"))
        << answers.asked[0].toStdString();
    EXPECT_EQ(next->sessionStore()->path(), autosave);
    AnalysisWindow* win = next->analysisWindow();
    ASSERT_NE(win, nullptr);
    ASSERT_TRUE(waitUntil([&] { return win->shown() && !win->busy() && !win->workbench()->recomputing(); }));
    EXPECT_EQ(field(*next, IDC_MASS)->text(), "2");
    const auto& entries = win->workbench()->history().entries();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries.back().figures.agility, 2.029725);
    next->reject();

    // Nothing is asked when the session kept holds no entries.
    std::string why;
    QFile empty(autosave);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.write(QByteArray::fromStdString(*ship::writeSession({}, why)));
    empty.close();
    Answers none({});
    auto fresh = start(dir.path());
    ASSERT_TRUE(settled(*fresh));
    EXPECT_TRUE(none.asked.isEmpty());
    EXPECT_EQ(fresh->analysisWindow(), nullptr);
}

TEST(SessionKept, TheShipsNameIsKeptAndComesBackWithTheSession)
{
    QTemporaryDir dir;
    const QString autosave = dir.filePath("autosave.json");
    {
        auto dlg = start(dir.path());
        ASSERT_TRUE(settled(*dlg));
        ASSERT_TRUE(openAnalysis(*dlg));
        ASSERT_TRUE(type(*dlg, IDC_AGILITY, "0.5"));
        QTest::keyClicks(dlg->analysisWindow()->workbench()->shipNameEdit(), "Kestrel");
        SessionStore* store = dlg->sessionStore();
        EXPECT_TRUE(store->pending());
        store->writeNow();
        ASSERT_TRUE(waitUntil([&] { return !store->writing(); }));
        const auto written = readSession(autosave);
        ASSERT_TRUE(written);
        EXPECT_EQ(written->name, "Kestrel");
        dlg->reject();
    }
    Answers answers({"Restore"});
    auto next = start(dir.path());
    ASSERT_TRUE(settled(*next));
    ASSERT_EQ(answers.asked.size(), 1);
    AnalysisWindow* win = next->analysisWindow();
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->workbench()->shipName(), "Kestrel");
    EXPECT_EQ(win->windowTitle(), "Kestrel - Orbit analysis");
    next->reject();
}

TEST(SessionKept, StartingFreshKeepsOneStepBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeOneEntry(dir.filePath("autosave.json")));

    Answers answers({"Start fresh"});
    auto dlg = start(dir.path());
    ASSERT_TRUE(settled(*dlg));
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked[0].contains("It holds 1 entry, kept ")) << answers.asked[0].toStdString();
    EXPECT_EQ(dlg->analysisWindow(), nullptr);
    EXPECT_FALSE(QFile::exists(dir.filePath("autosave.json")));
    EXPECT_TRUE(readSession(dir.filePath("autosave.previous.json")));
    EXPECT_EQ(dlg->sessionStore()->path(), dir.filePath("autosave.json"));
}

// Escape on the question decides nothing: the session is left to be offered again, and
// this program writes a file of its own.
TEST(SessionKept, EscapeOnTheQuestionLeavesTheSessionForTheNextStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeOneEntry(dir.filePath("autosave.json")));
    for (int pass = 0; pass < 2; ++pass) {
        Answers escape({});
        auto dlg = start(dir.path());
        ASSERT_TRUE(settled(*dlg));
        ASSERT_EQ(escape.asked.size(), 1) << pass;
        EXPECT_EQ(dlg->analysisWindow(), nullptr);
        EXPECT_EQ(dlg->sessionStore()->path(), dir.filePath("autosave-2.json"));
        EXPECT_FALSE(QFile::exists(dir.filePath("autosave.previous.json")));
        dlg->reject();
        const auto left = readSession(dir.filePath("autosave.json"));
        ASSERT_TRUE(left);
        EXPECT_EQ(left->history.size(), 1u);
    }
}

// A program started while another asks its question is not told that every file is
// taken: it gets one of its own, and the one asking still gets one when it settles.
// A newer version's file, left in place on purpose, is told of once, not at every start;
// again once that version has written it anew.
TEST(SessionKept, TheFiguresTypedWithoutTheAnalysisWindowComeBack)
{
    QTemporaryDir dir;
    {
        auto dlg = start(dir.path());
        ASSERT_TRUE(settled(*dlg));
        testsupport::typeInto(*dlg, IDC_AGILITY, "0.5");
        ASSERT_TRUE(waitUntil([&] { return !dlg->figuresSettling(); }));
        dlg->accept(); // Enter, the analysis window never opened
    }
    ASSERT_EQ(readSession(dir.filePath("autosave.json"))->current.agility, 0.5);

    {
        Answers answers({"Restore"});
        auto next = start(dir.path());
        ASSERT_TRUE(settled(*next));
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_TRUE(answers.asked[0].contains("the fields' figures")) << answers.asked[0].toStdString();
        EXPECT_EQ(field(*next, IDC_AGILITY)->text(), "0.5");
        EXPECT_EQ(next->sessionStore()->path(), dir.filePath("autosave.json"));
        next->reject();
    }

    // Figures at the defaults are nothing to offer.
    {
        Answers fresh({"Start fresh"});
        auto again = start(dir.path());
        ASSERT_TRUE(settled(*again));
        EXPECT_EQ(fresh.asked.size(), 1);
        again->reject();
    }
    Answers nothing({});
    auto last = start(dir.path());
    ASSERT_TRUE(settled(*last));
    EXPECT_TRUE(nothing.asked.isEmpty()) << nothing.asked.join('|').toStdString();
}

// Each start that answers Later keeps its own session beside the one it was asked about:
// the next start asks about them all in one question, newest first, and keeps every one it
// does not restore for the start after, so no session is ever left unasked behind another.
TEST(SessionKept, OpeningASessionOverUnsavedEntriesAsksFirst)
{
    QTemporaryDir dir;
    std::string why;
    ship::Session other;
    other.current.agility = 3;
    other.history.push_back({other.current, "other", "", false, false});
    const QString otherPath = dir.filePath("other.json");
    QFile file(otherPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(*ship::writeSession(other, why)));
    file.close();

    const struct {
        const char* answer;
        bool opened;
        bool saved;
    } cases[] = {{"Cancel", false, false}, {"Discard", true, false}, {"Save", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        CKeshDlg dlg;
        dlg.show();
        ASSERT_TRUE(openAnalysis(dlg));
        WorkbenchController* bench = dlg.analysisWindow()->workbench();
        {
            // The figures the window opened with alone are nothing to save.
            Answers none({});
            EXPECT_FALSE(bench->unsaved());
            ASSERT_TRUE(dlg.openFile(otherPath));
            EXPECT_TRUE(none.asked.isEmpty());
        }
        ASSERT_TRUE(type(dlg, IDC_AGILITY, "0.5"));
        ASSERT_TRUE(bench->unsaved());
        const QString savedPath = dir.filePath(QStringLiteral("saved-%1.json").arg(c.answer));
        Answers answers({c.answer}, savedPath);
        EXPECT_EQ(dlg.openFile(otherPath), c.opened);
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_TRUE(answers.asked[0].startsWith("saveFirst: The history holds entries not saved"));
        EXPECT_EQ(answers.fileDialogs, c.saved ? 1 : 0);
        EXPECT_EQ(QFile::exists(savedPath), c.saved);
        const auto& entries = bench->history().entries();
        EXPECT_EQ(entries.size(), c.opened ? 1u : 2u);
        EXPECT_EQ(entries.front().figures.agility, c.opened ? 3 : 0.5);
        if (c.saved) {
            EXPECT_EQ(readSession(savedPath)->history.front().figures.agility, 0.5);
        }
        dlg.reject();
    }
}

// A restored session is held in no file the user chose: opening another over it asks
// first, or the kept copy, its only one, would be written over a second later.
TEST(SessionKept, OpeningASessionOverARestoredOneAsksFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeOneEntry(dir.filePath("autosave.json")));
    const QString otherPath = dir.filePath("other.json");
    ASSERT_TRUE(writeOneEntry(otherPath));
    std::unique_ptr<CKeshDlg> dlg;
    {
        Answers restore({"Restore"});
        dlg = start(dir.path());
        ASSERT_TRUE(settled(*dlg));
    }
    ASSERT_NE(dlg->analysisWindow(), nullptr);
    WorkbenchController* bench = dlg->analysisWindow()->workbench();
    EXPECT_TRUE(bench->unsaved());
    Answers cancel({"Cancel"});
    EXPECT_FALSE(dlg->openFile(otherPath));
    ASSERT_EQ(cancel.asked.size(), 1);
    EXPECT_TRUE(cancel.asked[0].startsWith("saveFirst: ")) << cancel.asked[0].toStdString();
    dlg->reject();
}

TEST(SessionKept, TheNotKeptMessageShowsOverTheWindowInUse)
{
    QTemporaryDir dir;
    auto dlg = start(dir.path());
    ASSERT_TRUE(settled(*dlg));
    SessionStore* store = dlg->sessionStore();
    ASSERT_TRUE(openAnalysis(*dlg));
    ASSERT_TRUE(type(*dlg, IDC_AGILITY, "0.5"));
    dlg->analysisWindow()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg->analysisWindow()));
    // The user is in the analysis window when the file stops being writable.
    store->writeNow();
    ASSERT_TRUE(waitUntil([&] { return !store->writing(); }));
    ASSERT_EQ(notKeptBoxes(*dlg), 0);
    ASSERT_TRUE(QFile::remove(dir.filePath("autosave.json")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("autosave.json"));
    store->changed();
    store->writeNow();
    ASSERT_TRUE(waitUntil([&] { return !store->writing() && notKeptBoxes(*dlg) == 1; }));
    const QMessageBox* box = dlg->findChild<QMessageBox*>(QStringLiteral("sessionNotKept"));
    ASSERT_NE(box, nullptr);
    // Its window is the analysis window's, so it stands above it, not behind.
    EXPECT_EQ(box->parentWidget(), dlg->analysisWindow());
    dlg->reject();
}

TEST(SessionKept, CtrlShiftSSavesTheSessionFromTheDialogsFields)
{
    QTemporaryDir dir;
    const QString saved = dir.filePath("saved.json");
    Answers answers({}, saved);
    auto dlg = start(dir.path());
    ASSERT_TRUE(settled(*dlg));
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    QLineEdit* agility = field(*dlg, IDC_AGILITY);
    agility->setFocus();
    QTest::keyClick(agility, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(saved); }));
    EXPECT_EQ(answers.fileDialogs, 1);
    EXPECT_TRUE(readSession(saved).has_value());
    dlg->reject();
}
