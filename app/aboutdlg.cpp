#include "app/aboutdlg.h"

#include "res/resources.h"

CAboutDlg::CAboutDlg(QWidget* parent)
    : platform::Dialog(res::aboutBoxTemplate(), parent)
{
    SetIcon(res::appIcon());
}

CAboutDlg::~CAboutDlg()
{
    DestroyWindow();
}
