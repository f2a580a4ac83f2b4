#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // Some logic (the settings store's file watcher) wants an application object.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
