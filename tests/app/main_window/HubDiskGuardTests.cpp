/*
 * Checks when the disk guard looks at free space and what it does with the answer. A rig supplies
 * the clock and the free space reading, so five seconds pass by changing a field and a full disk
 * is just a small number. Progress reports go in through downloaderDidUpdateProgress, whose result
 * tells whether a check was made; the folders asked about are recorded on the side.
 */
#include "main_window/HubTestsSupport.h"

#include "ui/main_window/ZRDiskSpaceGuard.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {
// Both lambdas capture this, so a test can change now or freeBytes at any time and the guard sees
// it. For the same reason a rig must stay where it was built: a copy's guard would still read the
// original.
struct GuardRig {
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    QStringList checkedFolders;
    std::optional<qint64> freeBytes = 10LL * 1024 * 1024 * 1024;
    ZRDiskSpaceGuard guard {
        DiskSpaceChecker(DiskSpaceChecker::defaultMinimumFreeBytes,
            [this](const QString& path) {
                checkedFolders.append(path);
                return freeBytes;
            }),
        [this] { return now; }
    };
};

// Gives a downloader that meets both conditions for a check: it is in the Downloading state and
// its file is known.
std::unique_ptr<HubTestDownloader> downloading(const QString& path)
{
    auto downloader = std::make_unique<HubTestDownloader>();
    downloader->putInState(ZRDownloader::State::Downloading);
    downloader->locateFile(path);
    return downloader;
}
} // namespace

TEST(HubDiskGuard, ChecksAtMostOnceEveryFiveSecondsAcrossDownloads)
{
    GuardRig rig;
    const auto first = downloading(QStringLiteral("/srv/a/one.mp4"));
    const auto second = downloading(QStringLiteral("/srv/b/two.mp4"));
    EXPECT_TRUE(rig.guard.downloaderDidUpdateProgress(first.get()));
    // At 4999 ms the second download is refused although it was never checked itself, so the
    // interval is shared. One more millisecond makes exactly 5000, which is enough, and shows that
    // the refused report did not restart the interval.
    rig.now = rig.now.addMSecs(4999);
    EXPECT_FALSE(rig.guard.downloaderDidUpdateProgress(second.get()));
    rig.now = rig.now.addMSecs(1);
    EXPECT_TRUE(rig.guard.downloaderDidUpdateProgress(second.get()));
    EXPECT_EQ(rig.checkedFolders, QStringList({ QStringLiteral("/srv/a"), QStringLiteral("/srv/b") }));
}

TEST(HubDiskGuard, OnlyRunningDownloadsWithAKnownFileAreChecked)
{
    GuardRig rig;
    const auto postprocessing = downloading(QStringLiteral("/srv/a/one.mp4"));
    postprocessing->putInState(ZRDownloader::State::Postprocessing);
    HubTestDownloader unlocated;
    unlocated.putInState(ZRDownloader::State::Downloading);
    EXPECT_FALSE(rig.guard.downloaderDidUpdateProgress(postprocessing.get()));
    EXPECT_FALSE(rig.guard.downloaderDidUpdateProgress(&unlocated));
    EXPECT_TRUE(rig.checkedFolders.isEmpty());
    // Neither used up the interval.
    EXPECT_TRUE(rig.guard.downloaderDidUpdateProgress(downloading(QStringLiteral("/srv/c/x.mp4")).get()));
}

TEST(HubDiskGuard, StopsOnlyALiveRecordingWhenTheDiskIsFull)
{
    struct Case {
        bool live;
        std::optional<qint64> freeBytes;
        bool stopped;
    };
    // With 1024 bytes free a live recording is stopped but an ordinary download is left alone.
    // Plenty of space, or a reading that could not be had, stops nothing.
    const Case cases[] = {
        { true, 1024, true },
        { false, 1024, false },
        { true, 100LL * 1024 * 1024 * 1024, false },
        { true, std::nullopt, false },
    };
    for (const Case& c : cases) {
        GuardRig rig;
        rig.freeBytes = c.freeBytes;
        const auto recording = downloading(QStringLiteral("/srv/live/stream.ts"));
        if (c.live)
            recording->recordLive();
        rig.guard.downloaderDidUpdateProgress(recording.get());
        EXPECT_EQ(recording->state() == ZRDownloader::State::Finished, c.stopped) << "live " << c.live;
        if (c.stopped) {
            EXPECT_EQ(recording->error()->type, ZRError::ErrorType::Cancelled);
        }
    }
}
