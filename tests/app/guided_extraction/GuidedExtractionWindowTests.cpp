/*
 * Drives the browser window the way a user does, through its buttons, address field and close
 * button, and checks what reaches the queue, the alerts and the shared browser state. Results come
 * either from loopback pages with videos or from downloaders added directly when no page is
 * needed. Page loads and queueing finish later, so most checks wait on a condition; the ones made
 * at once expect the effect before control returns to the event loop. Tests that run several
 * rounds drop the shared controller after each round, so that the next one starts with a new
 * window.
 */
#include "GuidedExtractionTestSupport.h"

#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/guided/DIRUvuz.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRApplicationPreferences.h"
#include "ui/guided_extraction/ZRBadgedButton.h"
#include "ui/guided_extraction/ZRUGEDownloadActionsCellView.h"
#include "ui/guided_extraction/ZRUGEDownloadInfoCellView.h"
#include "ui/guided_extraction/ZRUGEResultsList.h"
#include "ui/guided_extraction/ZRWebEngineViewProvider.h"

#include <QDir>
#include <QLineEdit>
#include <QToolButton>

namespace {
// Flattens the batches in the order they were added. Only the path is taken, because the port of
// the loopback server is not fixed in the tests.
QStringList queuedPaths(const IntakeRecordingEngine& engine)
{
    QStringList paths;
    for (const QList<ZRDownloader*>& batch : engine.addedBatches)
        for (ZRDownloader* downloader : batch)
            paths.append(downloader->url().path());
    return paths;
}
} // namespace

class GuidedExtractionWindowTest : public GuidedExtractionTest {};

// Follows one result from its row button to the queue and checks that the other one stays, in the
// list as well as in the badge.
TEST_F(GuidedExtractionWindowTest, ARowsAddButtonQueuesItsResultUnderThePageTitleAndTakesItOut)
{
    ZRGuidedExtractionWindowController& controller = openClips(2);
    ZRUGEResultsList* list = controller.sidebarList();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(controller.extractedLinksToolbarButton()->badge(), 2);
    list->actionsCell(0)->addButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->addedBatches.size() == 1; }, 5000));
    ASSERT_EQ(engine->addedBatches.first().size(), 1);
    EXPECT_EQ(engine->addedBatches.first().first()->metadata().title, QStringLiteral("Clips"));
    // The row may leave a little after the download was queued, so this is a wait of its own and
    // not part of the check above.
    EXPECT_TRUE(QTest::qWaitFor([&] { return results().size() == 1; }, 2000));
    EXPECT_EQ(controller.extractedLinksToolbarButton()->badge(), 1);
    // The flag has to be down again once the queueing is over.
    EXPECT_FALSE(controller._isAddingLinksToQueue);
}

// Runs the same three clips through both answers of the question, the second button for single
// downloads and the first for a playlist.
TEST_F(GuidedExtractionWindowTest, AddAllQueuesTheListedResultsIndividuallyOrAsAnIndexedPlaylist)
{
    struct Case {
        int answer;
        bool asPlaylist;
    };
    for (const Case& test : { Case { ZRAlertSecondButtonReturn, false }, Case { ZRAlertFirstButtonReturn, true } }) {
        SCOPED_TRACE(test.asPlaylist);
        // The recording engine stays installed for both rounds. Without this, first() would return
        // the batch of the round before and the wait below would end at once.
        engine->addedBatches.clear();
        ZRGuidedExtractionWindowController& controller = openClips(3);
        // Scripted before addAll(), which needs the answer to go on.
        alerts->answer(test.answer);
        controller.addAll();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !engine->addedBatches.isEmpty(); }, 5000));
        EXPECT_EQ(alerts->lastAlert().messageText, QStringLiteral("Would you like to add these links as a playlist or individually?"));
        const QList<ZRDownloader*> batch = engine->addedBatches.first();
        ASSERT_EQ(batch.size(), 3);
        for (int index = 0; index < 3; ++index) {
            const auto playlist = batch.at(index)->metadata().playlistInformation;
            // Single downloads must carry no playlist data at all, not an empty or zero entry.
            EXPECT_EQ(playlist.has_value(), test.asPlaylist);
            if (playlist) {
                // Playlist positions count from 1: the clip at index 0 of the batch has position 1
                // of 3, the last one 3 of 3.
                EXPECT_EQ(playlist->index, index + 1);
                EXPECT_EQ(playlist->count, 3);
            }
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return results().isEmpty(); }, 2000));
        ZRGuidedExtractionWindowController::setShared(nullptr);
    }
}

