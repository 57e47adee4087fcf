// The main of every test executable: a toolkit application object (the
// driver's signals and the settings store need one) and GoogleTest.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication::setOrganizationName("Norvane");
    QCoreApplication::setApplicationName("SemaroTest");
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
