/*
 * Checks that the manager's list mirrors the controller's queue in the chosen order, and that it
 * re-sorts, reloads rows and refreshes the statistics no more often than needed. Tests add
 * downloads through the rig, change the order with a stored setting and a notification, then
 * compare titles or pointers. Signal spies count sorts and reloads, and captured log lines count
 * statistics refreshes. A sorting choice must come after the rig is built, because the rig resets
 * the preferences.
 */
#include "main_window/QueueViewTestsSupport.h"

#include "ui/main_window/ZRQueueSortOrder.h"

#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRNotificationCenter.h"

#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {
// Criterion 0 is queue order, 1 is name and 2 is progress; direction 1 is descending. Both values
// are written before the single post, so a listener does not sort by a half-changed pair.
void setSorting(int criterion, int direction)
{
    ZRPreferences::shared().setInteger(QStringLiteral("ZRQueueSorting"), criterion);
    ZRPreferences::shared().setInteger(QStringLiteral("ZRQueueSortingDirection"), direction);
    ZRNotificationCenter::defaultCenter().post(QStringLiteral("ZRQueueOrderingDidChange"));
}
} // namespace

TEST(QueueViewSorting, MirrorsTheQueueInEachOrderBothWays)
{
    QueueViewRig rig;
    HubTestDownloader* waiting = rig.add(QStringLiteral("waiting"));
    HubTestDownloader* done = rig.add(QStringLiteral("Done"));
    HubTestDownloader* seventy = rig.add(QStringLiteral("seventy"));
    HubTestDownloader* failed = rig.add(QStringLiteral("failed"));
    HubTestDownloader* thirty = rig.add(QStringLiteral("Thirty"));
    // Added in the order seventy, Thirty but reported as 0.7 and 0.3, so progress order differs
    // from queue order for this pair.
    for (auto [downloader, fraction] : { std::pair { seventy, 0.7 }, std::pair { thirty, 0.3 } }) {
        downloader->putInState(ZRDownloader::State::Downloading);
        downloader->report(fraction);
    }
    done->end();
    failed->endWith(ZRError::ErrorType::NotFound);
    Q_UNUSED(waiting);

    struct Case {
        int criterion;
        int direction;
        QStringList order;
    };
    // No two downloads tie under any criterion, which is why descending can be expected as the
    // exact reverse. By progress, the waiting one comes first, then 0.3 and 0.7, then the failed
    // one, and the finished one last. Criterion 7 is unknown and falls back to queue order.
    const QStringList byQueue { "waiting", "Done", "seventy", "failed", "Thirty" };
    const QStringList byName { "Done", "failed", "seventy", "Thirty", "waiting" };
    const QStringList byProgress { "waiting", "Thirty", "seventy", "failed", "Done" };
    const auto reversed = [](QStringList list) {
        std::reverse(list.begin(), list.end());
        return list;
    };
    const Case cases[] = {
        { 0, 0, byQueue }, { 0, 1, reversed(byQueue) },
        { 1, 0, byName }, { 1, 1, reversed(byName) },
        { 2, 0, byProgress }, { 2, 1, reversed(byProgress) },
        { 7, 0, byQueue },
    };
    for (const Case& c : cases) {
        setSorting(c.criterion, c.direction);
        EXPECT_EQ(rig.titles(), c.order) << "criterion " << c.criterion << " direction " << c.direction;
    }
}

TEST(QueueViewSorting, IgnoresCaseAndPlacesMissingTitlesFirstByName)
{
    QueueViewRig rig;
    setSorting(1, 0);
    rig.add(QStringLiteral("Banana"));
    rig.add(QStringLiteral("apple"));
    rig.add(std::nullopt);
    // A missing title sorts ahead of any text here, and "apple" precedes "Banana" although capital
    // B has the lower character code.
    EXPECT_EQ(rig.titles(), QStringList({ "<none>", "apple", "Banana" }));
}

