/*
 * Tests the main dialog CKeshDlg as a user meets it: its controls, texts, tab order and layout on
 * opening, the Enter, Escape and F1 keys, its context menus and About box, and the lifetime of the
 * motion state's lock. The fixture gives each test a fresh dialog that is shown and active. Tests
 * outside the fixture build their own dialog, so they can watch what happens during show or under
 * DoModal. Windows that the code opens are answered by whenShown callbacks, which are registered
 * before the action that opens them.
 */
#include "app/aboutdlg.h"
#include "app/keshdlg.h"
#include "motion/motionstate.h"
#include "platform/criticalsection.h"
#include "res/resource.h"
#include "res/resources.h"
#include "tests/support/modal.h"

#include <QAccessible>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using testsupport::whenShown;

namespace {

// Chooses which widget class and flags the opening test checks for an entry: the two button kinds
// differ only in isDefault, and Input and Readout differ only in isReadOnly.
enum class Kind { DefaultButton, Button, Input, Readout, Label, CheckBox };

// One control as the dialog should open: its dialog id, its initial text in UTF-8, where an empty
// text means the field starts blank, and its kind.
struct Expected {
    int id;
    const char* text;
    Kind kind;
};

// Every control with an id, in tab order, then the labels.
const Expected focusable[] = {
    {IDOK, "OK", Kind::DefaultButton},         {IDCANCEL, "Cancel", Kind::Button},
    {IDC_START, "Start", Kind::Button},        {IDC_MAXSPEED, "9870", Kind::Input},
    {IDC_BASEORBIT, "5000", Kind::Input},      {IDC_MASS, "1.201179", Kind::Input},
    {IDC_AGILITY, "2.029725", Kind::Input},    {IDC_SPEED, "", Kind::Readout},
    {IDC_DISTANCE, "", Kind::Readout},         {IDC_TIMEFACTOR, "1", Kind::Input},
    {IDC_DELTA, "1", Kind::Input},             {IDC_FRAMES_SKIPPED, "", Kind::Readout},
    {IDC_REFRESH, "20", Kind::Input},          {IDC_CLEAR_EACH_FRAME, "Clear screen each frame", Kind::CheckBox},
};

// Label texts that must appear among the dialog's QLabel children; only their presence is checked,
// not their order or position.
const char* const labels[] = {"MaxSpeed", "BaseOrbit", "Mass", "Agility", "TimeFactor", "Delta", "Speed",
                              "Distance", "Red - Trajectory", "Green - Current course", "Aqua- Orbit circle",
                              "Refresh", "Frames skipped"};

// Walks the focus chain from w to the next widget that Tab stops on. It returns w itself if the
// chain wraps round with no other tab stop, and null if the chain ends, so callers compare the
// result rather than dereference it.
QWidget* nextTabStop(QWidget* w)
{
    QWidget* n = w->nextInFocusChain();
    while (n && n != w && !(n->focusPolicy() & Qt::TabFocus))
        n = n->nextInFocusChain();
    return n;
}

// The assertion in SetUp ends the test if the window never becomes active, because key clicks sent
// to an inactive dialog would not reach it.
class KeshDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }
    // Destroyed with the fixture after each test, whether or not the test has already closed the
    // dialog.
    CKeshDlg dlg;
};

} // namespace

