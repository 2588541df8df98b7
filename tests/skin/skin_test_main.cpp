// Widget tests need one QApplication for the whole run, on the offscreen platform; the browser
// module is the one of this build.

#include "skin/prepare_application.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    ::setenv("KELP_MODULE_DIR", KELP_TEST_WEBVIEW_DIR, 0);
    // listing the tests for discovery needs no GUI
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    kelp::skin::PrepareApplication();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