TEST(QueueViewSorting, DownloadsTheEngineNoLongerListsGoLastAndNotANumberHasAFixedPlace)
{
    QueueViewRig rig;
    HubTestDownloader* first = rig.add(QStringLiteral("first"));
    HubTestDownloader* second = rig.add(QStringLiteral("second"));
    // Never handed to the controller, so it has no queue position. It is put first in the input to
    // show that it really gets moved to the end.
    HubTestDownloader outside(QStringLiteral("outside"));
    const QList<ZRDownloader*> mixed { &outside, second, first };
    EXPECT_EQ(ZRQueueSortOrder::sorted(mixed, ZRQueueSortOrder::Criterion::QueueOrder, false, *rig.controller),
        QList<ZRDownloader*>({ first, second, &outside }));

    HubTestDownloader unknown(QStringLiteral("unknown"));
    HubTestDownloader half(QStringLiteral("half"));
    unknown.putInState(ZRDownloader::State::Downloading);
    unknown.report(std::nan(""));
    half.putInState(ZRDownloader::State::Downloading);
    half.report(0.5);
    // NaN compares false with every number, which would make a plain less-than comparison
    // inconsistent. Both input orders must therefore give the same result, with NaN ahead of 0.5.
    for (const auto& list : { QList<ZRDownloader*> { &unknown, &half }, QList<ZRDownloader*> { &half, &unknown } })
        EXPECT_EQ(ZRQueueSortOrder::sorted(list, ZRQueueSortOrder::Criterion::Progress, false, *rig.controller),
            QList<ZRDownloader*>({ &unknown, &half }));
}

TEST(QueueViewSorting, BurstOfProgressGivesOneResort)
{
    QueueViewRig rig;
    setSorting(2, 0);
    HubTestDownloader* a = rig.add(QStringLiteral("a"));
    HubTestDownloader* b = rig.add(QStringLiteral("b"));
    a->putInState(ZRDownloader::State::Downloading);
    b->putInState(ZRDownloader::State::Downloading);
    // Attached after the set-up, so sorts caused by the new order or the added rows are not
    // counted.
    QSignalSpy sorts(&rig.manager, &ZRQueueManagerBase::downloadersSorted);
    // Odd steps go to a and even ones to b, so the two keep overtaking each other: a ends at
    // 199/400 and b at 200/400. Each report could justify a sort, yet none may happen inside the
    // loop.
    for (int i = 1; i <= 200; ++i)
        (i % 2 ? a : b)->report(i / 400.0);
    EXPECT_EQ(sorts.count(), 0);
    EXPECT_TRUE(sorts.wait(1000));
    // Waits out another full delay after the first sort, so a second queued one would show up in
    // the count.
    QTest::qWait(ZRQueueManagerBase::coalescedSortMilliseconds + 100);
    EXPECT_EQ(sorts.count(), 1);
}

TEST(QueueViewSorting, ProgressDoesNotResortOtherOrders)
{
    QueueViewRig rig;
    HubTestDownloader* a = rig.add(QStringLiteral("a"));
    a->putInState(ZRDownloader::State::Downloading);
    QSignalSpy sorts(&rig.manager, &ZRQueueManagerBase::downloadersSorted);
    a->report(0.5);
    // A coalesced sort would only fire after this delay, so checking at once would pass even if
    // one had been scheduled.
    QTest::qWait(ZRQueueManagerBase::coalescedSortMilliseconds + 100);
    EXPECT_EQ(sorts.count(), 0);
}

TEST(QueueViewSorting, ResortReloadsOnlyPositionsThatChanged)
{
    QueueViewRig rig;
    ZRCollectionView view;
    view.resize(600, 400);
    rig.manager.setCollectionView(&view);
    rig.add(QStringLiteral("b"));
    rig.add(QStringLiteral("a"));
    rig.add(QStringLiteral("c"));
    QSignalSpy reloads(&view, &ZRCollectionView::itemsReloaded);

    // Posting the order already in force moves nothing and must not reload a row.
    setSorting(0, 0);
    EXPECT_EQ(reloads.count(), 0);
    setSorting(1, 0);
    ASSERT_EQ(reloads.count(), 1);
    // The queue b, a, c becomes a, b, c: positions 0 and 1 change hands while c stays at 2 and is
    // left alone. Taking the entry out also empties the spy, so the next count starts from zero.
    EXPECT_EQ(reloads.takeFirst().at(0).value<QList<int>>(), QList<int>({ 0, 1 }));
    setSorting(1, 0);
    EXPECT_EQ(reloads.count(), 0);
}

