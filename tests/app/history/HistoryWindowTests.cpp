/*
 * Drives the shared history window through its controller and checks the listed cards, the stored
 * records and what reaches the outside world. Records go into the shared store and get to the list
 * model on a reload, so tests add first and call reloadRecords() before they look at rows. Store
 * and window outlive a single test, which is why the fixture resets them. Tests that open pages,
 * reveal files or queue links install a recording object beforehand and read back what it was
 * asked to do. The last test also saves the rendered window as a picture.
 */
#include "history/HistoryTestSupport.h"
#include "app/IntakeRecordingEngine.h"
#include "RecordingWorkspace.h"
#include "ScriptedAlertPresenter.h"
#include "main_window/HubTestsSupport.h"

#include "TrovikCore/queue/ZRDownloadsController.h"
#include "ZRCore/ZRStandardLocations.h"
#include "ZRCoreUI/ZRSystemNotificationCenter.h"
#include "ui/history/ZRCompletedDownloadsCollectionView.h"
#include "ui/history/ZRHistoryCollectionViewItem.h"
#include "ui/history/ZRHistoryListModel.h"
#include "ui/history/ZRHistoryWindowController.h"
#include "ui/main_window/ZRProgressManager.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using View = ZRCompletedDownloadsCollectionView;

// The accessors are static and look the shared objects up on each call. That lets lambdas without
// captures, such as the wait condition in the rendering test, call view() and model().
class HistoryWindow : public ::testing::Test {
protected:
    // The order counts: the store is emptied and the search text cleared before the reload,
    // otherwise the model could still show cards or a filter from an earlier test. The window is
    // shown because isVisible() on a child widget is true only while its window is visible too.
    void SetUp() override
    {
        store().removeAllRecords();
        history().showWindow();
        history().searchField()->clear();
        history().reloadRecords();
    }
    // The model is not reloaded here, so it may still hold the old rows; the next SetUp() takes
    // care of that.
    void TearDown() override
    {
        history().window()->hide();
        store().removeAllRecords();
    }
    static ZRCompletedDownloadsController& store() { return ZRCompletedDownloadsController::shared(); }
    static ZRHistoryWindowController& history() { return ZRHistoryWindowController::shared(); }
    static ZRHistoryListModel& model() { return *history().model(); }
    static View& view() { return *history().collectionView(); }

    // Reads the rows through the model in display order, so one comparison checks the filter, the
    // sorting and the titles together.
    static QStringList listedTitles()
    {
        QStringList titles;
        for (int row = 0; row < model().rowCount(); ++row)
            titles.append(model().data(model().index(row, 0), Qt::DisplayRole).toString());
        return titles;
    }
    // Five records, listed as "card 0" (newest) to "card 4".
    static void addFiveCards()
    {
        // The third argument of historyRecord ages the record: "card 4" gets 240 and is added
        // first, "card 0" gets 0 and is added last. Row n therefore shows "card n", which the
        // selection and removal tests rely on.
        for (int i = 4; i >= 0; --i)
            store().addRecord(historyRecord(QStringLiteral("card %1").arg(i), QStringLiteral("https://127.0.0.1/%1").arg(i), i * 60));
        history().reloadRecords();
    }
    // Sorted so that a comparison does not depend on the order in which the cards were selected.
    static QList<int> sortedSelection()
    {
        QList<int> rows = view().selectedRows();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};
} // namespace

// The cases run without a reload in between, so the list has to follow the text of the search
// field by itself.
TEST_F(HistoryWindow, ListsNewestFirstAndFiltersAsTheUserTypes)
{
    store().addRecord(historyRecord(QStringLiteral("Café Paris"), QStringLiteral("https://127.0.0.1/a"), 300));
    store().addRecord(historyRecord(QStringLiteral("Berlin"), QStringLiteral("https://videos.example.org/b"), 10));
    history().reloadRecords();
    // Age 10 puts Berlin above Café Paris with age 300.
    EXPECT_EQ(listedTitles(), (QStringList { "Berlin", "Café Paris" }));
    EXPECT_FALSE(history().noDownloadsLabel()->isVisible());

    // "cafe" has to find "Café" without its accent and "PARIS" without regard to case.
    // "videos.example" stands only in Berlin's link, so links are searched as well as titles.
    // Nothing contains "100%", and the empty text at the end brings both cards back.
    const struct {
        const char* text;
        QStringList expected;
    } cases[] = {
        { "cafe", { "Café Paris" } },
        { "PARIS", { "Café Paris" } },
        { "videos.example", { "Berlin" } },
        { "100%", {} },
        { "", { "Berlin", "Café Paris" } },
    };
    for (const auto& testCase : cases) {
        history().searchField()->setText(QString::fromUtf8(testCase.text));
        EXPECT_EQ(listedTitles(), testCase.expected) << testCase.text;
    }
}

