/*
 * Checks the history window through its tree widget: what the columns show, what a double click
 * reveals and which queue events reload the rows. Records are written straight to the shared store
 * and appear once the window loads them, by being shown, by an explicit reload or after a finished
 * download. The fixture empties the store but leaves the shared window alone, so a test has to
 * bring the list up to date before it reads rows.
 */
#include "main_window/HubTestsSupport.h"
#include "RecordingWorkspace.h"

#include "TrovikCore/history/ZRCompletedDownloadsController.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "ZRWindowOpeners.h"
#include "ui/history/ZRHistoryWindowController.h"
#include "ui/main_window/ZRProgressManager.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
ZRCompletedDownloadRecord record(const QString& title, const QString& path, const QDateTime& completed)
{
    ZRCompletedDownloadRecord made;
    made.url = QUrl(QStringLiteral("https://127.0.0.1/") + title);
    made.title = title;
    made.filePath = path;
    made.dateCompleted = completed;
    return made;
}

// Collects one column from top to bottom, so a comparison checks the row order as well as the
// texts.
QStringList column(QTreeWidget* list, int column)
{
    QStringList texts;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        texts.append(list->topLevelItem(row)->text(column));
    return texts;
}

// Emptied before and after each test, because the store is shared and the tests count exact rows.
class NeighboursHistory : public ::testing::Test {
protected:
    void SetUp() override { ZRCompletedDownloadsController::shared().removeAllRecords(); }
    void TearDown() override { ZRCompletedDownloadsController::shared().removeAllRecords(); }
};
} // namespace

TEST_F(NeighboursHistory, ListsCompletedDownloadsNewestFirstAndRevealsOnDoubleClick)
{
    ZRCompletedDownloadsController& store = ZRCompletedDownloadsController::shared();
    const QDateTime now = QDateTime::currentDateTime();
    store.addRecord(record(QStringLiteral("older"), QStringLiteral("/media/older.mp4"), now.addDays(-2)));
    store.addRecord(record(QStringLiteral("newer"), QStringLiteral("/media/newer.mp4"), now.addSecs(-60)));

    ZRHistoryWindowController& history = ZRHistoryWindowController::shared();
    history.showWindow();
    ASSERT_NE(history.list(), nullptr);
    EXPECT_TRUE(history.window()->isVisible());
    EXPECT_EQ(column(history.list(), ZRHistoryWindowController::TitleColumn), (QStringList { "newer", "older" }));
    EXPECT_EQ(column(history.list(), ZRHistoryWindowController::FileColumn), (QStringList { "/media/newer.mp4", "/media/older.mp4" }));
    // Only checked for being filled; the wording of the date is left open.
    EXPECT_FALSE(history.list()->topLevelItem(0)->text(ZRHistoryWindowController::DateColumn).isEmpty());

    RecordingWorkspace* workspace = RecordingWorkspace::install();
    // Emits the widget's signal instead of moving a mouse. Row 1 is "older", so its file has to be
    // the single path revealed.
    emit history.list()->itemDoubleClicked(history.list()->topLevelItem(1), 0);
    EXPECT_EQ(workspace->revealedPaths, QStringList { "/media/older.mp4" });
}

TEST_F(NeighboursHistory, AFinishedDownloadInTheQueueReloadsTheListOnceTheWindowHasLoaded)
{
    ZRHistoryWindowController& history = ZRHistoryWindowController::shared();
    ZRCompletedDownloadsController& store = ZRCompletedDownloadsController::shared();
    HubTestDownloader downloader;
    ZRProgressManager& hub = ZRProgressManager::shared();

    const QDateTime now = QDateTime::currentDateTime();
    store.addRecord(record(QStringLiteral("first"), QStringLiteral("/media/first.mp4"), now.addSecs(-10)));
    history.showWindow();
    ASSERT_EQ(history.list()->topLevelItemCount(), 1);
    // Goes into the store after the window has loaded, so the list lags behind it by one row until
    // something reloads it.
    store.addRecord(record(QStringLiteral("second"), QStringLiteral("/media/second.mp4"), now));
    // The queue's callbacks are called by hand with a downloader that is not in the queue, so each
    // event can be tested alone.
    hub.downloadsControllerDidAddDownloader(&ZRDownloadsController::shared(), &downloader);
    hub.downloadsControllerDidRemoveDownloader(&ZRDownloadsController::shared(), &downloader);
    EXPECT_EQ(history.list()->topLevelItemCount(), 1) << "adding and removing do not reload";
    // The finished download only triggers the reload; "second" comes from the store, not from this
    // downloader.
    hub.downloadsControllerDownloaderDidFinish(&ZRDownloadsController::shared(), &downloader);
    EXPECT_EQ(column(history.list(), ZRHistoryWindowController::TitleColumn), (QStringList { "second", "first" }));
}

TEST_F(NeighboursHistory, AnEntryWithoutTitleShowsItsLinkAndOneWithoutFileRevealsNothing)
{
    // The date is invalid as well as the title and path being empty, and the entry must still be
    // listed.
    ZRCompletedDownloadsController::shared().addRecord(record(QString(), QString(), {}));
    ZRHistoryWindowController& history = ZRHistoryWindowController::shared();
    history.showWindow();
    // An explicit reload, so the test does not depend on whether showing the window again reads
    // the store.
    history.reloadRecords();
    ASSERT_EQ(history.list()->topLevelItemCount(), 1);
    EXPECT_EQ(history.list()->topLevelItem(0)->text(ZRHistoryWindowController::TitleColumn), QStringLiteral("https://127.0.0.1/"));
    RecordingWorkspace* workspace = RecordingWorkspace::install();
    emit history.list()->itemDoubleClicked(history.list()->topLevelItem(0), 0);
    // An entry without a file must not pass an empty path on to the workspace.
    EXPECT_TRUE(workspace->revealedPaths.isEmpty());
}
