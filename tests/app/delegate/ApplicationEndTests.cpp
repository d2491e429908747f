/*
 * Runs the real application as a child process, ends it in different ways and looks at what it
 * leaves for the next run. Settings are written and synchronized first, because the child reads
 * them from disk; then a run is started, waited on through its log or files, and signalled.
 * Afterwards the tests inspect the queue file, the running marker, the download folder and often a
 * second launch. All runs share one isolated home, so changed settings are put back and runs
 * follow one another.
 */
#include "delegate/ApplicationRun.h"
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"

#include "PlomtideCore/PTFFmpegLocator.h"
#include "PlomtideUI/PTPreferences.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRPreferences.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// How runs of the application end: by a signal, by kill -9 in the middle of work, or by
// themselves in automated mode; and what the next run finds.
namespace {
// The queue file and the marker of a running instance are looked for here.
QString dataFolder() { return TestEnvironment::current().dataHome() + QStringLiteral("/trovik"); }

// The settings a run reads when it starts.
void useSettings(const QString& downloadFolder, bool automated)
{
    ZREnginePreferences::setDownloadFolderURL(QUrl::fromLocalFile(downloadFolder));
    // Automated mode and quitting when done are switched together, so an automated run ends
    // without anyone closing it.
    ZREnginePreferences::runInAutomatedMode.set(automated);
    ZREnginePreferences::quitWhenDone.set(automated);
    ZREnginePreferences::areChunkedDownloadsEnabled.set(false);
    // The application is another process and sees only what has reached the file.
    ZRPreferences::shared().synchronize();
}

// Asks /proc whether the process has ended. No readable entry means it is gone, and state Z means
// it has exited but its parent has not collected it.
bool processIsGone(qint64 pid)
{
    // A child nobody has reaped yet is dead too.
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    const QByteArray stat = status.readAll();
    // The state letter follows the command name in brackets, and that name may hold brackets or
    // spaces, so the search starts from the last one. In "123 (sh) Z 1" the closing bracket is at
    // 7, and 7 + 2 = 9 is the Z.
    return stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
}

// Gives empty bytes for a file that cannot be opened. Those convert to the number 0, so a wait for
// a process id above 0 simply goes on until the file is written.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ApplicationEnd, TermAndIntQuitAsQuitDoesAndAreNoCrash)
{
    for (const int signalNumber : { SIGTERM, SIGINT }) {
        const QString name = signalNumber == SIGTERM ? QStringLiteral("SIGTERM") : QStringLiteral("SIGINT");
        {
            ApplicationRun run({});
            // A signal sent earlier could arrive before the handlers are installed and end the
            // process the default way.
            ASSERT_TRUE(run.waitUntilListening()) << run.logText();
            run.sendSignal(signalNumber);
            ASSERT_TRUE(run.waitForExit(20000)) << name.toStdString();
            EXPECT_TRUE(run.endedCleanly()) << name.toStdString() << run.logText();
            EXPECT_TRUE(run.log().contains(QStringLiteral("Received %1; saving the queue and quitting").arg(name))) << run.logText();
        }
        // Quitting by signal has to save the queue just as an ordinary quit does.
        EXPECT_TRUE(QFile::exists(dataFolder() + QStringLiteral("/queue.json"))) << name.toStdString();
        // The next launch is the one that would report a crash, so its log shows whether the
        // signal was taken for one.
        ApplicationRun next({ QStringLiteral("--quit-after-launch") });
        ASSERT_TRUE(next.waitForExit(20000));
        EXPECT_FALSE(next.log().contains(QStringLiteral("did not end cleanly"))) << name.toStdString() << next.logText();
    }
}

TEST(ApplicationEnd, ATermWhileTheLaunchWaitsOnTheCrashQuestionEndsTheRunCleanly)
{
    QTemporaryDir downloads;
    useSettings(downloads.path(), false);
    // Two crashes recorded and a marker left by a third: this launch asks about the queue.
    PTPreferences::numberOfConsecutiveCrashes.set(2);
    ZRPreferences::shared().synchronize();
    QDir().mkpath(dataFolder());
    QFile marker(dataFolder() + QStringLiteral("/running"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    // The placeholder 0 lets the wait below tell this marker from the one the run writes with its
    // own process id.
    marker.write("0\n");
    marker.close();

    {
        ApplicationRun asking({});
        // The run writes its own marker before it asks.
        ASSERT_TRUE(asking.waitFor([&] { return readAll(marker.fileName()).trimmed().toLongLong() > 0; }, 20000)) << asking.logText();
        // Two recorded crashes and the leftover marker make 2 + 1 = 3 in a row.
        ASSERT_TRUE(asking.waitFor([&] { return asking.log().contains(QStringLiteral("did not end cleanly (3 in a row)")); }, 20000));
        asking.sendSignal(SIGTERM);
        ASSERT_TRUE(asking.waitForExit(20000)) << asking.logText();
        EXPECT_TRUE(asking.endedCleanly()) << asking.logText();
        EXPECT_TRUE(asking.log().contains(QStringLiteral("Received SIGTERM"))) << asking.logText();
    }
    // A clean end takes the marker away, even though the question was still open.
    EXPECT_FALSE(QFile::exists(marker.fileName()));
}

TEST(ApplicationEnd, AnAutomatedLaunchAfterThreeTerminatedRunsDownloadsAndQuitsByItself)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listenOnOwnThread());
    server.serveBytes(QStringLiteral("/clip.mp4"), QByteArray(4000, 'c'), "video/mp4");
    QTemporaryDir downloads;
    useSettings(downloads.path(), true);
    // Three terminated runs in a row would be enough to bring up the crash question if a SIGTERM
    // counted as a crash.
    for (int run = 0; run < 3; ++run) {
        ApplicationRun terminated({});
        ASSERT_TRUE(terminated.waitUntilListening()) << terminated.logText();
        terminated.sendSignal(SIGTERM);
        ASSERT_TRUE(terminated.waitForExit(20000));
    }

    ApplicationRun automated({ server.url(QStringLiteral("/clip.mp4")).toString() });
    // Nobody answers here: a question would leave it running until the wait gives up.
    EXPECT_TRUE(automated.waitForExit(60000)) << automated.logText();
    EXPECT_TRUE(automated.endedCleanly()) << automated.logText();
    // Comparing the whole content shows that the download was completed and not merely begun.
    EXPECT_EQ(readAll(downloads.filePath(QStringLiteral("clip.mp4"))), QByteArray(4000, 'c')) << automated.logText();
    // The settings outlive this test, and automated mode would change how later runs behave.
    useSettings(downloads.path(), false);
}

TEST(ApplicationEnd, TheQueueOfABusyRunSurvivesKillNine)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listenOnOwnThread());
    // With two downloads at a time and 40 ms for each answer, 200 files take at least 200 × 40 / 2
    // = 4000 ms. That leaves plenty unfinished when the kill comes after about 20.
    constexpr int count = 200;
    QStringList links;
    for (int index = 0; index < count; ++index) {
        LoopbackHttpServer::Route route;
        route.body = QByteArray(2000, 'q');
        route.contentType = "video/mp4";
        route.delayMs = 40;
        server.setRoute(QStringLiteral("/clip%1.mp4").arg(index), route);
        links.append(server.url(QStringLiteral("/clip%1.mp4").arg(index)).toString());
    }
    QTemporaryDir downloads;
    useSettings(downloads.path(), false);
    ZREnginePreferences::maxNumberOfConcurrentDownloads.set(2);
    ZRPreferences::shared().synchronize();
    auto finishedFiles = [&] { return QDir(downloads.path()).entryList({ QStringLiteral("*.mp4") }, QDir::Files); };

    {
        ApplicationRun busy(links);
        // Busy: downloads end one after another, and every end changes the queue. The first
        // save comes about a second after the links arrive; a kill before it may lose them.
        ASSERT_TRUE(busy.waitFor([&] {
            return finishedFiles().size() >= 20 && QFile::exists(dataFolder() + QStringLiteral("/queue.json"));
        }, 60000)) << busy.logText();
        // SIGKILL cannot be handled, so nothing is saved on the way out; the queue must already be
        // on disk.
        busy.sendSignal(SIGKILL);
        busy.waitForExit(10000);
    }

    const QJsonArray saved = QJsonDocument::fromJson(readAll(dataFolder() + QStringLiteral("/queue.json")))
                                 .object().value(QStringLiteral("downloads")).toArray();
    QSet<QString> savedLinks;
    for (const QJsonValue& entry : saved)
        savedLinks.insert(entry.toObject().value(QStringLiteral("url")).toString());
    const QStringList finished = finishedFiles();
    // If everything had finished, the loop below would pass without looking at the saved queue at
    // all.
    ASSERT_LT(finished.size(), count);
    for (int index = 0; index < count; ++index) {
        const bool downloaded = finished.contains(QStringLiteral("clip%1.mp4").arg(index));
        // A link may be both downloaded and still saved, as the last save can be older than the
        // last finished file. Being in neither place is the loss this test looks for.
        EXPECT_TRUE(downloaded || savedLinks.contains(links[index])) << links[index].toStdString() << " is neither downloaded nor saved";
    }
}