// Needs no steps of its own: SetUp() has already emptied the store, shown the window and reloaded
// the list.
TEST_F(HistoryWindow, AnEmptyHistoryShowsNoCardsButItsPlaceholder)
{
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_TRUE(history().noDownloadsLabel()->isVisible());
}

TEST_F(HistoryWindow, ClickSelectionFollowsCtrlAndShift)
{
    // Each case gives the rows selected before, the row clicked and the rows selected afterwards.
    // The names count cards from 1 but the numbers are rows from 0: "from card 5 to card 2" starts
    // with row 4, clicks row 1 and ends with rows 1 to 4. A Shift click fills the range in both
    // directions and keeps the card it started from.
    const struct {
        const char* name;
        QList<int> before;
        int clicked;
        Qt::KeyboardModifiers modifiers;
        QList<int> after;
    } cases[] = {
        { "plain click selects only the card", { 1, 3 }, 2, Qt::NoModifier, { 2 } },
        { "ctrl adds a card", { 1 }, 3, Qt::ControlModifier, { 1, 3 } },
        { "ctrl removes a selected card", { 1, 3 }, 3, Qt::ControlModifier, { 1 } },
        { "shift on the only selected card deselects it", { 4 }, 4, Qt::ShiftModifier, {} },
        { "shift with nothing selected selects the card", {}, 2, Qt::ShiftModifier, { 2 } },
        { "shift from card 5 to card 2 keeps card 5", { 4 }, 1, Qt::ShiftModifier, { 1, 2, 3, 4 } },
        { "shift extends upwards too", { 1 }, 3, Qt::ShiftModifier, { 1, 2, 3 } },
    };
    addFiveCards();
    for (const auto& testCase : cases) {
        // The cases share one view, so the selection left by the previous click has to go before
        // the next starting state is built.
        view().selectionModel()->clearSelection();
        for (int row : testCase.before)
            view().selectionModel()->select(model().index(row, 0), QItemSelectionModel::Select);
        // visualRect() is in viewport coordinates, and item views receive their mouse events on
        // the viewport, so the click is sent there and not to the view itself.
        const QRect card = view().visualRect(model().index(testCase.clicked, 0));
        QTest::mouseClick(view().viewport(), Qt::LeftButton, testCase.modifiers, card.center());
        EXPECT_EQ(sortedSelection(), testCase.after) << testCase.name;
    }
}

