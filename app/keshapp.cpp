#include "app/keshapp.h"

#include "app/keshdlg.h"
#include "res/resources.h"

#include <QApplication>
#include <QStandardPaths>

#include <cstdio>

CKeshApp theApp;

void CKeshApp::nameApplication()
{
    // Names the data folder, where the workbench's session is kept for the next start.
    QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    const res::VersionInfo& version = res::versionInfo();
    QCoreApplication::setApplicationVersion(QString::fromLatin1(version.fileVersionText));
}

bool CKeshApp::readCommandLine()
{
    nameApplication();
    command_ = parseCommandLine(QCoreApplication::arguments());
    if (!command_->exitCode)
        return true;
    exitCode = *command_->exitCode;
    if (exitCode == 0)
        std::fputs(command_->output.toLocal8Bit().constData(), stdout);
    else
        std::fprintf(stderr, "trevalo: %s\n", command_->output.toLocal8Bit().constData());
    return false;
}

bool CKeshApp::InitInstance()
{
    if (!command_ && !readCommandLine())
        return false;
    nameApplication();
    QApplication::setWindowIcon(res::appIcon());

    CKeshDlg dlg;
    dlg.setStartupFields(command_->fields);
    if (command_->fields.autosave)
        dlg.setSessionFolder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    command_.reset();
    dlg.DoModal();
    return false;
}
