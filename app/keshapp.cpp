#include "app/keshapp.h"

#include "app/keshdlg.h"
#include "res/resources.h"

#include <QApplication>

CKeshApp theApp;

bool CKeshApp::InitInstance()
{
    // Names where settings would go; nothing is ever stored there.
    QApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QApplication::setWindowIcon(res::appIcon());

    CKeshDlg dlg;
    dlg.DoModal();
    return false;
}