TEST_F(HistoryWindow, CtrlBackspaceAndDeleteRemoveTheSelectionWithoutAskingButBackspaceAloneDoesNot)
{
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    addFiveCards();
    // The keys are meant for the grid, so it takes the focus that the search field might otherwise
    // hold.
    view().setFocus();
    view().toggleSelection(0, Qt::NoModifier);
    QTest::keyClick(&view(), Qt::Key_Backspace);
    EXPECT_EQ(model().rowCount(), 5) << "plain Backspace";

    // The selection made before the plain Backspace is still in place, so this removes row 0,
    // "card 0".
    QTest::keyClick(&view(), Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(listedTitles(), (QStringList { "card 1", "card 2", "card 3", "card 4" }));

    // Rows have moved up after the first removal: row 1 is now "card 2" and row 3 is "card 4".
    // Deleting these two leaves "card 1" and "card 3".
    view().toggleSelection(1, Qt::NoModifier);
    view().toggleSelection(3, Qt::ControlModifier);
    QTest::keyClick(&view(), Qt::Key_Delete);
    EXPECT_EQ(listedTitles(), (QStringList { "card 1", "card 3" }));
    // Covers the whole test: neither Ctrl+Backspace nor Delete brought up a question.
    EXPECT_TRUE(alerts.asked().isEmpty());
}

TEST_F(HistoryWindow, ClearAsksFirstAndCancelKeepsTheHistory)
{
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    addFiveCards();
    // Here the first button is the one that cancels, so the five cards must survive this answer.
    alerts.answer(ZRAlertFirstButtonReturn);
    history().clear();
    ASSERT_EQ(alerts.asked().size(), 1);
    EXPECT_EQ(alerts.lastAlert().messageText, QStringLiteral("Do you really want to clear all history?"));
    EXPECT_EQ(alerts.lastAlert().informativeText, QStringLiteral("This action cannot be undone."));
    // The button list counts from 0, so index 1 is the button that ZRAlertSecondButtonReturn
    // stands for in the second half of the test.
    EXPECT_EQ(alerts.lastAlert().buttons.value(1), QStringLiteral("Clear"));
    EXPECT_EQ(model().rowCount(), 5);

    alerts.answer(ZRAlertSecondButtonReturn);
    history().clear();
    EXPECT_EQ(model().rowCount(), 0);
    // The store is checked besides the model, since an empty list alone would not show that the
    // records are gone.
    EXPECT_TRUE(store().records().isEmpty());
}

TEST_F(HistoryWindow, TheAddFromQueueMenuListsTheQueueAndAddsOneOrAll)
{
    ZRDownloadsController& queue = ZRDownloadsController::shared();
    // The queue is shared with other tests; the placeholder entry appears only when it is empty.
    queue.removeDownloaders(queue.downloaders());
    QMenu* menu = history().addFromQueueSubmenu();
    // Called directly to fill the submenu without opening it on screen. It has to run again after
    // the queue changes, and the second run must replace the placeholder instead of adding to it.
    history().menuWillOpen();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("No Downloads in Queue"));
    EXPECT_FALSE(menu->actions().first()->isEnabled());

    auto* first = new HubTestDownloader(QStringLiteral("First video"));
    // A downloader without a title is listed by its link, which is the second text expected below.
    auto* second = new HubTestDownloader(std::nullopt);
    queue.addDownloaders({ first, second });
    history().menuWillOpen();
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    EXPECT_EQ(texts, (QStringList { "First video", "http://127.0.0.1/video.mp4", "---", "Add All" }));

    // Positions follow the list just checked: 0 is the first video, 2 the separator and 3 "Add
    // All".
    menu->actions().at(0)->trigger();
    EXPECT_EQ(store().records().size(), 1);
    menu->actions().at(3)->trigger();
    // "Add All" adds both downloaders although the first already has a record, so 1 + 2 gives 3;
    // the repeated one is not merged.
    EXPECT_EQ(store().records().size(), 3);
    queue.removeDownloaders(queue.downloaders());
}

TEST_F(HistoryWindow, CardActionsCopyOpenWebPagesOnlyDownloadAgainAndRemove)
{
    RecordingWorkspace* workspace = RecordingWorkspace::install();
    IntakeRecordingEngine& engine = IntakeRecordingEngine::install();
    // Age 10 puts "web page" in row 0 and age 20 puts "file link" in row 1; the calls below
    // address cards by these rows.
    store().addRecord(historyRecord(QStringLiteral("file link"), QStringLiteral("file:///etc/passwd"), 20));
    store().addRecord(historyRecord(QStringLiteral("web page"), QStringLiteral("https://127.0.0.1/watch?v=7"), 10));
    history().reloadRecords();

    QList<ZRSystemNotification> shown;
    // Declared after the list that the lambda fills, so it is destroyed first. That ends the
    // connection before the list goes away, and later notices cannot write to it.
    QObject context;
    QObject::connect(&ZRSystemNotificationCenter::shared(), &ZRSystemNotificationCenter::notificationShown, &context,
        [&](const ZRSystemNotification& notification) { shown.append(notification); });
    // A short display time lets waiting notices pass quickly enough for the one expected here to
    // appear within the wait below.
    ZRSystemNotificationCenter::shared().setDisplayDuration(10);
    history().copyDownloadURL(0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://127.0.0.1/watch?v=7"));
    // Notices of earlier tests may still be showing; this one comes in its turn.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty() && shown.last().message == QStringLiteral("Copied"); }, 5000));

    // Both cards are asked to open, but the workspace may see only the web link; the file link
    // must not reach it.
    history().openInBrowser(0);
    history().openInBrowser(1);
    EXPECT_EQ(workspace->openedUrls, QList<QUrl> { QUrl(QStringLiteral("https://127.0.0.1/watch?v=7")) });

    history().redownload(0);
    ASSERT_EQ(engine.processCalls.size(), 1);
    EXPECT_EQ(engine.processCalls.first().links, QList<QUrl> { QUrl(QStringLiteral("https://127.0.0.1/watch?v=7")) });
    // No destination is handed over, so downloading again does not force a folder.
    EXPECT_FALSE(engine.processCalls.first().destination);

    history().remove(1);
    EXPECT_EQ(listedTitles(), QStringList { "web page" });
    // Takes the recording engine out of the shared slot, so it does not stay there for later
    // tests.
    ZRIntakeEngine::setShared(nullptr);
}

TEST_F(HistoryWindow, LinksDroppedOnTheGridGoToTheQueue)
{
    IntakeRecordingEngine& engine = IntakeRecordingEngine::install();
    // The drag events keep a pointer to this object and do not own it, so it has to outlive both
    // of them.
    QMimeData links;
    links.setText(QStringLiteral("https://127.0.0.1/dropped"));
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction | Qt::MoveAction, &links, Qt::LeftButton, Qt::NoModifier);
    // The enter event comes first, as in a real drag, and must be accepted for a drop to follow.
    // Both go to the viewport, where scroll areas receive drag events.
    QCoreApplication::sendEvent(view().viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction | Qt::MoveAction, &links, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view().viewport(), &drop);
    ASSERT_EQ(engine.processCalls.size(), 1);
    EXPECT_EQ(engine.processCalls.first().links, QList<QUrl> { QUrl(QStringLiteral("https://127.0.0.1/dropped")) });
    EXPECT_EQ(model().rowCount(), 0) << "a dropped link is queued, not recorded";
    ZRIntakeEngine::setShared(nullptr);
}