TEST_F(KeshDialog, OpensWithEveryControlItsTextAndTabPlace)
{
    EXPECT_EQ(dlg.windowTitle(), "Trevalo");
    QWidget* previous = nullptr;
    for (const Expected& e : focusable) {
        SCOPED_TRACE(e.id);
        QWidget* w = dlg.GetDlgItem(e.id);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(dlg.GetDlgItemText(e.id), QString::fromUtf8(e.text));
        switch (e.kind) {
        case Kind::DefaultButton:
        case Kind::Button:
            ASSERT_NE(qobject_cast<QPushButton*>(w), nullptr);
            // Only OK is the default button; this is what lets Enter in a field press OK.
            EXPECT_EQ(qobject_cast<QPushButton*>(w)->isDefault(), e.kind == Kind::DefaultButton);
            break;
        case Kind::Input:
        case Kind::Readout: {
            auto* edit = qobject_cast<QLineEdit*>(w);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->isReadOnly(), e.kind == Kind::Readout);
            // Read-only readouts still stop Tab, so their place in the focus chain is checked like
            // that of any input.
            EXPECT_NE(edit->focusPolicy() & Qt::TabFocus, 0); // readouts take focus too
            break;
        }
        case Kind::CheckBox: {
            auto* box = qobject_cast<QCheckBox*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_FALSE(box->isChecked());
            EXPECT_FALSE(box->isTristate());
            EXPECT_EQ(box->layoutDirection(), Qt::RightToLeft); // text left of the box
            break;
        }
        case Kind::Label:
            break;
        }
        // Each control must be the next tab stop after the one before it, so the array order is
        // the required tab order; the first entry has nothing before it to check.
        if (previous) {
            EXPECT_EQ(nextTabStop(previous), w) << "tab order";
        }
        previous = w;
    }

    QStringList shown;
    for (QLabel* l : dlg.findChildren<QLabel*>())
        shown << l->text();
    for (const char* text : labels)
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;
    // No widget answers to IDC_GRAPH until Start is pressed.
    EXPECT_EQ(dlg.GetDlgItem(IDC_GRAPH), nullptr); // the surface exists only during a run
}

TEST_F(KeshDialog, LabelsAreNotCutAndNothingOverlapsTheGraphArea)
{
    for (QLabel* l : dlg.findChildren<QLabel*>()) {
        EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
        const QRect r = l->geometry();
        // No label may overlap the 600 x 600 square at the dialog's top left, where a run draws
        // its graph.
        EXPECT_FALSE(r.intersects(QRect(0, 0, 600, 600)) && r.left() < 600 && r.top() < 600)
            << l->text().toStdString();
    }
    EXPECT_GE(dlg.width(), 600);
    EXPECT_GE(dlg.height(), 600);
}

TEST_F(KeshDialog, OnALaptopScreenEveryControlStaysOnTheScreenAndReadable)
{
    // Run by ctest on an offscreen screen of 1366 x 768 (tests/support/screen-1366x768.json):
    // there the template's 768 pixels at this font and a title bar would run off the bottom,
    // so the dialog maps onto a shorter unit.
    const int room = QGuiApplication::primaryScreen()->availableGeometry().height();
    // On a taller screen the dialog has room to spare and the check proves nothing, so the test is
    // skipped rather than passed.
    if (room > 768)
        GTEST_SKIP() << "needs a screen at most 768 pixels high";
    // Estimates the title bar as two lines of the dialog's font plus 8 pixels. For example, a
    // 15-pixel font gives 38 pixels, so the dialog may be at most 730 pixels high on a 768-pixel
    // screen.
    const int titleBar = 2 * QFontMetrics(dlg.font()).height() + 8;
    EXPECT_LE(dlg.height() + titleBar, room);
    const QRect inside = dlg.rect();
    for (QWidget* w : dlg.findChildren<QWidget*>()) {
        // Only visible direct children are checked, because a nested widget's geometry is in its
        // parent's coordinates, not the dialog's.
        if (!w->isVisible() || w->parentWidget() != &dlg)
            continue;
        EXPECT_TRUE(inside.contains(w->geometry())) << w->metaObject()->className();
        if (auto* l = qobject_cast<QLabel*>(w)) {
            // A label shorter than its size hint would clip its text.
            EXPECT_GE(l->height(), l->sizeHint().height()) << l->text().toStdString();
        }
    }
}

TEST_F(KeshDialog, EnterInAFieldPressesOk)
{
    dlg.GetDlgItem(IDC_MASS)->setFocus();
    QTest::keyClick(dlg.GetDlgItem(IDC_MASS), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.isDestroyed());
    // Accepting the dialog releases the motion state's lock.
    EXPECT_FALSE(motion::motionState.stateLock.isValid());
}

TEST_F(KeshDialog, EscapePressesCancel)
{
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(dlg.isDestroyed());
}

TEST_F(KeshDialog, EnterOnAFocusedPushButtonPressesThatButton)
{
    auto* start = qobject_cast<QPushButton*>(dlg.GetDlgItem(IDC_START));
    start->setFocus();
    QTest::keyClick(start, Qt::Key_Return);
    EXPECT_FALSE(dlg.isDestroyed());
    // A run has started, so the graph surface exists; pressing Start again ends the run, and the
    // surface goes with it.
    EXPECT_NE(dlg.graphSurface(), nullptr); // Start was pressed, not OK
    dlg.OnBnClickedStart();
    EXPECT_EQ(dlg.graphSurface(), nullptr);
}