TEST(ApplicationEnd, FFmpegEndsWithAKilledRunAndItsFileGoesAtTheNextLaunch)
{
    const QString realFFmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString realFFprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    // The test clip is made with the real ffmpeg and the real ffprobe is linked in below, so the
    // test is skipped when either is absent.
    if (realFFmpeg.isEmpty() || realFFprobe.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir media;
    const QString clip = media.filePath(QStringLiteral("clip.mkv"));
    QProcess make;
    // Makes a one-second clip of 64 by 48 with mpeg4 video in an mkv container, so that there is
    // something to convert to MP4.
    make.start(realFFmpeg, { "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-t", "1", "-c:v", "mpeg4",
                               "-y", "file:" + clip });
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0);

    // An ffmpeg that writes a little of its output, says who it is, then takes its time.
    QTemporaryDir tools;
    const QString pidFile = tools.filePath(QStringLiteral("ffmpeg.pid"));
    QFile fake(tools.filePath(QStringLiteral("ffmpeg")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    // The loop leaves the last argument, the output path, in a variable, and its "file:" prefix is
    // cut off. The output is written before the process id, so once the id can be read the partial
    // file exists. The final exec keeps the same id for the sleep, which makes that id the one to
    // watch.
    fake.write("#!/bin/sh\nfor last; do :; done\nhead -c 4096 /dev/zero > \"${last#file:}\"\necho $$ > \"" + pidFile.toUtf8()
        + "\"\nexec sleep 120\n");
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The real ffprobe sits beside the fake ffmpeg, so the clip can still be examined while the
    // conversion hangs.
    ASSERT_TRUE(QFile::link(realFFprobe, tools.filePath(QStringLiteral("ffprobe"))));

    LoopbackHttpServer server;
    ASSERT_TRUE(server.listenOnOwnThread());
    server.serveFile(QStringLiteral("/clip.mkv"), clip, "video/x-matroska");
    QTemporaryDir downloads;
    useSettings(downloads.path(), false);
    ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::MP4);
    PTFFmpegLocator::customFFmpegPath.set(fake.fileName());
    ZRPreferences::shared().synchronize();

    qint64 ffmpegPid = 0;
    {
        ApplicationRun converting({ server.url(QStringLiteral("/clip.mkv")).toString() });
        // The process id appears only once the fake ffmpeg is running, so the kill lands in the
        // middle of the conversion.
        ASSERT_TRUE(converting.waitFor([&] { return readAll(pidFile).trimmed().toLongLong() > 0; }, 60000)) << converting.logText();
        ffmpegPid = readAll(pidFile).trimmed().toLongLong();
        converting.sendSignal(SIGKILL);
        converting.waitForExit(10000);
    }
    bool gone = false;
    // Polls every 50 ms for up to ten seconds, because the child's end follows the application's
    // with some delay.
    for (int waited = 0; waited < 10000 && !gone; waited += 50) {
        gone = processIsGone(ffmpegPid);
        QThread::msleep(50);
    }
    // Keeps a surviving process from sleeping on for two minutes after the test.
    if (!gone)
        ::kill(static_cast<pid_t>(ffmpegPid), SIGKILL);
    EXPECT_TRUE(gone) << "ffmpeg outlived the application";
    // Without the partial file the check after the next launch would prove nothing.
    ASSERT_TRUE(QFile::exists(downloads.filePath(QStringLiteral("clip.mp4.part"))));

    // Only what the conversion left is looked at, not the download that would start again.
    QFile::remove(dataFolder() + QStringLiteral("/queue.json"));
    ApplicationRun next({ QStringLiteral("--quit-after-launch") });
    ASSERT_TRUE(next.waitForExit(20000));
    // The next launch removes the partial output and says so in its log, while the downloaded
    // source must stay.
    EXPECT_FALSE(QFile::exists(downloads.filePath(QStringLiteral("clip.mp4.part")))) << next.logText();
    EXPECT_TRUE(next.log().contains(QStringLiteral("left by a conversion that did not end"))) << next.logText();
    EXPECT_TRUE(QFile::exists(downloads.filePath(QStringLiteral("clip.mkv"))));

    // Later tests in this home would otherwise look for ffmpeg in a temporary folder that has been
    // deleted.
    PTFFmpegLocator::customFFmpegPath.set(std::nullopt);
    ZREnginePreferences::postprocessingPreference.set(ZRPostprocessingPreference::None);
}
} // namespace
