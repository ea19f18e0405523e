#include "app/keshdlg.h"

#include "app/aboutdlg.h"
#include "app/analysis/analysiswindow.h"
#include "app/workbench/keptsessionsbox.h"
#include "app/workbench/sessionstore.h"
#include "app/workbench/workbenchcontroller.h"
#include "display/drawing.h"
#include "motion/motionstate.h"
#include "platform/savefile.h"
#include "res/resource.h"
#include "res/resources.h"
#include "tuning/figurehelp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

namespace {

const QString ShipFilter = QStringLiteral("Ship and session files (*.json);;All files (*)");

} // namespace

CKeshDlg::CKeshDlg()
    : run::RunDialog(res::keshDialogTemplate())
    , appIcon(res::appIcon())
{
    connect(qobject_cast<QAbstractButton*>(GetDlgItem(IDC_START)), &QAbstractButton::clicked, this,
            &CKeshDlg::OnBnClickedStart);
    // This platform has no window menu a program can extend, so the About item lives in
    // the context menus of the dialog and its fields, and on F1.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
    auto* analysis = new QShortcut(analysisShortcut(), this);
    connect(analysis, &QShortcut::activated, this, &CKeshDlg::openAnalysis);
    auto* open = new QShortcut(QKeySequence::Open, this);
    connect(open, &QShortcut::activated, this, &CKeshDlg::askOpen);
    auto* save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, this, &CKeshDlg::askSave);
    // "Save session as..." lives in the analysis window; its key works here too.
    auto* saveSession = new QShortcut(saveSessionShortcut(), this);
    connect(saveSession, &QShortcut::activated, this, [this] {
        openAnalysis();
        analysis_->workbench()->saveSessionAs();
    });
    connect(this, &run::RunDialog::figuresChanged, this, &CKeshDlg::sessionChanged);
    // What each figure means and its unit, in the words the analysis window uses too.
    for (const motion::FieldInfo& info : motion::Fields)
        if (!info.checkBox)
            GetDlgItem(info.id)->setToolTip(QString::fromStdString(tuning::fieldHelp(info.field)));
}

QKeySequence CKeshDlg::analysisShortcut()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A);
}

QKeySequence CKeshDlg::saveSessionShortcut()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
}

void CKeshDlg::openAnalysis()
{
    if (!analysis_) {
        analysis_ = new AnalysisWindow(this);
        connect(analysis_->workbench(), &WorkbenchController::changed, this, &CKeshDlg::sessionChanged);
        if (session_) {
            analysis_->loadSession(*session_, sessionSaved_);
            session_.reset();
        }
        // From here on the ship's name is the workbench's, where it is shown and edited.
        analysis_->workbench()->setShipName(shipName_);
        analysis_->workbench()->setRequirements(requirements_);
        // Placed once the session's pins are in the comparison table: a panel left open
        // widens the window for their columns.
        analysis_->placeBeside(this);
        // Beside the dialog, never above it: a window with a parent is its transient, which
        // window managers keep on top of it, over the fields.
        analysis_->winId();
        if (QWindow* handle = analysis_->windowHandle())
            handle->setTransientParent(nullptr);
    }
    analysis_->show();
    analysis_->raise();
    analysis_->activateWindow();
}

CKeshDlg::~CKeshDlg()
{
    DestroyWindow();
}

void CKeshDlg::OnInitDialog()
{
    SetIcon(appIcon);
    gdiplusToken = display::startup();

    setFigures(ship::Figures{}); // the defaults of the table of figures
    applyStartupFields();

    createStateLock();
    // Once the dialog shows, so the questions have a window to stand over, and a session
    // given on the command line is seen at once rather than waiting for the menu.
    if (store_)
        QTimer::singleShot(0, this, &CKeshDlg::offerKeptSessions);
    if (startup_.session)
        QTimer::singleShot(0, this, [this] { openStartupSession(0); });
}

void CKeshDlg::openStartupSession(int tries)
{
    if (!session_ || isDestroyed())
        return;
    // The analysis window is placed from the dialog's frame, which a window manager adds a
    // moment after the dialog shows: wait for it (briefly; some platforms have none).
    const QWindow* handle = windowHandle();
    const bool framed = handle && handle->isExposed() && !handle->frameMargins().isNull();
    if ((!isVisible() || !framed) && tries < 25) {
        QTimer::singleShot(20, this, [this, tries] { openStartupSession(tries + 1); });
        return;
    }
    if (isVisible()) // else it waits for the menu, as a session opened before showing does
        openAnalysis();
}