TEST_F(GuidedExtractionWindowTest, ClosingAsksOnlyFromTenListedResultsOn)
{
    // The two sides of the limit: 9 results close without a question, 10 bring up one.
    for (const int count : { 9, 10 }) {
        SCOPED_TRACE(count);
        // Alerts add up over the rounds, so each round compares with the number before it.
        const int askedBefore = int(alerts->asked().size());
        // Nothing is served at this address. The results are added by hand below, so the limit is
        // tested without loading ten videos.
        ZRGuidedExtractionWindowController& controller = open(QStringLiteral("/none"));
        QList<ZRDownloader*> downloaders;
        for (int index = 0; index < count; ++index)
            downloaders.append(new HTTPDirectDownloader(server.url(QStringLiteral("/f%1.mp4").arg(index)), {}));
        controller.addDownloaders(downloaders);
        // The first button keeps the window open, so with 10 results the window must still be
        // visible after close().
        alerts->answer(ZRAlertFirstButtonReturn);
        controller.window()->close();
        EXPECT_EQ(alerts->asked().size() - askedBefore, count >= 10 ? 1 : 0);
        EXPECT_EQ(controller.window()->isVisible(), count >= 10);
        ZRGuidedExtractionWindowController::setShared(nullptr);
    }
}

// Loads two pages, the second through the address field, then steps back and forward. The page
// titles tell which page is really shown.
TEST_F(GuidedExtractionWindowTest, BackAndForwardFollowTheHistoryOfTheWindow)
{
    servePage(QStringLiteral("/one.html"), "<html><head><title>One</title></head></html>");
    servePage(QStringLiteral("/two.html"), "<html><head><title>Two</title></head></html>");
    ZRGuidedExtractionWindowController& controller = open(QStringLiteral("/one.html"));
    WebViewProvider* provider = controller.webViewProvider();
    ASSERT_TRUE(QTest::qWaitFor([&] { return provider->title() == QStringLiteral("One"); }, 20000));
    EXPECT_FALSE(controller.backButton()->isEnabled());
    controller.addressField()->setText(server.url(QStringLiteral("/two.html")).toString());
    controller.go();
    // Waits for the title and the button together, because the two need not change at the same
    // moment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return provider->title() == QStringLiteral("Two") && controller.backButton()->isEnabled(); }, 20000));
    controller.backButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return provider->title() == QStringLiteral("One"); }, 20000));
    // The address field must follow the history too; it still held the typed address of the second
    // page before the step back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.addressField()->text() == server.url(QStringLiteral("/one.html")).toString(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.forwardButton()->isEnabled(); }, 5000));
    controller.forwardButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return provider->title() == QStringLiteral("Two"); }, 20000));
}