TEST(QueueViewSorting, RemovingAnUnknownDownloadChangesNothing)
{
    QueueViewRig rig;
    rig.add(QStringLiteral("kept"));
    HubTestDownloader stranger(QStringLiteral("stranger"));
    // Calls the manager directly with a download that was never queued. The removal through the
    // controller below is the counterpart that does take a row away.
    rig.manager.queueDidRemoveDownloader(&stranger);
    EXPECT_EQ(rig.titles(), QStringList { "kept" });

    HubTestDownloader* leaving = rig.add(QStringLiteral("leaving"));
    rig.controller->removeDownloaders({ leaving });
    EXPECT_EQ(rig.titles(), QStringList { "kept" });
}

TEST(QueueViewSorting, StateChangesRefreshTheStatisticsAtMostEveryHalfSecond)
{
    QueueViewRig rig;
    QLabel statistics;
    rig.manager.setStatisticsLabel(&statistics);
    HubTestDownloader* a = rig.add(QStringLiteral("a"));
    ZRLogCapture log;
    const auto updates = [&log] {
        return std::count_if(log.lines().cbegin(), log.lines().cend(),
            [](const QString& line) { return line.startsWith(QStringLiteral("Updating stats to ")); });
    };
    // The rig's clock moves only by hand. At 499 ms the update is held back, at 500 ms it passes,
    // and another one at the same instant is held back again, leaving one log line.
    rig.now = rig.now.addMSecs(499);
    rig.manager.downloaderDidUpdateState(a, ZRDownloader::State::Paused);
    EXPECT_EQ(updates(), 0);
    rig.now = rig.now.addMSecs(1);
    rig.manager.downloaderDidUpdateState(a, ZRDownloader::State::Paused);
    rig.manager.downloaderDidUpdateState(a, ZRDownloader::State::Paused);
    EXPECT_EQ(updates(), 1);
}

TEST(QueueViewSorting, AStateChangeInsideTheHalfSecondIsShownWhenItIsOver)
{
    QueueViewRig rig;
    QLabel statistics;
    rig.manager.setStatisticsLabel(&statistics);
    HubTestDownloader* a = rig.add(QStringLiteral("a"));
    a->putInState(ZRDownloader::State::Downloading);
    rig.manager.downloaderDidUpdateState(a, ZRDownloader::State::Downloading);
    const QString running = rig.controller->downloaderStatistics(false);
    // The download ends right after: no later update comes to carry the change.
    a->putInState(ZRDownloader::State::Paused);
    // The rig's clock stands still in this test, so this change falls inside the half second. The
    // label can only catch up through a delayed refresh, which is why the test waits in real time.
    rig.manager.downloaderDidUpdateState(a, ZRDownloader::State::Paused);
    const QString paused = rig.controller->downloaderStatistics(false);
    // If both states gave the same text, the wait below would pass without any refresh.
    ASSERT_NE(paused, running);
    EXPECT_TRUE(QTest::qWaitFor([&] { return statistics.text() == paused; }, 2000)) << statistics.text().toStdString();
}

TEST(QueueViewSorting, OnlyFinishedFilesWithoutErrorCanBeDraggedOut)
{
    QueueViewRig rig;
    HubTestDownloader* done = rig.add(QStringLiteral("done"));
    done->locateFile(QStringLiteral("/srv/done.mp4"));
    done->end();
    HubTestDownloader* failed = rig.add(QStringLiteral("failed"));
    // The failed download has a file location too, so its refusal comes from the error and not
    // from a missing path.
    failed->locateFile(QStringLiteral("/srv/failed.mp4"));
    failed->endWith(ZRError::ErrorType::NotFound);
    rig.add(QStringLiteral("running"))->putInState(ZRDownloader::State::Downloading);

    EXPECT_TRUE(rig.manager.canDragItems({ 0 }));
    // One unsuitable row spoils the whole selection. Row 1 failed, row 2 is still running, and
    // index 3 is past the end and is refused instead of read.
    EXPECT_FALSE(rig.manager.canDragItems({ 0, 2 }));
    EXPECT_FALSE(rig.manager.canDragItems({ 1 }));
    EXPECT_FALSE(rig.manager.canDragItems({ 0, 3 }));
    EXPECT_EQ(rig.manager.fileURLForDragging(0), QUrl::fromLocalFile(QStringLiteral("/srv/done.mp4")));
    EXPECT_EQ(rig.manager.fileURLForDragging(1), std::nullopt);
    EXPECT_EQ(rig.manager.fileURLForDragging(5), std::nullopt);
}

