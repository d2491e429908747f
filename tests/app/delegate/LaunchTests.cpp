#include "TestEnvironment.h"

#include "Platform/SingleInstance.h"

#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {
const QString trovikBinary = QStringLiteral(TROVIK_BINARY_DIR "/src/trovik");

struct LaunchOutcome {
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QString standardError;
};

LaunchOutcome launch(const QProcessEnvironment& environment, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(trovikBinary, arguments);
    LaunchOutcome outcome;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return outcome;
    }
    outcome.exitCode = process.exitCode();
    outcome.exitStatus = process.exitStatus();
    outcome.standardError = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}
} // namespace

TEST(Launch, StartsHeadlessAndQuitsCleanly)
{
    const LaunchOutcome outcome = launch(QProcessEnvironment::systemEnvironment(), { QStringLiteral("--quit-after-launch") });
    EXPECT_EQ(outcome.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError.toStdString();
}

TEST(Launch, WithoutADisplaySaysSoInOneLine)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QString::fromLatin1(name));
    const LaunchOutcome outcome = launch(environment, {});
    EXPECT_EQ(outcome.exitStatus, QProcess::NormalExit);
    EXPECT_NE(outcome.exitCode, 0);
    EXPECT_EQ(outcome.standardError.trimmed().count(QLatin1Char('\n')), 0) << outcome.standardError.toStdString();
    EXPECT_TRUE(outcome.standardError.contains(QStringLiteral("no display"))) << outcome.standardError.toStdString();
}

TEST(Launch, ASecondLaunchHandsItsArgumentsToTheFirstAndExits)
{
    QProcess first;
    first.start(trovikBinary, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    // The first instance listens once its window is up.
    const QString socketPath = Platform::SingleInstance::defaultServerPath();
    for (int attempt = 0; attempt < 200 && !QFileInfo::exists(socketPath); ++attempt)
        QThread::msleep(50);
    ASSERT_TRUE(QFileInfo::exists(socketPath));

    const LaunchOutcome second = launch(QProcessEnvironment::systemEnvironment(), { QStringLiteral("https://example.com/a b") });
    QByteArray firstOutput;
    for (int attempt = 0; attempt < 50 && !firstOutput.contains("Received 1 arguments"); ++attempt) {
        first.waitForReadyRead(100);
        firstOutput += first.readAllStandardError();
    }
    first.terminate();
    first.waitForFinished(5000);
    EXPECT_EQ(second.exitCode, 0) << second.standardError.toStdString();
    EXPECT_TRUE(firstOutput.contains("Received 1 arguments from another launch")) << firstOutput.toStdString();
}