TEST_F(HistoryWindow, ShowInFolderRevealsAnExistingFileAndSaysWhenItIsGone)
{
    RecordingWorkspace* workspace = RecordingWorkspace::install();
    const QString existing = QDir::tempPath() + QStringLiteral("/history-reveal.mp4");
    // Creates an empty file; the temporary QFile closes it at the end of the statement. Only its
    // existence matters here.
    QFile(existing).open(QIODevice::WriteOnly);
    ZRCompletedDownloadRecord there = historyRecord(QStringLiteral("there"), QStringLiteral("https://127.0.0.1/1"), 10);
    there.filePath = existing;
    ZRCompletedDownloadRecord gone = historyRecord(QStringLiteral("gone"), QStringLiteral("https://127.0.0.1/2"), 20);
    gone.filePath = QStringLiteral("/nonexistent/gone.mp4");
    store().addRecord(there);
    store().addRecord(gone);
    history().reloadRecords();

    // "there" with age 10 is row 0 and "gone" with age 20 is row 1.
    history().showInFinder(0);
    EXPECT_EQ(workspace->revealedPaths, QStringList { existing });
    QList<ZRSystemNotification> shown;
    QObject context;
    QObject::connect(&ZRSystemNotificationCenter::shared(), &ZRSystemNotificationCenter::notificationShown, &context,
        [&](const ZRSystemNotification& notification) { shown.append(notification); });
    ZRSystemNotificationCenter::shared().setDisplayDuration(10);
    history().showInFinder(1);
    // Still the one path from before: the missing file leads to a notice and not to a reveal.
    EXPECT_EQ(workspace->revealedPaths.size(), 1);
    // Notices of earlier tests may still be showing; this one comes in its turn.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty() && shown.last().message == QStringLiteral("File not found."); }, 5000));
    // The wait above only records a failure and goes on, so this stops the test before last() is
    // called on an empty list.
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last().systemImageName, QStringLiteral("exclamationmark.triangle"));
    QFile::remove(existing);
}

TEST_F(HistoryWindow, AFinishedDownloadReloadsTheList)
{
    store().addRecord(historyRecord(QStringLiteral("first"), QStringLiteral("https://127.0.0.1/1"), 10));
    history().reloadRecords();
    ASSERT_EQ(model().rowCount(), 1);
    // Straight into the file, as another window of the application would write it.
    ZRCompletedDownloadsController elsewhere(ZRStandardLocations::dataDirectory() + QStringLiteral("/history.sqlite"));
    elsewhere.addRecord(historyRecord(QStringLiteral("second"), QStringLiteral("https://127.0.0.1/2"), 0));
    // The second controller wrote to the same database file, but the window has not been told, so
    // it keeps its old row.
    EXPECT_EQ(model().rowCount(), 1);
    HubTestDownloader downloader;
    // Calls the queue's callback directly with a downloader that was never queued. The reload it
    // sets off picks up "second" from the file, and its age of 0 places it on top.
    ZRProgressManager::shared().downloadsControllerDownloaderDidFinish(&ZRDownloadsController::shared(), &downloader);
    EXPECT_EQ(listedTitles(), (QStringList { "second", "first" }));
}