TEST_F(KeshDialog, TheContextMenuEndsWithTheAboutItemWhichOpensTheAboutBox)
{
    QString aboutText;
    QStringList menuItems;
    whenShown<QMenu>(
        [&](QMenu* menu) {
            for (QAction* a : menu->actions())
                menuItems << (a->isSeparator() ? QStringLiteral("-") : a->text());
            // This watcher is nested in the menu's and set up before the menu's last action is
            // triggered, because triggering that action opens the About box.
            whenShown<CAboutDlg>([&](CAboutDlg* about) {
                for (QLabel* l : about->findChildren<QLabel*>())
                    aboutText += l->text() + "\n";
                for (QLabel* l : about->findChildren<QLabel*>()) {
                    // Labels flagged with the iconControl property must actually hold a picture.
                    if (l->property("iconControl").toBool()) {
                        EXPECT_FALSE(l->pixmap().isNull());
                    }
                }
                QTest::keyClick(about, Qt::Key_Escape);
            });
            menu->actions().back()->trigger();
            menu->close();
        },
        true);
    // The point lies to the right of the graph square, and the event is sent to the dialog itself,
    // so it is the dialog's own menu that opens.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(700, 100), dlg.mapToGlobal(QPoint(700, 100)));
    QApplication::sendEvent(&dlg, &event);
    // Lets the queued menu and About box events run before the results are checked.
    testsupport::pumpEvents(50);

    ASSERT_GE(menuItems.size(), 2);
    // A separator must come just before the About item.
    EXPECT_EQ(menuItems[menuItems.size() - 2], "-");
    EXPECT_EQ(menuItems.back(), "&About Trevalo...");
    // One version everywhere: the About box says the version record's text, as --version does.
    const res::VersionInfo& version = res::versionInfo();
    EXPECT_TRUE(aboutText.contains(QStringLiteral("Trevalo Version ") + QString::fromLatin1(version.fileVersionText) + "\n"))
        << aboutText.toStdString();
    // Rebuilds a four-part dotted text from the numeric version fields; both version texts must
    // equal it, so the numbers and strings of the version record cannot disagree.
    const QString fixed = QStringLiteral("%1.%2.%3.%4")
                              .arg(version.fileVersion[0])
                              .arg(version.fileVersion[1])
                              .arg(version.fileVersion[2])
                              .arg(version.fileVersion[3]);
    EXPECT_EQ(fixed, QString::fromLatin1(version.fileVersionText));
    EXPECT_EQ(fixed, QString::fromLatin1(version.productVersionText));
    EXPECT_FALSE(dlg.isDestroyed()); // the main dialog carries on
}

TEST_F(KeshDialog, FieldsKeepTheirEditMenuWithTheAboutItemAfterIt)
{
    QStringList menuItems;
    whenShown<QMenu>(
        [&](QMenu* menu) {
            for (QAction* a : menu->actions())
                menuItems << (a->isSeparator() ? QStringLiteral("-") : a->text());
            menu->close();
        },
        true);
    QWidget* field = dlg.GetDlgItem(IDC_MAXSPEED);
    // Sent to the field itself, so the field's edit menu is the one that opens, with the About
    // item added.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2), field->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(field, &event);
    ASSERT_GE(menuItems.size(), 4);
    EXPECT_TRUE(menuItems.join(' ').contains("Copy"));
    EXPECT_EQ(menuItems.back(), "&About Trevalo...");
}

TEST_F(KeshDialog, F1OpensTheAboutBoxWhileARunGoesOnDrawing)
{
    // A time factor of 100 moves the position every frame, so lastDrawnStep changes within the
    // wait below.
    dlg.SetDlgItemText(IDC_TIMEFACTOR, "100"); // a new position every frame
    dlg.OnBnClickedStart();
    bool drewInAbout = false;
    bool opened = false;
    whenShown<CAboutDlg>([&](CAboutDlg* about) {
        opened = true;
        EXPECT_EQ(about->windowTitle(), "About Trevalo");
        const std::int32_t before = motion::motionState.lastDrawnStep;
        // The main dialog's timer keeps drawing meanwhile.
        drewInAbout = testsupport::waitUntil([before] { return motion::motionState.lastDrawnStep != before; });
        QTest::keyClick(about, Qt::Key_Escape);
    });
    QTest::keyClick(&dlg, Qt::Key_F1);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(drewInAbout);
    // Stops the run before the fixture destroys the dialog.
    dlg.OnBnClickedStart();
}

