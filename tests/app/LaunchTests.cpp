/*
 * Starts the built program as a child process and judges it by its exit status, exit code and
 * standard error. A helper runs it with a given environment and arguments and returns what came
 * out. One test expects a clean start and quit, the other a single-line message and a failing code
 * when no display can be found.
 */
#include "TestEnvironment.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {
const QString trovikBinary = QStringLiteral(TROVIK_BINARY_DIR "/src/trovik");

struct LaunchOutcome {
    // The defaults describe a failure, so a run that did not start or finish in time cannot pass
    // for a good one.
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
        // After twenty seconds the child is killed and waited for, so that no process outlives the
        // test; the failing defaults are returned.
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
    // The platform override goes too, otherwise an offscreen setting inherited from the test run
    // would let the program start without a display.
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QString::fromLatin1(name));
    const LaunchOutcome outcome = launch(environment, {});
    EXPECT_EQ(outcome.exitStatus, QProcess::NormalExit);
    EXPECT_NE(outcome.exitCode, 0);
    // Trimming drops the final line break, so zero breaks left means at most one line. Empty
    // output would pass here as well, which is why the text is checked next.
    EXPECT_EQ(outcome.standardError.trimmed().count(QLatin1Char('\n')), 0) << outcome.standardError.toStdString();
    EXPECT_TRUE(outcome.standardError.contains(QStringLiteral("no display"))) << outcome.standardError.toStdString();
}
