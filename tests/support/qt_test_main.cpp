// main() of the tests of screens: a QApplication around the tests, offscreen
// unless the environment names another platform.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>

int main(int argc, char* argv[]) {
    testing::InitGoogleTest(&argc, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
