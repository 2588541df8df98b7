// Widget tests need one QApplication for the whole run, on the offscreen platform.

#include "skin/prepare_application.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // listing the tests for discovery needs no GUI
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    kelp::skin::PrepareApplication();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
