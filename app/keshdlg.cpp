#include "app/keshdlg.h"

#include "app/aboutdlg.h"
#include "app/workbench/analysiswindow.h"
#include "display/drawing.h"
#include "motion/motionstate.h"
#include "res/resource.h"
#include "res/resources.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>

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

    SetDlgItemInt(IDC_MAXSPEED, 9870, true);
    SetDlgItemInt(IDC_BASEORBIT, 5000, true);
    SetDlgItemText(IDC_MASS, QStringLiteral("1.201179"));
    SetDlgItemText(IDC_AGILITY, QStringLiteral("2.029725"));
    SetDlgItemText(IDC_TIMEFACTOR, QStringLiteral("1"));
    SetDlgItemText(IDC_DELTA, QStringLiteral("1"));
    SetDlgItemText(IDC_REFRESH, QStringLiteral("20"));

    createStateLock();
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
