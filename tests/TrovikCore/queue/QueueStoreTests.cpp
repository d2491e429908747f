#include "TestEnvironment.h"
#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/queue/ZRQueueStore.h"

#include <QFile>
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
