#include "TestEnvironment.h"

#include "ui/main_window/AlertAudioPlay.h"
#include "ui/main_window/AlertSoundPlayer.h"

#include "ZRCore/ZRLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
qsizetype skippedSounds(const ZRLogCapture& log)
{
    qsizetype count = 0;
    for (const QString& line : log.lines())
        count += line.startsWith(QStringLiteral("Skipped sound '"));
    return count;
}

bool waitForSkippedSounds(const ZRLogCapture& log, qsizetype count)
{
    const QDeadlineTimer deadline(10000);
    while (skippedSounds(log) < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return skippedSounds(log) >= count;
}

QString loadedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) ? QString::fromUtf8(maps.readAll()) : QString();
}

// Each case runs in a process of its own, so the sound set-up below is the first this process sees:
// no sound server of the developer's, and no media-framework plug-ins (so no audio sink or decoder).
class AlertSoundPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString noPlugins = TestEnvironment::current().runtimeDir() + QStringLiteral("/no-plugins");
        QDir().mkpath(noPlugins);
        qunsetenv("PULSE_SERVER");
        qunsetenv("DISPLAY");
        qputenv("GST_PLUGIN_SYSTEM_PATH_1_0", noPlugins.toUtf8());
        qputenv("GST_PLUGIN_PATH_1_0", noPlugins.toUtf8());
        qputenv("GST_REGISTRY_1_0", (noPlugins + QStringLiteral("/registry.bin")).toUtf8());
        AlertSoundPlayer::setShared(nullptr);
        m_sound = AlertSoundLocation(QStringLiteral("Finished-signal")).value_or(QString());
        ASSERT_FALSE(m_sound.isEmpty());
    }

    QString m_sound;
};
} // namespace

TEST_F(AlertSoundPlayerTest, ThreeHundredSoundsWithoutASoundServerAreEachSkippedWithOneLine)
{
    const QStringList sharedMemoryBefore = QDir(QStringLiteral("/dev/shm")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ZRLogCapture log;
    for (qsizetype played = 1; played <= 300; ++played) {
        AlertSoundPlayer::shared().play(m_sound);
        ASSERT_TRUE(waitForSkippedSounds(log, played)) << "sound " << played;
    }
    EXPECT_EQ(skippedSounds(log), 300);

    // Alive, and the sounds went straight to the sound server's client: no media pipeline was
    // built, and no other sound system's client left files in shared memory.
    const QString libraries = loadedLibraries();
    EXPECT_FALSE(libraries.contains(QStringLiteral("libgstreamer-1.0")));
    EXPECT_FALSE(libraries.contains(QStringLiteral("libjack")));
    EXPECT_EQ(QDir(QStringLiteral("/dev/shm")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), sharedMemoryBefore);
}

TEST_F(AlertSoundPlayerTest, ASoundServerThatNeverAnswersNeverHoldsUpTheCaller)
{
    // The server takes the connection and never says a word.
    QLocalServer silent;
    silent.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(silent.listen(TestEnvironment::current().runtimeDir() + QStringLiteral("/silent-sound-server")));
    qputenv("PULSE_SERVER", ("unix:" + silent.fullServerName()).toUtf8());

    ZRLogCapture log;
    bool eventLoopRan = false;
    for (int sound = 0; sound < 10; ++sound)
        AlertSoundPlayer::shared().play(m_sound);
    QTimer::singleShot(0, [&eventLoopRan] { eventLoopRan = true; });
    const QDeadlineTimer deadline(5000);
    while (!eventLoopRan && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    EXPECT_TRUE(eventLoopRan);
    // The first sounds wait for the server; the rest are skipped, each with its line.
    EXPECT_EQ(skippedSounds(log), 6);
    EXPECT_TRUE(log.contains(QStringLiteral("the sound output is not answering")));
}