TEST(KeshDialogLock, AFailedLockIsReportedAndNeverUsed)
{
    // Every creation of a critical section fails until this is turned off below; it is set before
    // the dialog is built, so the dialog's first attempt fails.
    platform::CriticalSection::failCreationForTesting(true);
    QString message;
    {
        CKeshDlg dlg;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            message = box->text();
            box->accept();
        });
        // The lock is first created during show, so the failure message appears within this call.
        dlg.show();
        EXPECT_EQ(message, "OMG, can't create critical section");
        EXPECT_FALSE(motion::motionState.stateLock.isValid());
        // Even without a lock, the fields still show their defaults.
        EXPECT_EQ(dlg.GetDlgItemText(IDC_MAXSPEED), "9870"); // the dialog opens with its defaults

        // Start tries again; while creation still fails it says so and stays idle.
        message.clear();
        whenShown<QMessageBox>([&](QMessageBox* box) {
            message = box->text();
            box->accept();
        });
        dlg.OnBnClickedStart();
        EXPECT_EQ(message, "OMG, can't create critical section");
        EXPECT_EQ(dlg.graphSurface(), nullptr);

        // Once creation succeeds, Start makes the lock and begins a run.
        platform::CriticalSection::failCreationForTesting(false);
        dlg.OnBnClickedStart();
        EXPECT_NE(dlg.graphSurface(), nullptr);
        dlg.reject();
    }
    // Leaving the scope destroys the dialog, and the lock goes with it.
    EXPECT_FALSE(motion::motionState.stateLock.isValid());
}

TEST(KeshDialogLoop, RunsWithoutModalityAndEnterEndsIt)
{
    // A modal main dialog is kept above the analysis window by window managers.
    CKeshDlg dlg;
    bool modal = true;
    // This zero timer fires once DoModal's event loop is running, so it sees the dialog as DoModal
    // has left it.
    QTimer::singleShot(0, &dlg, [&] {
        modal = dlg.isModal() || QApplication::activeModalWidget() == &dlg;
        dlg.GetDlgItem(IDC_MASS)->setFocus();
        QTest::keyClick(dlg.GetDlgItem(IDC_MASS), Qt::Key_Return);
    });
    // After HangMs this rejects the dialog, so a hang ends as Rejected and fails the check instead
    // of stalling the suite.
    QTimer::singleShot(testsupport::HangMs, &dlg, [&] { dlg.reject(); }); // tells a hang from a pass
    EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
    EXPECT_FALSE(modal);
    EXPECT_TRUE(dlg.isDestroyed());
}

TEST(KeshDialogLifetime, ClosingWithoutARunReleasesTheLock)
{
    CKeshDlg dlg;
    dlg.show();
    // The lock exists once the dialog is shown, even though no run has started.
    EXPECT_TRUE(motion::motionState.stateLock.isValid());
    dlg.reject();
    EXPECT_FALSE(motion::motionState.stateLock.isValid());
}

TEST(KeshDialogAccessibility, FieldsAndReadoutsAreNamedByTheirLabels)
{
    CKeshDlg dlg;
    dlg.show();
    const std::pair<int, const char*> named[] = {
        {IDC_MAXSPEED, "MaxSpeed"}, {IDC_BASEORBIT, "BaseOrbit"}, {IDC_MASS, "Mass"},
        {IDC_AGILITY, "Agility"},   {IDC_TIMEFACTOR, "TimeFactor"}, {IDC_DELTA, "Delta"},
        {IDC_REFRESH, "Refresh"},   {IDC_FRAMES_SKIPPED, "Frames skipped"}, {IDC_SPEED, "Speed"},
        {IDC_DISTANCE, "Distance"},
    };
    // Each field's accessible name must be its label's text and its role must be editable text,
    // read-only readouts included.
    for (const auto& [id, name] : named) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(dlg.GetDlgItem(id));
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->text(QAccessible::Name), name);
        EXPECT_EQ(a->role(), QAccessible::EditableText);
    }
    dlg.reject();
}
