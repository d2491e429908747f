/*
 * Checks the tray popover: its height formula against the live widget, its place on the screen,
 * its menu, the line shown while links are read, and its closing on lost focus. Rows come from
 * downloaders that addTitled puts into a RowTestQueue, whose hub and controller feed the content
 * controller, which is then handed to a popover. The queue is declared before the popover so that
 * it outlives it. The thumbnail preference, debug mode and system version reach beyond one test,
 * so changes to them are undone. The last test also saves pictures of the popover.
 */
#include "table_view/RowTestSupport.h"

#include "ZRApplicationPreferences.h"
#include "ZRCore/ZRAppSetup.h"
#include "ZRCore/ZRNotificationCenter.h"
#include "ui/main_window/ZRCollectionView.h"
#include "ui/main_window/ZRQueueManagerBaseLayout.h"
#include "ui/status_bar_item/ZRSimpleRowQueueManager.h"
#include "ui/status_bar_item/ZRStatusBarItemPopover.h"
#include "ui/status_bar_item/ZRStatusBarItemPopoverContentViewController.h"

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>

namespace {
using Controller = ZRStatusBarItemPopoverContentViewController;
using State = ZRDownloader::State;

// Runs the test under one system version; both looks have their own margins and spacing.
struct SystemVersion {
    // Create this before the queue and the popover: the look is then chosen while the variable is
    // set, and, as locals are destroyed in reverse order, the variable outlives them.
    explicit SystemVersion(const char* version) { qputenv("TROVIK_SYSTEM_VERSION", version); }
    // Removes the variable instead of bringing back an earlier value, so two of these must not be
    // nested.
    ~SystemVersion() { qunsetenv("TROVIK_SYSTEM_VERSION"); }
};

// Separators become "-", so an expected list can also pin where the menu is divided.
QStringList titles(const QMenu* menu)
{
    QStringList result;
    for (const QAction* action : menu->actions())
        result.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

// Takes the first top-level action with exactly this text; submenus are not searched, and a
// missing title gives nullptr.
QAction* item(const QMenu* menu, const QString& title)
{
    for (QAction* action : menu->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

// A plain picture in place of a video's preview image.
QImage preview(QColor color)
{
    QImage image(320, 180, QImage::Format_RGB32);
    // The pixels of a new QImage are undefined until they are filled.
    image.fill(color);
    return image;
}

// Without an image the metadata carries no preview address. With one, the image is stored in the
// queue's services before the metadata names its address, so a request made from then on can find
// it.
RowTestDownloader* addTitled(RowTestQueue& queue, const QString& title, std::optional<QImage> image = std::nullopt)
{
    // Counts on across tests in the same process, which keeps the addresses distinct: the first
    // call gives watch/1, 1.jpg and a duration of 601.
    static int number = 0;
    auto* downloader = new RowTestDownloader(QUrl(QStringLiteral("https://videos.example.org/watch/%1").arg(++number)));
    ZRDownloader::Metadata metadata;
    metadata.title = title;
    metadata.duration = 600 + number;
    if (image) {
        metadata.previewImageURL = QUrl(QStringLiteral("https://img.example.com/%1.jpg").arg(number));
        queue.services->readyImages.insert(*metadata.previewImageURL, *image);
    }
    downloader->setMetadata(metadata);
    return queue.add(downloader);
}

// The preference outlives a single test, so it is reset on both sides. The reset afterwards also
// runs when a failed ASSERT leaves a test early.
class StatusBarItemPopover : public ::testing::Test {
protected:
    void SetUp() override { ZRApplicationPreferences::disableThumbnails.set(false); }
    void TearDown() override { ZRApplicationPreferences::disableThumbnails.set(false); }
};
} // namespace

// Each row counts with one spacing, the last row too: three rows in the newer look give 29 + 3 *
// 108 + 42 = 395. An empty queue gives the top margin plus 180, with no bottom margin and no
// effect of the thumbnail setting. Ten older rows would need 27 + 10 * 101 + 32 = 1069 and are cut
// to 700, while six need 665 and keep it.
TEST_F(StatusBarItemPopover, HeightFollowsTheRowsUpToTheCap)
{
    const Controller::Margins newer { 29, 42 };
    const Controller::Margins older { 27, 32 };
    const struct {
        const char* name;
        int items;
        bool thumbnailsDisabled;
        qreal spacing;
        Controller::Margins margins;
        int expected;
    } cases[] = {
        { "empty", 0, false, 12, newer, 29 + 180 },
        { "empty, older look", 0, true, 5, older, 27 + 180 },
        { "three rows", 3, false, 12, newer, 29 + 3 * (96 + 12) + 42 },
        { "three rows without thumbnails", 3, true, 12, newer, 29 + 3 * (68 + 12) + 42 },
        { "three rows, older look", 3, false, 5, older, 27 + 3 * (96 + 5) + 32 },
        { "three rows without thumbnails, older look", 3, true, 5, older, 27 + 3 * (68 + 5) + 32 },
        { "ten rows reach the cap", 10, false, 5, older, 700 },
        { "six rows just under it", 6, false, 5, older, 27 + 6 * 101 + 32 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Controller::contentHeight(c.items, c.thumbnailsDisabled, c.spacing, c.margins), c.expected) << c.name;
}

// The live content takes the formula's height in both looks, and its rows fill it exactly.
TEST_F(StatusBarItemPopover, TheContentTakesItsHeightFromTheQueue)
{
    // Each pass builds its own queue and popover, so nothing from one look carries over into the
    // other.
    for (const char* version : { "26.0", "14.0" }) {
        SystemVersion system(version);
        RowTestQueue queue;
        ZRStatusBarItemPopover popover;
        auto* made = new Controller(queue.hub, queue.controller);
        Controller& content = *made;
        // Set before the first size update, because the test reads the resulting size from the
        // popover and not from the content.
        content.enclosingPopover = &popover;
        popover.setContentViewController(made);
        // Asked for by hand only for the empty state; the height checks after this expect the
        // popover to follow the queue and the preference unaided.
        content.updateContentSize();
        const Controller::Margins margins = content.margins();
        EXPECT_EQ(popover.contentSize(), QSize(Controller::contentWidth, margins.top + Controller::emptyHeight)) << version;
        // isHidden asks for the view's own flag, which is meaningful before the popover is shown;
        // isVisible would be false for any child of a hidden window.
        EXPECT_FALSE(content.noDownloadsView()->isHidden()) << version;

        for (int i = 0; i < 3; ++i)
            addTitled(queue, QStringLiteral("Clip %1").arg(i));
        // Read from the live layout, so one expression serves both looks. With version 14.0 the
        // spacing is 5 and the height 27 + 3 * 101 + 32 = 362.
        const qreal spacing = content.queueManager()->layout()->minimumInterItemSpacing;
        EXPECT_EQ(popover.height(), margins.top + 3 * (96 + spacing) + margins.bottom) << version;
        EXPECT_TRUE(content.noDownloadsView()->isHidden()) << version;

        // The Appearance pane's switch: lower rows, a lower popover.
        const auto setThumbnailsDisabled = [](bool disabled) {
            // The value is stored before the notification goes out, so an observer that reads the
            // preference in response gets the new one.
            ZRApplicationPreferences::disableThumbnails.set(disabled);
            ZRNotificationCenter::defaultCenter().post(ZRApplicationPreferences::thumbnailsDisabledDidChangeNotification);
        };
        setThumbnailsDisabled(true);
        // In the older look this is 27 + 3 * 73 + 32 = 278, which is 84 less than with thumbnails.
        EXPECT_EQ(popover.height(), margins.top + 3 * (68 + spacing) + margins.bottom) << version;
        // The rows have to be tall again for the check that all of them fit into the viewport.
        setThumbnailsDisabled(false);

        popover.show(QRect(100, 0, 22, 22));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&popover));
        // Forces the pending layout, so that the frames and visible indexes below belong to the
        // shown size.
        content.collectionView()->layoutItemsNow();
        // All three rows in view: no scrolling in a popover sized for them.
        const QRectF viewport(content.collectionView()->viewport()->rect());
        EXPECT_EQ(content.collectionView()->indexesForVisibleItems().size(), 3) << version;
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(viewport.contains(content.collectionView()->frameForItem(i)))
                << version << " row " << i << ": " << viewport.height() << " " << content.collectionView()->frameForItem(i).bottom();

        // Emptying the queue while the popover is open has to bring the placeholder back as well.
        queue.controller.removeDownloaders(queue.controller.downloaders());
        EXPECT_FALSE(content.noDownloadsView()->isHidden()) << version;
        popover.close();
    }
}

// The popover is centred on the anchor with a gap of 4, then pushed back onto the screen. At the
// top right, centring would put its right edge past 1920, so left becomes 1920 - 400 = 1520 and
// top 22 + 4 = 26. On the bottom panel there is no room below, so top is 1058 - 4 - 300 = 754.
// Near the left edge 10 - 200 is negative and becomes 0.
TEST_F(StatusBarItemPopover, OpensBesideItsAnchorAndStaysOnTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(400, 300);
    const struct {
        const char* name;
        QRect anchor;
        QRect expected;
    } cases[] = {
        { "below an icon at the top right", QRect(1800, 0, 22, 22), QRect(1520, 26, 400, 300) },
        { "above an icon on a bottom panel", QRect(900, 1058, 22, 22), QRect(710, 754, 400, 300) },
        { "below the cursor near the left edge", QRect(10, 500, 1, 1), QRect(0, 505, 400, 300) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZRStatusBarItemPopover::frameFor(size, c.anchor, screen), c.expected) << c.name;
    // Taller than the screen: its top edge stays on it.
    EXPECT_EQ(ZRStatusBarItemPopover::frameFor(QSize(400, 2000), QRect(1800, 0, 22, 22), screen).top(), 0);
}

TEST_F(StatusBarItemPopover, TheActionMenuRunsTheApplicationsActions)
{
    // The first half expects a menu without the debug entry, and the mode may have been left on
    // elsewhere.
    ZRAppSetup::setDebugMode(false);
    RowTestQueue queue;
    QStringList ran;
    // Only three actions are filled in; the others stay empty on purpose, and triggering Start
    // below relies on that.
    Controller::Actions actions;
    actions.clearFinishedDownloads = [&] { ran << QStringLiteral("clearFinished"); };
    actions.showUserGuidedExtraction = [&] { ran << QStringLiteral("userGuidedExtraction"); };
    actions.quit = [&] { ran << QStringLiteral("quit"); };
    ZRStatusBarItemPopover popover;
    auto* content = new Controller(queue.hub, queue.controller, actions);
    content->enclosingPopover = &popover;
    popover.setContentViewController(content);

    const QStringList release = titles(content->menu());
    EXPECT_EQ(release.mid(release.size() - 3), (QStringList { "Support...", "About Trovik", "Quit Trovik" }));
    // Checks only that these titles are present; their order is left open, unlike that of the last
    // three.
    for (const char* expected : { "Add From Clipboard...", "Import From File...", "Start", "Pause All", "Delayed Start...",
             "Clear Finished Downloads", "Clear Inactive Downloads...", "User-Guided Extraction...", "Show Login Browser...",
             "History", "Show Trovik", "Settings...", "Check for Updates...", "Trovik Help", "Release Notes" })
        EXPECT_TRUE(release.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(release.contains(QStringLiteral("Debug")));

    // An empty anchor will do here, since the position is not looked at.
    popover.show(QRect());
    item(content->menu(), QStringLiteral("Clear Finished Downloads"))->trigger();
    EXPECT_TRUE(popover.isShown()) << "clearing leaves the popover open";
    item(content->menu(), QStringLiteral("User-Guided Extraction..."))->trigger();
    EXPECT_FALSE(popover.isShown()) << "a window of its own closes the popover";
    item(content->menu(), QStringLiteral("Quit Trovik"))->trigger();
    // Compared as a whole list, so an action that ran twice or out of order fails too.
    EXPECT_EQ(ran, (QStringList { "clearFinished", "userGuidedExtraction", "quit" }));
    // An action the delegate did not hand over does nothing, without a crash.
    item(content->menu(), QStringLiteral("Start"))->trigger();

    // Debug builds: the debug menu goes between separators before the last three items.
    ZRAppSetup::setDebugMode(true);
    // The menu was built with debug mode off, so it is built again after the switch. Actions are
    // looked up afresh afterwards, not kept from the old menu.
    content->rebuildMenu();
    const QStringList debug = titles(content->menu());
    // Switched off before the assertions, because a failing ASSERT returns at once and would leave
    // the mode on for later tests.
    ZRAppSetup::setDebugMode(false);
    ASSERT_GE(debug.size(), 6);
    EXPECT_EQ(debug.mid(debug.size() - 6),
        (QStringList { "-", "Debug", "-", "Support...", "About Trovik", "Quit Trovik" }));
    const QAction* submenu = item(content->menu(), QStringLiteral("Debug"));
    ASSERT_NE(submenu->menu(), nullptr);
    EXPECT_EQ(titles(submenu->menu()), QStringList { "Enable Debug Logging" });
}

TEST_F(StatusBarItemPopover, LinkProcessingShowsItsLineUntilItEnds)
{
    RowTestQueue queue;
    ZRStatusBarItemPopover popover;
    auto* content = new Controller(queue.hub, queue.controller);
    popover.setContentViewController(content);
    popover.show(QRect());
    // The indicator is checked with isVisible, which needs a shown window around it to be true.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popover));
    EXPECT_FALSE(content->linkProcessingIndicatorView()->isVisible());
    // The test calls the hub directly in the controller's place, so no real links have to be read.
    queue.hub.downloadsControllerWillStartProcessingLinks(&queue.controller);
    EXPECT_TRUE(content->linkProcessingIndicatorView()->isVisible());
    queue.hub.downloadsControllerDidEndProcessingLinks(&queue.controller, {});
    // The line may take a moment to go, so the test polls for up to two seconds instead of
    // checking at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !content->linkProcessingIndicatorView()->isVisible(); }, 2000));
}

// The popover is transient: focus moving to another window closes it.
TEST_F(StatusBarItemPopover, ClosesWhenItLosesTheFocus)
{
    RowTestQueue queue;
    ZRStatusBarItemPopover popover;
    popover.setContentViewController(new Controller(queue.hub, queue.controller));
    popover.show(QRect());
    // Waits for activation, not just exposure: a window that never had the focus cannot lose it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&popover));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popover.isShown(); }, 2000));
    // Asked right after the closing is seen, because the answer holds only for a short while.
    EXPECT_TRUE(popover.closedJustNow()) << "a tray click that took the focus must not open it again";
}

namespace {
// The popover as a click on the tray shows it, grabbed to test-output/<fileName>.
QImage render(RowTestQueue& queue, const QString& fileName, const std::function<void()>& whileShown = {})
{
    ZRStatusBarItemPopover popover;
    auto* content = new Controller(queue.hub, queue.controller);
    content->enclosingPopover = &popover;
    popover.setContentViewController(content);
    popover.show(QRect(1200, 0, 22, 22));
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&popover));
    content->collectionView()->layoutItemsNow();
    // Runs after the layout but before the wait, so that animations it starts also settle before
    // the grab.
    if (whileShown)
        whileShown();
    QTest::qWait(400);   // fills and fades reach their values
    // The grabbed image is measured in device pixels, so the sizes the callers expect hold at a
    // pixel ratio of 1.
    const QImage image = popover.grab().toImage();
    const QString folder = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
    // Saving an image does not create missing folders.
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + QLatin1Char('/') + fileName, "PNG"));
    return image;
}

// Covers a running, a finished and a failed row in this order. The failed one has no preview
// image, so a row without a picture is drawn too.
void fillWithThreeStates(RowTestQueue& queue)
{
    RowTestDownloader* running = addTitled(queue, QStringLiteral("Mountain lake at dawn, filmed from the old stone bridge"),
        preview(QColor(30, 70, 130)));
    running->setSelectedQuality(rowTestQuality(ZRVideoQuality::Format::MP4, 1920, 1080));
    running->start();
    // The fraction agrees with the byte counts: 45.7 of 100 million is 0.457.
    running->report(0.457, "45.7 MB of 100 MB, 2.1 MB/s", 45'700'000, 100'000'000);
    RowTestDownloader* finished = addTitled(queue, QStringLiteral("Finished concert recording"),
        preview(QColor(90, 45, 110)));
    finished->setSelectedQuality(rowTestQuality(ZRVideoQuality::Format::MP4, 1280, 720));
    finished->report(1, "", 250'000'000, 250'000'000);
    finished->end();
    RowTestDownloader* failed = addTitled(queue, QStringLiteral("A page that went away"));
    failed->endWith(ZRError::ErrorType::NotFound, "The server answered 404.");
}
} // namespace

