// Test entry for window code: a widgets application on the platform CTest
// chooses (offscreen), private user folders.
#include "support/TestEnvironment.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    ik::test::IsolateUserFolders();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