void CKeshDlg::setSessionFolder(const QString& folder)
{
    delete store_;
    store_ = new SessionStore(folder, this);
    connect(store_, &SessionStore::failed, this, &CKeshDlg::sessionNotKept);
    store_->setSource([this] {
        ship::Session session;
        if (analysis_)
            session = analysis_->workbench()->session();
        else if (session_)
            session = *session_;
        else
            session.current = figures();
        if (!analysis_) {
            session.name = shipName_;
            session.requirements = requirements_;
        }
        return session;
    });
}

void CKeshDlg::offerKeptSessions()
{
    if (!store_ || isDestroyed())
        return;
    QStringList setAside;
    std::vector<SessionStore::Kept> kept = store_->claim(setAside);
    for (const QString& line : setAside)
        QMessageBox::warning(this, tr("Last session"),
                             tr("The last session could not be read: %1\nTrevalo starts fresh.").arg(line));
    QString restored;
    // A session given on the command line is the one wanted; the kept ones wait. Several
    // are asked about at once, so that none is left unasked behind another.
    if (!kept.empty() && !startup_.session && !isDestroyed()) {
        const KeptAnswer answer = askAboutKeptSessions(kept, windowTitle(), this);
        const SessionStore::Kept& k = kept[answer.chosen];
        if (answer.choice == KeptAnswer::Restore && !isDestroyed()) {
            restored = k.path;
            setFigures(k.session.current);
            openSession(k.session, false); // kept, not saved: opening another asks first
        } else if (answer.choice == KeptAnswer::StartFresh) {
            store_->discard(k.path);
        }
    }
    store_->settle(restored);
}

void CKeshDlg::sessionChanged()
{
    if (store_)
        store_->changed();
}