TEST_F(StatusBarItemPopover, RendersThreeRowsAndTheEmptyQueue)
{
    {
        RowTestQueue queue;
        fillWithThreeStates(queue);
        const QImage rows = render(queue, QStringLiteral("tray-popover.png"));
        EXPECT_EQ(rows.width(), Controller::contentWidth);
        // No system version is set here, and the newer margins and spacing are expected: 29 + 324
        // + 42 = 395.
        EXPECT_EQ(rows.height(), 29 + 3 * (96 + 12) + 42);
    }
    {
        RowTestQueue queue;
        const QImage empty = render(queue, QStringLiteral("tray-popover-empty.png"));
        EXPECT_EQ(empty.height(), 29 + Controller::emptyHeight);
    }
    {
        // Links dropped on the empty queue: the line at the top says they are being read.
        RowTestQueue queue;
        render(queue, QStringLiteral("tray-popover-reading-links.png"),
            [&queue] { queue.hub.downloadsControllerWillStartProcessingLinks(&queue.controller); });
    }
    {
        // Declared ahead of the queue, so the older look applies to the whole block: 27 + 303 + 32
        // = 362.
        SystemVersion older("14.0");
        RowTestQueue queue;
        fillWithThreeStates(queue);
        const QImage rows = render(queue, QStringLiteral("tray-popover-older.png"));
        EXPECT_EQ(rows.height(), 27 + 3 * (96 + 5) + 32);
    }
}
