// main() for tests that need a QApplication: GoogleTest runs inside it.
#include "res/resources.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // In-process GUI tests need no display unless a run asks for a real one.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setWindowIcon(res::appIcon());
    return RUN_ALL_TESTS();
}
