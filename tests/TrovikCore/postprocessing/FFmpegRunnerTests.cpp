/*
 * Checks the stall timeout of ZRFFmpegRunner with sleep and cat in place of a real FFmpeg. A
 * silent process must be ended, while one that is fed input may sit idle until more arrives.
 */
#include "TrovikCore/postprocessing/ZRFFmpegRunner.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

// Lets a Result be read back from the QVariant in which QSignalSpy stores signal arguments.
Q_DECLARE_METATYPE(ZRFFmpegRunner::Result)

namespace {

ZRFFmpegRunner::Result waitFor(QSignalSpy& finished)
{
    EXPECT_TRUE(finished.wait(10000));
    // After a timeout the spy is empty and first() would be invalid, so a default Result is
    // returned instead.
    return finished.isEmpty() ? ZRFFmpegRunner::Result() : finished.first().first().value<ZRFFmpegRunner::Result>();
}

} // namespace

TEST(FFmpegRunner, ARunThatStopsReportingIsEndedButWaitingForFedInputIsNoStall)
{
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    const QString cat = QStandardPaths::findExecutable(QStringLiteral("cat"));
    ASSERT_FALSE(sleep.isEmpty() || cat.isEmpty());

    ZRFFmpegRunner silent;
    silent.setStallTimeout(300);
    QSignalSpy silentEnded(&silent, &ZRFFmpegRunner::finished);
    silent.start(sleep, { QStringLiteral("30") });
    const ZRFFmpegRunner::Result stalled = waitFor(silentEnded);
    EXPECT_FALSE(stalled.succeeded);
    EXPECT_TRUE(stalled.timedOut);
    EXPECT_TRUE(stalled.errorText.contains(QLatin1String("made no progress"))) << stalled.errorText.toStdString();

    // A fed process may wait for us far longer than the stall timeout.
    ZRFFmpegRunner fed;
    fed.setStallTimeout(300);
    fed.setFeedsInput(true);
    QSignalSpy fedEnded(&fed, &ZRFFmpegRunner::finished);
    fed.start(cat, {});
    // More than twice the 300 ms timeout, so a stall would have been reported by now.
    QTest::qWait(700);
    EXPECT_TRUE(fedEnded.isEmpty());
    fed.writeInput("first ");
    QTest::qWait(700);
    fed.writeInput("second");
    // cat runs until its input ends; without this the run would not finish.
    fed.closeInput();
    const ZRFFmpegRunner::Result done = waitFor(fedEnded);
    EXPECT_TRUE(done.succeeded) << done.errorText.toStdString();
    EXPECT_EQ(done.standardOutput, QByteArray("first second"));
}