// Needs no window: detailsLine() builds its text from the record and the locale it is given.
TEST(HistoryCard, DetailsLineLeavesOutWhatIsNotKnown)
{
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    ZRCompletedDownloadRecord record;
    record.dateCompleted = QDateTime(QDate(2026, 3, 4), QTime(5, 6));
    // Put together with the same locale instead of written out, so the test does not depend on how
    // Qt spells the short formats.
    const QString date = locale.toString(QDate(2026, 3, 4), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(QTime(5, 6), QLocale::ShortFormat);
    EXPECT_EQ(ZRHistoryCollectionViewItem::detailsLine(record, locale), date);
    record.url = QUrl(QStringLiteral("https://videos.example.org/watch"));
    // A width without a height must not show; the size joins the line only after the height is set
    // below.
    record.width = 1920;
    EXPECT_EQ(ZRHistoryCollectionViewItem::detailsLine(record, locale), date + QStringLiteral(" \u2022 videos.example.org"));
    record.height = 1080;
    // Once a referrer is known its host takes the place of the link's host, so videos.example.org
    // is no longer expected.
    record.refererURL = QUrl(QStringLiteral("https://referer.example.org/page"));
    EXPECT_EQ(ZRHistoryCollectionViewItem::detailsLine(record, locale),
        date + QStringLiteral(" \u2022 referer.example.org \u2022 1920x1080"));
}

TEST_F(HistoryWindow, RendersCardsToAPicture)
{
    const char* titles[] = { "Evening news in Café Paris", "A very long title that does not fit on one line of a card and is cut",
        "Lecture: Über Datenbanken", "Holiday", "Concert 100% live", "Without a picture" };
    // Dates as a user's locale writes them, not the bare C locale of the test machine.
    const QLocale saved;
    // The copy made just before holds the previous default, which the end of the test puts back;
    // the default locale applies to the whole process.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (int i = 0; i < 6; ++i) {
        // Each record is an hour older than the one before, so record i ends up in row i.
        ZRCompletedDownloadRecord record = historyRecord(QString::fromUtf8(titles[i]), QStringLiteral("https://videos%1.example.org/watch").arg(i), i * 3600);
        record.width = i % 2 ? 1280 : 1920;
        record.height = i % 2 ? 720 : 1080;
        // The sixth record stays without a preview, so the picture also shows a card that has
        // none.
        if (i != 5)
            record.previewImage = previewImage(i);
        store().addRecord(record);
    }
    history().reloadRecords();
    QWidget* window = history().window();
    window->resize(980, 620);
    // One selected card, so that the picture includes the selected look.
    view().toggleSelection(1, Qt::NoModifier);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The grid lays its cards out in batches from the event loop.
    QTest::qWaitFor([] { return view().visualRect(model().index(5, 0)).isValid()
        && view().visualRect(model().index(2, 0)).top() == view().visualRect(model().index(0, 0)).top(); }, 3000);
    // Gives the event loop a little more time after the layout settles, so pending painting is
    // done before the grab.
    QTest::qWait(100);
    const QString folder = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
    QDir().mkpath(folder);
    const QImage picture = window->grab().toImage();
    EXPECT_TRUE(picture.save(folder + QStringLiteral("/history-window.png"), "PNG"));
    const QRect first = view().visualRect(model().index(0, 0));
    const QRect second = view().visualRect(model().index(1, 0));
    // A card may be up to 20 narrower than the preferred column width.
    EXPECT_GE(first.width(), ZRHistoryCollectionViewItem::preferredColumnWidth - 20);
    EXPECT_FALSE(first.intersects(second));
    // Rows 0 and 2 share a top edge only if at least three cards fit side by side. The wait above
    // may end by timeout without failing, so this is where a wrong layout is reported.
    EXPECT_EQ(view().visualRect(model().index(2, 0)).top(), first.top()) << "three columns in a window this wide: viewport " << view().viewport()->width() << " grid " << view().gridSize().width();
    QLocale::setDefault(saved);
}
