// Test entry for logic libraries: a core application, private user folders.
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    ik::test::IsolateUserFolders();
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
