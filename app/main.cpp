#include "app/keshapp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    theApp.InitInstance();
    return theApp.exitCode;
}