void CKeshDlg::sessionNotKept(const QString& why)
{
    // Not modal: typing goes on, and this is said once until a write works again. Over the
    // analysis window when the user is there, so it does not open behind it.
    QWidget* over = this;
    if (analysis_ && analysis_->isVisible() && QApplication::activeWindow() != this)
        over = analysis_;
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(),
                                tr("The session cannot be kept for the next start: %1.\n"
                                   "It stays in memory while Trevalo runs; \"Save session as...\" in the "
                                   "analysis window (Ctrl+Shift+S) keeps it in a file.")
                                    .arg(why),
                                QMessageBox::Ok, over);
    box->setObjectName(QStringLiteral("sessionNotKept"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

bool CKeshDlg::askToSaveFirst(const QString& path)
{
    QMessageBox box(QMessageBox::Question, tr("Open"),
                    tr("The history holds entries not saved in a session file. Save them before %1 replaces them?")
                        .arg(QFileInfo(path).fileName()),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("saveFirst"));
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        return analysis_ && analysis_->workbench()->saveSessionAs();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void CKeshDlg::setStartupFields(const StartupFields& fields)
{
    startup_ = fields;
}

void CKeshDlg::applyStartupFields()
{
    for (const auto& [id, text] : startup_.texts)
        SetDlgItemText(id, text);
    if (startup_.clearEachFrame)
        qobject_cast<QAbstractButton*>(GetDlgItem(IDC_CLEAR_EACH_FRAME))->setChecked(*startup_.clearEachFrame);
    if (startup_.ship) {
        shipName_ = startup_.ship->name;
        shipNote_ = startup_.ship->note;
        requirements_ = startup_.ship->requirements;
        shipUnknown_ = startup_.ship->unknown;
    }
    if (startup_.session)
        openSession(*startup_.session);
}

void CKeshDlg::openSession(const ship::Session& session, bool saved)
{
    shipName_ = session.name;
    requirements_ = session.requirements;
    if (analysis_) {
        analysis_->loadSession(session, saved);
    } else {
        session_ = session;
        sessionSaved_ = saved;
    }
    if (isVisible())
        openAnalysis();
}

bool CKeshDlg::openFile(const QString& path)
{
    std::string error;
    const auto contents = ship::readFile(QFile::encodeName(path).toStdString(), error);
    if (!contents) {
        QMessageBox::warning(this, tr("Open"), QString::fromStdString(error));
        return false;
    }
    if (contents->session && analysis_ && analysis_->workbench()->unsaved() && !askToSaveFirst(path))
        return false;
    shipName_ = contents->ship.name;
    shipNote_ = contents->ship.note;
    requirements_ = contents->ship.requirements;
    shipUnknown_ = contents->ship.unknown;
    if (analysis_) {
        analysis_->workbench()->setShipName(shipName_);
        // A ship file's requirements can be taken back with the window's Ctrl+Z, as its
        // figures can; a session's come with its own history.
        if (contents->session)
            analysis_->workbench()->setRequirements(requirements_);
        else
            analysis_->workbench()->openRequirements(requirements_);
    }
    setFigures(contents->ship.figures);
    if (contents->session)
        openSession(*contents->session);
    return true;
}

std::optional<std::string> CKeshDlg::shipText(const QString& title)
{
    std::string error;
    const std::string name = analysis_ ? analysis_->workbench()->shipName() : shipName_;
    const ship::Requirements& requirements = analysis_ ? analysis_->workbench()->requirements() : requirements_;
    // A file must hold what the panel shows: requirements shown but not in force are
    // refused rather than the ones in force written in their place.
    if (const std::string wrong = analysis_ ? analysis_->workbench()->requirementsNotInForce() : std::string();
        !wrong.empty()) {
        QMessageBox::warning(this, title,
                             tr("The requirements shown are not in force: %1. Mend the row or undo the edit, then "
                                "try again.")
                                 .arg(QString::fromStdString(wrong)));
        return std::nullopt;
    }
    auto text = ship::writeShip({name, shipNote_, figures(), requirements, shipUnknown_}, error);
    if (!text)
        QMessageBox::warning(this, title, QString::fromStdString(error));
    return text;
}

bool CKeshDlg::saveFigures(const QString& path)
{
    const QString title = tr("Save figures as");
    const auto text = shipText(title);
    if (!text)
        return false;
    const QString error = platform::saveFile(path, QByteArray::fromStdString(*text));
    if (!error.isEmpty()) {
        QMessageBox::warning(this, title, tr("%1: %2").arg(path, error));
        return false;
    }
    return true;
}

void CKeshDlg::copyFigures()
{
    if (const auto text = shipText(tr("Copy figures")))
        QApplication::clipboard()->setText(QString::fromStdString(*text));
}

void CKeshDlg::copyCommand()
{
    QApplication::clipboard()->setText(QString::fromStdString(ship::traceCommand(figures())));
}

void CKeshDlg::askOpen()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open"), QString(), ShipFilter);
    if (!path.isEmpty())
        openFile(path);
}

void CKeshDlg::askSave()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Save figures as"), QStringLiteral("ship.json"), ShipFilter);
    if (!path.isEmpty())
        saveFigures(path);
}

void CKeshDlg::PostNcDestroy()
{
    // However the dialog ended (Enter, Escape, OK, Cancel), the session is kept for the
    // next start; a failure not yet told is told now, as nothing else will.
    if (store_) {
        const bool told = !store_->failure().isEmpty();
        const QString error = store_->close();
        if (!error.isEmpty() && !told)
            QMessageBox::warning(nullptr, windowTitle(),
                                 tr("The session could not be kept for the next start: %1").arg(error));
    }
    display::shutdown(gdiplusToken);
    gdiplusToken = 0;
    // Every run has ended and its worker returned (OnDestroy), so nothing uses the lock.
    if (motion::motionState.stateLock.isValid())
        motion::motionState.stateLock.destroy();
}

void CKeshDlg::OnSysCommand(unsigned nID)
{
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.DoModal();
    } else if ((nID & 0xFFF0) == SC_CLOSE) {
        reject();
    }
}

void CKeshDlg::addSystemMenu(QMenu& menu)
{
    QAction* close = menu.addAction(tr("&Close"), this, [this] { OnSysCommand(SC_CLOSE); });
    close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    menu.addSeparator();
    menu.addAction(tr("&Open..."), this, &CKeshDlg::askOpen)->setShortcut(QKeySequence::Open);
    menu.addAction(tr("&Save figures as..."), this, &CKeshDlg::askSave)->setShortcut(QKeySequence::Save);
    menu.addAction(tr("Copy &figures"), this, &CKeshDlg::copyFigures);
    menu.addAction(tr("Copy as co&mmand"), this, &CKeshDlg::copyCommand);
    menu.addSeparator();
    QAction* analysis = menu.addAction(tr("Orbit &analysis..."), this, &CKeshDlg::openAnalysis);
    analysis->setShortcut(analysisShortcut());
    const QString about = res::loadString(IDS_ABOUTBOX);
    if (!about.isEmpty()) {
        menu.addSeparator();
        menu.addAction(about, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
    }
}

void CKeshDlg::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    addSystemMenu(menu);
    menu.exec(event->globalPos());
}

bool CKeshDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu) {
        // An edit box keeps its own Cut/Copy/Paste items; the window menu follows them.
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
            menu->addSeparator();
            addSystemMenu(*menu);
            menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    return run::RunDialog::eventFilter(watched, event);
}
