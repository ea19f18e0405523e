#include "app/keshapp.h"

#include "app/commandline.h"
#include "app/keshdlg.h"
#include "res/resources.h"

#include <QApplication>

#include <cstdio>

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

    const CommandLine command = parseCommandLine(QApplication::arguments());
    if (command.exitCode) {
        exitCode = *command.exitCode;
        if (exitCode == 0)
            std::fputs(command.output.toLocal8Bit().constData(), stdout);
        else
            std::fprintf(stderr, "trevalo: %s\n", command.output.toLocal8Bit().constData());
        return false;
    }

    CKeshDlg dlg;
    dlg.setStartupFields(command.fields);
    dlg.DoModal();
    return false;
}
