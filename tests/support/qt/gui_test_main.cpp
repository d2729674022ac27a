#include <gtest/gtest.h>

#include <QApplication>

// The window tests need one QApplication for the whole run, on the offscreen
// platform unless the caller chose another (a real display for debugging).
int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
