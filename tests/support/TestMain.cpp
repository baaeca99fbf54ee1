// Test entry point: the Qt core application exists for every test, as it does in the program.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    // No test may touch the user's own settings file.
    QTemporaryDir settings;
    qputenv("RB_REGISTRY_FILE", settings.filePath("registry.json").toUtf8());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
