#include "app/keshdlg.h"

#include "app/aboutdlg.h"
#include "app/analysis/analysiswindow.h"
#include "display/drawing.h"
#include "motion/motionstate.h"
#include "platform/savefile.h"
#include "res/resource.h"
#include "res/resources.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QShortcut>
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
}

QKeySequence CKeshDlg::analysisShortcut()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A);
}

void CKeshDlg::openAnalysis()
{
    if (!analysis_) {
        analysis_ = new AnalysisWindow(this);
        analysis_->placeBeside(this);
        // Beside the dialog, never above it: a window with a parent is its transient, which
        // window managers keep on top of it, over the fields.
        analysis_->winId();
        if (QWindow* handle = analysis_->windowHandle())
            handle->setTransientParent(nullptr);
        if (session_) {
            analysis_->loadSession(*session_);
            session_.reset();
        }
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
    if (startup_.session)
        openSession(*startup_.session);
}

void CKeshDlg::openSession(const ship::Session& session)
{
    if (analysis_)
        analysis_->loadSession(session);
    else
        session_ = session;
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
    shipName_ = contents->ship.name;
    shipNote_ = contents->ship.note;
    setFigures(contents->ship.figures);
    if (contents->session)
        openSession(*contents->session);
    return true;
}

std::optional<std::string> CKeshDlg::shipText(const QString& title)
{
    std::string error;
    auto text = ship::writeShip({shipName_, shipNote_, figures()}, error);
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
