#include "TestEnvironment.h"
#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/queue/ZRQueueStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

TEST(QueueStore, ASelectionThatNoLongerReadsFallsBackToTheBestAndStaysPut)
{
    // A saved HLS download whose selected quality lost its format (as a damaged file may have it).
    const QString path = TestEnvironment::current().root() + QStringLiteral("/damaged-selection.json");
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TROVIK_TEST_DATA_DIR "/queue/damaged-selection.json"), path));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const ZRQueueStore store(path);

    QObject firstLaunch;
    const QList<ZRDownloader*> first = store.load(&firstLaunch);
    ASSERT_EQ(first.size(), 1);
    ASSERT_TRUE(first.first()->selectedQuality().has_value());
    EXPECT_EQ(*first.first()->selectedQuality(), first.first()->qualities().first());

    // The next launch finds the queue exactly as this one left it.
    ASSERT_TRUE(store.save(first));
    QObject secondLaunch;
    EXPECT_EQ(ZRQueueStore::entries(store.load(&secondLaunch)), ZRQueueStore::entries(first));
}

// The file is written a download at a time; it must be the very text the whole document gives,
// so that it reads back, escapes and all, as the queue it came from.
TEST(QueueStore, TheFileIsTheWholeQueuesDocumentAndReadsBackAsItWas)
{
    const QString path = TestEnvironment::current().root() + QStringLiteral("/written-whole.json");
    QFile::remove(path);
    const ZRQueueStore store(path);
    QObject owner;
    QList<ZRDownloader*> queued;
    for (const char* title : { "plain", "quote \" and \\ backslash", "line\nbreak, tab\t, ünïcödé and 🎬" }) {
        auto* downloader = new HTTPDirectDownloader(QUrl(QStringLiteral("https://example.com/%1.mp4").arg(queued.size())),
            ZRDownloadQualities::empty(), &owner);
        ZRDownloader::Metadata metadata = downloader->metadata();
        metadata.title = QString::fromUtf8(title);
        downloader->setMetadata(metadata);
        queued.append(downloader);
    }

    for (const QList<ZRDownloader*>& downloads : { QList<ZRDownloader*> {}, queued.mid(0, 1), queued }) {
        ASSERT_TRUE(store.save(downloads));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject whole { { QStringLiteral("version"), 1 }, { QStringLiteral("downloads"), ZRQueueStore::entries(downloads) } };
        EXPECT_EQ(file.readAll(), QJsonDocument(whole).toJson(QJsonDocument::Compact));
        QObject nextLaunch;
        EXPECT_EQ(ZRQueueStore::entries(store.load(&nextLaunch)), ZRQueueStore::entries(downloads));
    }
}