// First lets a page ask for more windows than allowed, then closes the browser window and looks
// for anything left over.
TEST_F(GuidedExtractionWindowTest, PagesOpenOnlyAFewPopupsAndAClosedWindowLeavesNoPageBehind)
{
    servePage(QStringLiteral("/popups.html"), "<html><body><script>for (var i = 0; i < 8; ++i) window.open('/popup.html', '_blank');</script></body></html>");
    servePage(QStringLiteral("/popup.html"), "<html><head><title>Pop-up</title></head></html>");
    ZRGuidedExtractionWindowController& controller = open(QStringLiteral("/popups.html"));
    ZRWebEngineViewProvider* provider = controller.webEngineViewProvider();
    // The page asks for eight windows. The wait ends when the limit is reached, and the pause
    // after it gives further ones a chance to appear before the count is checked again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return provider->popupCount() == ZRWebEngineViewProvider::maximumPopupCount; }, 20000));
    settle(1000);
    EXPECT_EQ(provider->popupCount(), ZRWebEngineViewProvider::maximumPopupCount);
    const QList<QWidget*> popupWindows = provider->auxilliaryWindows();
    ASSERT_EQ(popupWindows.size(), ZRWebEngineViewProvider::maximumPopupCount);

    // QPointer turns null when its object is deleted, so it can be tested after the close where a
    // plain pointer could not.
    QPointer<QWebEnginePage> page = provider->page();
    QPointer<QWidget> view = provider->webView();
    controller.window()->close();
    // Checked without a wait: the page and its view have to be gone by the time close() returns.
    EXPECT_TRUE(page.isNull());
    EXPECT_TRUE(view.isNull());
    EXPECT_EQ(provider->popupCount(), 0);
    // These are plain pointers, so they are read before the waits below run the event loop, where
    // deferred deletions take place.
    for (QWidget* window : popupWindows)
        EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(DIRUvuz::shared().currentURL.has_value());
    // The controller itself may go later than the page, once the event loop runs again.
    ASSERT_TRUE(QTest::qWaitFor([] { return ZRGuidedExtractionWindowController::shared() == nullptr; }, 2000));
    // Looks through all widgets of the application, so a page still owned by a pop-up or another
    // leftover window is found as well.
    EXPECT_TRUE(QTest::qWaitFor([] {
        QList<QWebEnginePage*> pages;
        for (QWidget* widget : QApplication::allWidgets())
            pages += widget->findChildren<QWebEnginePage*>();
        return pages.isEmpty();
    }, 2000));
}

// Covers what go() does with typed text: complete it when it can be made into an address, and ask
// nothing of the network when it cannot.
TEST_F(GuidedExtractionWindowTest, ATypedAddressIsCompletedAndAnInvalidOneIsRefused)
{
    servePage(QStringLiteral("/spaced.html"), "<html><head><title>Spaced</title></head></html>");
    ZRGuidedExtractionWindowController& controller = open(QStringLiteral("/none"));
    // The text has spaces around it, no scheme, and a space and a bar in its query, none of which
    // a finished address may have.
    controller.addressField()->setText(QStringLiteral("  127.0.0.1:%1/spaced.html?q=a b|c ").arg(server.port()));
    controller.go();
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.webViewProvider()->title() == QStringLiteral("Spaced"); }, 20000));
    EXPECT_EQ(DIRUvuz::shared().currentURL, QUrl(QStringLiteral("http://127.0.0.1:%1/spaced.html?q=a%20b%7Cc").arg(server.port())));
    const int asked = int(alerts->asked().size());
    // A scheme with no host cannot be completed. The alert is expected as soon as go() returns.
    controller.addressField()->setText(QStringLiteral("http://"));
    controller.go();
    ASSERT_EQ(alerts->asked().size(), asked + 1);
    EXPECT_EQ(alerts->lastAlert().messageText, QStringLiteral("http:// is not a valid URL address."));
}

// What a new user does: open a page in user-guided extraction (as the tray's and the
// trovik: link's action do), see its video listed, and queue it with the row's button.
TEST_F(GuidedExtractionWindowTest, APageOpenedInGuidedExtractionHasItsVideoFoundAndQueued)
{
    ZRGuidedExtractionWindowController& controller = openClips(1);
    controller.window()->resize(1100, 700);
    ASSERT_EQ(controller.sidebarList()->count(), 1);
    ZRUGEDownloadInfoCellView* info = controller.sidebarList()->infoCell(0);
    EXPECT_EQ(info->nameText(), QStringLiteral("clip0.mp4"));
    // The clip is served with 2048 bytes, which the row shows as 2.0 kB.
    EXPECT_EQ(info->additionalInfoText(), QStringLiteral("Direct Downloader \u2022 2.0 kB \u2022 MP4"));
    EXPECT_EQ(info->hostText(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(info->isNameBold());

    // The build directory is a string macro, joined with the folder name when compiling. The
    // picture is only written there for people to look at; nothing compares it.
    const QString pictures = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
    QDir().mkpath(pictures);
    // The page paints a moment after its load.
    QTest::qWait(1500);
    EXPECT_TRUE(controller.window()->grab().save(pictures + QStringLiteral("/guided-extraction-window.png")));

    controller.sidebarList()->actionsCell(0)->addButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine->addedBatches.isEmpty(); }, 5000));
    EXPECT_EQ(queuedPaths(*engine), QStringList { QStringLiteral("/clip0.mp4") });
}
