/*
 * Checks what the controller writes to its queue file and what it accepts back from it. Automatic
 * starts are off, so the links in use are not fetched and no server is needed. Tests either let a
 * controller save and then read the JSON directly, or prepare the file, sometimes as a symbolic
 * link, and let a fresh controller restore it. The queue file path is the same throughout, so
 * SetUp removes what an earlier test left there.
 */
#include "TestEnvironment.h"
#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/history/ZRCompletedDownloadsController.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLog.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>

namespace {
// The saved queue as a file: written while the queue keeps changing, never through a link,
// and read back with nothing but web links in it.
class QueueSavedStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZREnginePreferences::automaticallyStartsDownloads.set(false);
        // One test waits for the file to appear and others create a link at this path; a leftover
        // file would satisfy the first at once and make the link calls fail.
        QFile::remove(queueFile());
    }

    std::unique_ptr<ZRDownloadsController> makeController()
    {
        return std::make_unique<ZRDownloadsController>(ZRDownloadsController::Dependencies { queueFile(), &history, nullptr });
    }

    static QString queueFile() { return TestEnvironment::current().dataHome() + QStringLiteral("/saved-state-queue.json"); }

    static ZRDownloader* direct(const QString& url) { return new HTTPDirectDownloader(QUrl(url), ZRDownloadQualities::empty()); }

    // Gives an empty array if the file is absent, cannot be read or is not valid JSON, so callers
    // that poll while the queue is being saved need no separate check.
    static QJsonArray savedEntries()
    {
        QFile file(queueFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("downloads")).toArray();
    }

    // A failed ASSERT in here ends only this helper and not the calling test. The file is closed
    // when the function returns, so a controller made afterwards reads the complete content.
    static void writeEntries(const QJsonArray& entries)
    {
        QFile file(queueFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject { { QStringLiteral("version"), 1 }, { QStringLiteral("downloads"), entries } }).toJson());
    }

    ZRCompletedDownloadsController history { TestEnvironment::current().dataHome() + QStringLiteral("/saved-state-history.sqlite") };
};

TEST_F(QueueSavedStateTest, ChangesThatKeepComingAreStillSavedWithinAboutASecond)
{
    auto controller = makeController();
    ZRDownloader* busy = direct(QStringLiteral("http://127.0.0.1:9/busy.mp4"));
    controller->addDownloaders({ busy });
    // A busy queue: something changes every tenth of a second, for longer than the save delay.
    int change = 0;
    // A save delay that started over with each change would never run out while changes come every
    // 100 ms, so the file appearing shows that it does not. Declared after the controller, the
    // timer is destroyed first and cannot reach busy once the queue is gone.
    QTimer changes;
    QObject::connect(&changes, &QTimer::timeout, [&] {
        ZRDownloader::Metadata metadata;
        metadata.title = QStringLiteral("Title %1").arg(++change);
        busy->setMetadata(metadata);
    });
    changes.start(100);
    EXPECT_TRUE(QTest::qWaitFor([] { return QFile::exists(queueFile()); }, 2500));
    const int changeBeforeSecondSave = change;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QJsonArray entries = savedEntries();
        return !entries.isEmpty()
            && entries.first().toObject().value(QStringLiteral("metadata")).toObject().value(QStringLiteral("title")).toString()
            != QStringLiteral("Title %1").arg(changeBeforeSecondSave - 1);
    }, 2500));
    changes.stop();
}

