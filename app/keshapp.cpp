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
    const res::VersionInfo& version = res::versionInfo();
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3.%4")
                                            .arg(version.fileVersion[0])
                                            .arg(version.fileVersion[1])
                                            .arg(version.fileVersion[2])
                                            .arg(version.fileVersion[3]));

    CKeshDlg dlg;
    dlg.DoModal();
    return false;
}
