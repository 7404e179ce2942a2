// GoogleTest entry point for tests that need a QApplication (widgets, timers,
// an event loop). The platform comes from QT_QPA_PLATFORM, which CTest sets.
#include <QApplication>
#include <gtest/gtest.h>

#include "app/DesktopServices.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zelvora::InstallDesktopServices();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
