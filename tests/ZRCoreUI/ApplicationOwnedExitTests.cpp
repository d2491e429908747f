/*
 * Starts the test program again as a child that returns with a notice still on screen, and judges
 * from outside how that process ends.
 */
#include "ZRCoreUI/ZRSystemNotification.h"
#include "ZRCoreUI/ZRSystemNotificationCenter.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

// The shared notice centre owns top-level panels; the process must exit cleanly while one shows.
TEST(ApplicationOwnedExit, ProcessEndsCleanlyWhileANoticeIsShowing)
{
    // Parent and child run the same test, and this variable tells them apart. Without the early
    // return each child would start another one.
    if (qEnvironmentVariableIsSet("TROVIK_EXIT_CHILD")) {
        ZRSystemNotificationCenter::shared().show(
            ZRSystemNotification::confirmationMessage(QStringLiteral("Done"), std::nullopt, QStringLiteral("exit.test")));
        return;
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TROVIK_EXIT_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=ApplicationOwnedExit.*") });
    ASSERT_TRUE(child.waitForFinished(20000));
    // A crash during shutdown shows here, a failed test in the exit code.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAllStandardError().toStdString();
    EXPECT_EQ(child.exitCode(), 0);
}
