/*
 * Checks how alert sounds behave with no sound server, with one that accepts a connection but
 * stays silent, and with a real private one. The set-up strips the environment of sound and
 * plug-in settings and drops the shared player; each test then points PULSE_SERVER where it needs
 * it before the first play. Results are read from outside the player: skipped sounds by counting
 * log lines, played ones from the server's own log. Waiting is done by running the event loop up
 * to a deadline, so queued work can finish without hanging the test.
 */
#include "TestEnvironment.h"

#include "ui/main_window/AlertAudioPlay.h"
#include "ui/main_window/AlertSoundPlayer.h"

#include "ZRCore/ZRLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Counts matching lines by adding the bool of startsWith as 0 or 1. Other log lines do not disturb
// the count.
qsizetype skippedSounds(const ZRLogCapture& log)
{
    qsizetype count = 0;
    for (const QString& line : log.lines())
        count += line.startsWith(QStringLiteral("Skipped sound '"));
    return count;
}

// Keeps the event loop turning until enough lines are logged or ten seconds pass. The count is
// taken once more at the end, so lines arriving just as time runs out still count.
bool waitForSkippedSounds(const ZRLogCapture& log, qsizetype count)
{
    const QDeadlineTimer deadline(10000);
    while (skippedSounds(log) < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return skippedSounds(log) >= count;
}

// Linux lists every file mapped into the process here, shared libraries included, so a library's
// name in the text means it has been loaded. An unreadable file gives an empty text.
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
        // An empty folder replaces the system plug-in path, the extra path and the registry's
        // location, so GStreamer finds no plug-ins, not even through a cached registry.
        const QString noPlugins = TestEnvironment::current().runtimeDir() + QStringLiteral("/no-plugins");
        QDir().mkpath(noPlugins);
        qunsetenv("PULSE_SERVER");
        qunsetenv("DISPLAY");
        qputenv("GST_PLUGIN_SYSTEM_PATH_1_0", noPlugins.toUtf8());
        qputenv("GST_PLUGIN_PATH_1_0", noPlugins.toUtf8());
        qputenv("GST_REGISTRY_1_0", (noPlugins + QStringLiteral("/registry.bin")).toUtf8());
        // Drops any player made under the old environment; the next shared() call in a test comes
        // after the variables are set.
        AlertSoundPlayer::setShared(nullptr);
        m_sound = AlertSoundLocation(QStringLiteral("Finished-signal")).value_or(QString());
        ASSERT_FALSE(m_sound.isEmpty());
    }

    QString m_sound;
};
} // namespace

TEST_F(AlertSoundPlayerTest, ThreeHundredSoundsWithoutASoundServerAreEachSkippedWithOneLine)
{
    // Taken before the first play, so that any file left by a sound client shows up as a
    // difference at the end.
    const QStringList sharedMemoryBefore = QDir(QStringLiteral("/dev/shm")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ZRLogCapture log;
    for (qsizetype played = 1; played <= 300; ++played) {
        AlertSoundPlayer::shared().play(m_sound);
        // Waiting for line number n after sound n keeps one sound in flight at a time. Without it,
        // sounds would pile up and be skipped for a different reason, as in the next test.
        ASSERT_TRUE(waitForSkippedSounds(log, played)) << "sound " << played;
    }
    // The wait accepts more lines than asked for; this exact count catches a sound that logged
    // twice.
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
    // Has to be set before listen, which creates the socket with these access rights.
    silent.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(silent.listen(TestEnvironment::current().runtimeDir() + QStringLiteral("/silent-sound-server")));
    qputenv("PULSE_SERVER", ("unix:" + silent.fullServerName()).toUtf8());

    ZRLogCapture log;
    bool eventLoopRan = false;
    for (int sound = 0; sound < 10; ++sound)
        AlertSoundPlayer::shared().play(m_sound);
    // A zero timer fires only when control is back in the event loop, so it proves that all ten
    // play calls returned and that nothing blocks the loop afterwards.
    QTimer::singleShot(0, [&eventLoopRan] { eventLoopRan = true; });
    const QDeadlineTimer deadline(5000);
    while (!eventLoopRan && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    EXPECT_TRUE(eventLoopRan);
    // The first sounds wait for the server; the rest are skipped, each with its line.
    EXPECT_EQ(skippedSounds(log), 6);
    EXPECT_TRUE(log.contains(QStringLiteral("the sound output is not answering")));
}

TEST_F(AlertSoundPlayerTest, WithASoundServerTheSoundIsPlayedThroughIt)
{
    const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (pulseaudio.isEmpty())
        GTEST_SKIP() << "no sound server installed";
    // A private server whose only sink plays into nothing.
    const QString folder = TestEnvironment::current().root() + QStringLiteral("/sound-server");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString socket = folder + QStringLiteral("/native");
    const QString serverLog = folder + QStringLiteral("/server.log");
    QFile script(folder + QStringLiteral("/default.pa"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The null sink discards what it receives, so no sound device is needed, and anonymous access
    // lets the player connect without sharing the server's cookie.
    script.write("load-module module-null-sink sink_name=silence\n"
                 "load-module module-native-protocol-unix auth-anonymous=1 socket=" + socket.toUtf8() + "\n"
                 "set-default-sink silence\n");
    script.close();

    QProcess server;
    // The rest of the environment is kept; only the folders where the server puts its files are
    // moved into the private one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), folder);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder);
    server.setProcessEnvironment(environment);
    // The server runs only this script, stays in the foreground so QProcess can control it, and
    // does not quit when idle. The verbose log file is what serverSaw searches.
    server.start(pulseaudio, { QStringLiteral("-n"), QStringLiteral("-F"), script.fileName(), QStringLiteral("--daemonize=no"),
                                 QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"), QStringLiteral("-v"),
                                 QStringLiteral("--log-target=file:") + serverLog });
    ASSERT_TRUE(server.waitForStarted(5000));
    // A started process is not yet a listening one; the socket file is the sign that clients can
    // connect.
    const QDeadlineTimer ready(10000);
    while (!QFileInfo::exists(socket) && !ready.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(QFileInfo::exists(socket)) << "the sound server did not come up";
    qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());

    // Opens the file afresh on each call, because the server keeps writing to it.
    const auto serverSaw = [&serverLog](const char* line) {
        QFile log(serverLog);
        return log.open(QIODevice::ReadOnly) && log.readAll().contains(line);
    };
    ZRLogCapture log;
    for (int sound = 0; sound < 3; ++sound)
        AlertSoundPlayer::shared().play(m_sound);
    const QDeadlineTimer played(10000);
    while (!serverSaw("Created input") && !played.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(serverSaw("Created input")) << "no stream reached the sound server";
    EXPECT_EQ(skippedSounds(log), 0) << log.lines().join(QLatin1Char('\n')).toStdString();

    // The player is let go while the server is still running, and only then is the server asked to
    // end.
    AlertSoundPlayer::setShared(nullptr);
    server.terminate();
    EXPECT_TRUE(server.waitForFinished(5000));
}