TEST(QueueViewSorting, EqualDownloadsKeepTheirPlaceWhenSortedAgainDescending)
{
    QueueViewRig rig;
    setSorting(1, 1);
    HubTestDownloader* first = rig.add(QStringLiteral("same"));
    HubTestDownloader* second = rig.add(QStringLiteral("same"));
    rig.add(QStringLiteral("zebra"));
    const QList<ZRDownloader*> once = rig.manager.downloaders();
    EXPECT_EQ(once.first()->metadata().title, QStringLiteral("zebra"));
    // Descending order must not be built by reversing an ascending result or negating the
    // comparison carelessly, since equal titles would then swap places on each pass. The two
    // downloads called "same" stay in the order they were added, after "zebra".
    for (int i = 0; i < 3; ++i) {
        rig.manager.sortDownloaders(true);
        EXPECT_EQ(rig.manager.downloaders(), once);
    }
    EXPECT_EQ(once.indexOf(first) + 1, once.indexOf(second));
}

TEST(QueueViewSorting, AddedDownloadsLandWhereAFullSortPutsThem)
{
    // Repeated titles, and "B" beside "b", produce ties under name order, where an insertion point
    // is easiest to get wrong.
    const QStringList titles { "m", "B", "a", "m", "z", "C", "b", "a" };
    for (int criterion : { 0, 1, 2 }) {
        for (int direction : { 0, 1 }) {
            QueueViewRig rig;
            setSorting(criterion, direction);
            for (int i = 0; i < titles.size(); ++i) {
                HubTestDownloader* added = rig.add(titles[i]);
                // Ends the items at indexes 1, 4 and 7, so later additions meet a mix of finished
                // and waiting downloads.
                if (i % 3 == 1)
                    added->end();
            }
            const QList<ZRDownloader*> mirrored = rig.manager.downloaders();
            // The list built up one addition at a time is the value under test; a full sort of the
            // same downloads must leave it as it is.
            rig.manager.sortDownloaders(false);
            EXPECT_EQ(rig.manager.downloaders(), mirrored) << "criterion " << criterion << " direction " << direction;
        }
    }
}

TEST(QueueViewSorting, ABatchOfLinksIsCountedOnlyOnceItIsIn)
{
    QueueViewRig rig;
    QLabel statistics;
    rig.manager.setStatisticsLabel(&statistics);
    ZRLogCapture log;
    const auto updates = [&log] {
        QStringList lines;
        for (const QString& line : log.lines())
            if (line.startsWith(QStringLiteral("Updating stats to ")))
                lines.append(line);
        return lines;
    };
    QList<ZRDownloader*> batch;
    for (int i = 0; i < 300; ++i)
        batch.append(new HubTestDownloader(QStringLiteral("clip %1").arg(i)));
    // The whole batch goes in with one call. The statistics may be refreshed during it or later,
    // but not with a partial count such as "120 downloads".
    rig.controller->addDownloaders(batch);
    EXPECT_EQ(rig.manager.downloaders().size(), 300);
    EXPECT_TRUE(QTest::qWaitFor([&] { return statistics.text().startsWith(QStringLiteral("300 downloads")); }, 2000))
        << statistics.text().toStdString();
    // No line on the way counts part of the batch.
    ASSERT_FALSE(updates().isEmpty());
    for (const QString& line : updates())
        EXPECT_TRUE(line.startsWith(QStringLiteral("Updating stats to 300 downloads"))) << line.toStdString();
}

TEST(QueueViewSorting, StartsAndEndsDoNotResortTheQueuesOwnOrder)
{
    QueueViewRig rig;
    QList<HubTestDownloader*> downloads;
    // Added in reverse alphabetical order, so a sort by name could not go unnoticed.
    for (const char* title : { "d", "c", "b", "a" })
        downloads.append(rig.add(QString::fromLatin1(title)));
    QSignalSpy sorts(&rig.manager, &ZRQueueManagerBase::downloadersSorted);
    for (HubTestDownloader* downloader : downloads) {
        downloader->putInState(ZRDownloader::State::Downloading);
        downloader->end();
    }
    QTest::qWait(ZRQueueManagerBase::coalescedSortMilliseconds + 100);
    EXPECT_EQ(sorts.count(), 0);
    EXPECT_EQ(rig.titles(), QStringList({ "d", "c", "b", "a" }));
    // By name they are sorted as before.
    setSorting(1, 0);
    EXPECT_EQ(rig.titles(), QStringList({ "a", "b", "c", "d" }));
    // The stored order outlives this rig, so it is put back to queue order.
    setSorting(0, 0);
}
