// Test entry for window code: a widgets application on the platform CTest
// chooses (offscreen), private user folders.
#include "support/TestEnvironment.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    ik::test::IsolateUserFolders();
    // The browser engine refuses to start as root without this; CTest's
    // environment list reaches the tests with its first variable only.
    // A value the caller set stays.
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
