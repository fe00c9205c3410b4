#include <QApplication>
#include <gtest/gtest.h>

// Every test program runs inside a QApplication (offscreen in the test run), so
// tests can use printers, fonts and windows as the program does.
int main(int argc, char** argv)
{
    // Offscreen unless the caller chose a platform: test discovery during the
    // build runs these programs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
