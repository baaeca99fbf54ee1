// Test entry point: the Qt application exists for every test, as it does in the program. Suites
// whose code shows windows get the widget application; the others a core one, where a message
// box answers by itself.
#ifdef RB_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif
#include "tests/support/LoopbackOnly.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    KeepTrafficOnThisHost();
    TestApplication app(argc, argv);
    // No test may touch the user's own settings file.
    QTemporaryDir settings;
    qputenv("RB_REGISTRY_FILE", settings.filePath("registry.json").toUtf8());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
