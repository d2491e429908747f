/*
 * Builds the environment before QApplication, which reads the platform variable as it starts, and
 * destroys it last, after the application is gone.
 */
#include "TestEnvironment.h"

#include "Platform/WebEngineProcess.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    TestEnvironment environment;
    ::testing::InitGoogleTest(&argc, argv);
    Platform::prepareWebEngineProcess();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("trovik"));
    QApplication::setOrganizationName(QStringLiteral("trovik"));
    return RUN_ALL_TESTS();
}