TEST_F(QueueSavedStateTest, OnlyWebLinksComeBackFromTheSavedQueue)
{
    {
        auto controller = makeController();
        controller->addDownloaders({ direct(QStringLiteral("https://example.com/video.mp4")) });
        ASSERT_TRUE(controller->saveUnfinishedDownloads());
    }
    const QJsonObject web = savedEntries().first().toObject();
    // Each copy gets its own uuid, so that an entry missing after the restore was dropped for its
    // link and not as a duplicate of another.
    auto variant = [&](const QString& url) {
        QJsonObject entry = web;
        entry.insert(QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces));
        entry.insert(QStringLiteral("url"), url);
        return entry;
    };
    ZRVideoQuality localQuality;
    localQuality.format = ZRVideoQuality::Format::MP4;
    localQuality.url = QUrl(QStringLiteral("file:///etc/passwd"));
    ZRSubtitleQuality localTrack;
    localTrack.url = localQuality.url;
    // The link of this entry is a web link, but its qualities, subtitles and referer point to
    // local files. It must come back without them, which is harder to notice than an entry being
    // dropped whole.
    QJsonObject webWithLocalParts = variant(QStringLiteral("https://example.com/parts.mp4"));
    webWithLocalParts.insert(QStringLiteral("selectedQuality"), localQuality.toJson());
    webWithLocalParts.insert(QStringLiteral("qualities"), QJsonArray { localQuality.toJson() });
    webWithLocalParts.insert(QStringLiteral("subtitleQualities"), QJsonArray { localTrack.toJson() });
    webWithLocalParts.insert(QStringLiteral("selectedSubtitleQuality"), localTrack.toJson());
    webWithLocalParts.insert(QStringLiteral("referer"), QStringLiteral("file:///etc/"));
    writeEntries({ web, variant(QStringLiteral("file:///etc/passwd")), variant(QStringLiteral("data:video/mp4,abc")),
        variant(QStringLiteral("ftp://example.com/video.mp4")), webWithLocalParts });

    auto controller = makeController();
    controller->restorePreviousSessionOrResetQueue();
    QStringList restored;
    for (const ZRDownloader* downloader : controller->downloaders()) {
        restored.append(downloader->url().toString());
        // A missing referer becomes an empty URL, which the check below accepts along with https
        // links.
        QList<QUrl> links { downloader->refererURL().value_or(QUrl()) };
        for (const ZRVideoQuality& quality : downloader->qualities())
            links.append(quality.url);
        for (const ZRSubtitleQuality& track : downloader->subtitleQualities())
            links.append(track.url);
        if (const std::optional<ZRVideoQuality> selected = downloader->selectedQuality())
            links.append(selected->url);
        if (const std::optional<ZRSubtitleQuality> selected = downloader->selectedSubtitleQuality())
            links.append(selected->url);
        for (const QUrl& link : links)
            EXPECT_TRUE(link.isEmpty() || link.scheme() == QLatin1String("https")) << link.toString().toStdString();
    }
    // Of five entries the first and the last remain, in their saved order; the file, data and ftp
    // links are gone.
    EXPECT_EQ(restored, (QStringList { QStringLiteral("https://example.com/video.mp4"), QStringLiteral("https://example.com/parts.mp4") }));
}

TEST_F(QueueSavedStateTest, TheQueueRefusesDownloadsOfAnythingButWebLinks)
{
    auto controller = makeController();
    ZRLogCapture log;
    // The refused link comes first, so the test also shows that it does not keep the one after it
    // from being added.
    controller->addDownloaders({ direct(QStringLiteral("file:///etc/passwd")), direct(QStringLiteral("https://example.com/a.mp4")) });
    ASSERT_EQ(controller->numberOfDownloaders(), 1);
    EXPECT_EQ(controller->downloaders().first()->url(), QUrl(QStringLiteral("https://example.com/a.mp4")));
    EXPECT_TRUE(log.contains(QStringLiteral("only web links are downloaded")));
}

TEST_F(QueueSavedStateTest, ASavedQueueReplacedByALinkIsNotWrittenThrough)
{
    const QString target = TestEnvironment::current().root() + QStringLiteral("/somebody-elses-file");
    QFile other(target);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("keep me");
    other.close();
    // Creates a symbolic link at the queue file's path that leads to the other file. Opening that
    // path for writing in the usual way would overwrite the target.
    ASSERT_TRUE(QFile::link(target, queueFile()));

    auto controller = makeController();
    controller->addDownloaders({ direct(QStringLiteral("https://example.com/a.mp4")) });
    ASSERT_TRUE(controller->saveUnfinishedDownloads());
    // Saving must put an ordinary file in place of the link. The checks that follow show that the
    // queue went there and that the target kept its content.
    EXPECT_FALSE(QFileInfo(queueFile()).isSymLink());
    EXPECT_EQ(savedEntries().size(), 1);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("keep me"));
}
TEST_F(QueueSavedStateTest, ASavedQueueThatIsALinkIsSetAsideUnread)
{
    {
        auto controller = makeController();
        controller->addDownloaders({ direct(QStringLiteral("https://example.com/a.mp4")) });
        ASSERT_TRUE(controller->saveUnfinishedDownloads());
    }
    const QString elsewhere = queueFile() + QStringLiteral(".elsewhere");
    // The moved file holds a valid queue with one download, so following the link in the second
    // round would give a count of 1 and not 0.
    ASSERT_TRUE(QFile::rename(queueFile(), elsewhere));
    // A device that never ends, and an ordinary queue file somewhere else.
    for (const QString& target : { QStringLiteral("/dev/zero"), elsewhere }) {
        // QFile::link does not overwrite, so the second round gets past this line only if the
        // first one cleared the path.
        ASSERT_TRUE(QFile::link(target, queueFile()));
        ZRLogCapture log;
        auto controller = makeController();
        controller->restorePreviousSessionOrResetQueue();
        EXPECT_EQ(controller->numberOfDownloaders(), 0) << target.toStdString();
        EXPECT_FALSE(QFileInfo(queueFile()).isSymLink());
        EXPECT_TRUE(log.contains(QStringLiteral("it is a symbolic link"))) << target.toStdString();
    }
    // Only the link is set aside; the file it led to stays where it was, with its content.
    EXPECT_GT(QFileInfo(elsewhere).size(), 0);
}
} // namespace
