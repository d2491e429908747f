// The images popover of the extraction browser: sorting, clearing, pictures loaded into the
// right cells, single and batch downloads into the download folder; and its picture in the
// build's test-output folder.
#include "GuidedExtractionTestSupport.h"

#include "TrovikCore/guided/DIRUvuz.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCoreUI/ZROperationProgressWindowController.h"
#include "ZRCoreUI/ZRSystemNotificationCenter.h"
#include "ui/guided_extraction/ZRBadgedButton.h"
#include "ui/guided_extraction/ZRUGEImageItemDelegate.h"
#include "ui/guided_extraction/ZRUGEImagesModel.h"
#include "ui/guided_extraction/ZRUGEImagesViewController.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>

namespace {
using Item = std::shared_ptr<UGEImageItem>;

// Makes a real, decodable picture in one plain colour, so a test can tell from a single pixel
// which picture a cell got.
QByteArray encoded(const QSize& size, const QColor& color, const char* format = "PNG")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Sets the sort keys by hand. These items are only sorted, added and removed, so nothing has to be
// served at their addresses.
Item image(const QString& name, double timestamp, int width, int height)
{
    auto item = std::make_shared<UGEImageItem>(QUrl(QStringLiteral("https://example.com/") + name), UGEBrowserContext {});
    item->timestamp = timestamp;
    item->width = width;
    item->height = height;
    return item;
}

// Keeps the order of the items, which is what the sorting tests compare.
QStringList names(const QList<Item>& items)
{
    QStringList list;
    for (const Item& item : items)
        list.append(item->url().fileName());
    return list;
}

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

// Looks for a visible window only. One that is hidden but not yet deleted counts as closed, which
// lets tests wait for its end.
ZROperationProgressWindowController* progressWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* progress = qobject_cast<ZROperationProgressWindowController*>(widget); progress && progress->isVisible())
            return progress;
    }
    return nullptr;
}
} // namespace

// Works on the model alone, with no window, server or fixture.
TEST(ZRUGEImagesModel, SortsByTimeFoundOrBySizeAndKeepsTheOrderOfImagesEqualInBoth)
{
    // b is the biggest; c and d are equal in both keys; a is as big as c and d but found last.
    const Item a = image(QStringLiteral("a"), 3, 100, 100);
    // Twice the area of the others, 200 x 100 against 100 x 100, but the earliest found, so the
    // two sort orders put it at opposite ends.
    const Item b = image(QStringLiteral("b"), 1, 200, 100);
    const Item c = image(QStringLiteral("c"), 2, 100, 100);
    const Item d = image(QStringLiteral("d"), 2, 100, 100);
    // By time, b (1) comes first and a (3) last, with c and d (both 2) between them. By size, a, c
    // and d tie at 100 x 100, the time puts c and d before a, and b ends last. As c and d tie in
    // both keys, swapping them on input must swap them in the result.
    const struct {
        QList<Item> before;
        int sortOrder;
        QStringList after;
    } cases[] = {
        { { a, b, c, d }, ZRUGEImagesModel::ByTimestamp, { "b", "c", "d", "a" } },
        { { a, b, d, c }, ZRUGEImagesModel::ByTimestamp, { "b", "d", "c", "a" } },
        { { a, b, c, d }, ZRUGEImagesModel::BySize, { "c", "d", "a", "b" } },
        { { b, a, d, c }, ZRUGEImagesModel::BySize, { "d", "c", "a", "b" } },
    };
    // In this loop `c` is the test case and hides the image of the same name.
    for (const auto& c : cases) {
        ZRUGEImagesModel model(c.before);
        model.resort(c.sortOrder);
        EXPECT_EQ(names(model.items()), c.after) << c.sortOrder << " " << names(c.before).join(u',').toStdString();
    }

    // After sorting, a new image comes last, the same object only once, and strangers are not removed.
    ZRUGEImagesModel model({ a, b });
    model.resort(ZRUGEImagesModel::BySize);
    // Smallest and earliest of all, so it would come first in either order. Ending up last shows
    // that adding does not sort again.
    const Item tiny = image(QStringLiteral("tiny"), 0, 10, 10);
    model.addItem(tiny);
    model.addItem(a);
    model.addItem(tiny);
    EXPECT_EQ(names(model.items()), (QStringList { "a", "b", "tiny" }));
    // A new object with the same address and values as a. It is not removed, so images are matched
    // by object and not by address.
    model.remove(image(QStringLiteral("a"), 3, 100, 100));
    model.remove(b);
    EXPECT_EQ(names(model.items()), (QStringList { "a", "tiny" }));
}

// Adds a temporary download folder and helpers that put images into the browser without loading a
// page.
class ImagesPopoverTest : public GuidedExtractionTest {
protected:
    void SetUp() override
    {
        GuidedExtractionTest::SetUp();
        ASSERT_TRUE(downloads.isValid());
        ZREnginePreferences::setDownloadFolderURL(QUrl::fromLocalFile(downloads.path()));
        // The preference is static and two of the tests change it, so every test starts from the
        // same value.
        DIRUvuz::imageResultClearingPreference.set(DIRUvuz::ImageResultClearingPreference::OnEveryPage);
    }

    // The content type follows the extension. A delay holds the answer back, which keeps an image
    // in its loading state for a known time.
    void serveImage(const QString& path, const QByteArray& bytes, int delayMs = 0)
    {
        LoopbackHttpServer::Route route;
        route.body = bytes;
        route.contentType = path.endsWith(QLatin1String(".jpg")) ? "image/jpeg" : "image/png";
        route.delayMs = delayMs;
        server.setRoute(path, route);
    }
    // Answers with status 404 and plain text, for an image that is listed but cannot be fetched.
    void serveMissing(const QString& path)
    {
        LoopbackHttpServer::Route route;
        route.status = 404;
        route.body = "not here";
        route.contentType = "text/plain";
        server.setRoute(path, route);
    }

    // The browser window (no page loaded) with the pictures at `paths` found, in this order.
    ZRGuidedExtractionWindowController& windowWithImages(const QStringList& paths)
    {
        ZRGuidedExtractionWindowController& controller = ZRGuidedExtractionWindowController::sharedController();
        controller.window();
        report(paths);
        return controller;
    }
    // Feeds the processor the kind of report it takes from a page. All images get 320 x 240, so
    // they tie by size unless a test changes one. The function returns nothing because it uses a
    // fatal assertion.
    void report(const QStringList& paths)
    {
        QVariantList entries;
        for (const QString& path : paths)
            entries.append(QVariantMap { { QStringLiteral("kind"), QStringLiteral("image") }, { QStringLiteral("url"), server.url(path).toString() },
                { QStringLiteral("width"), 320 }, { QStringLiteral("height"), 240 } });
        ASSERT_TRUE(ZRGuidedExtractionWindowController::shared()->resourceProcessor()->processReport(
            QVariantMap { { QStringLiteral("entries"), entries } }));
    }
    // showImages() opens a closed popover and closes an open one, so call this only while none is
    // open; otherwise the result is not a new popover.
    static ZRUGEImagesViewController* openPopover(ZRGuidedExtractionWindowController& controller)
    {
        controller.showImages();
        return controller.imagesViewController();
    }
    // The shared operation is null when no batch runs. This also ends at once if none was started,
    // so tests check first that there is one.
    static bool waitUntilBatchEnds() { return QTest::qWaitFor([] { return !ZRUGEImagesDownloadOperation::shared(); }, 20000); }

    QTemporaryDir downloads;
};

// Starts four loads, then reorders and shortens the list before any of them can arrive. Each
// picture must still end up with its own image, and the row reported as changed must be the one
// that image has by then.
TEST_F(ImagesPopoverTest, APictureGoesToTheCellOfItsOwnImageWhereverItMovedMeanwhile)
{
    serveImage(QStringLiteral("/slow.png"), encoded({ 640, 480 }, Qt::blue), 1500);
    serveImage(QStringLiteral("/fast.png"), encoded({ 200, 150 }, Qt::red));
    // Sent as image/png but not a picture: the transfer succeeds and only the decoding fails.
    server.serveBytes(QStringLiteral("/garbage.png"), "<html>no picture</html>", "image/png");
    serveImage(QStringLiteral("/dropped.png"), encoded({ 300, 300 }, Qt::green), 800);
    const auto at = [&](const QString& path, double timestamp) {
        auto item = std::make_shared<UGEImageItem>(server.url(path), UGEBrowserContext {});
        item->timestamp = timestamp;
        return item;
    };
    const Item slow = at(QStringLiteral("/slow.png"), 1);
    const Item fast = at(QStringLiteral("/fast.png"), 2);
    const Item garbage = at(QStringLiteral("/garbage.png"), 3);
    const Item dropped = at(QStringLiteral("/dropped.png"), 4);
    ZRUGEImagesModel model({ slow, fast, garbage, dropped });

    // Every change must be told to the row that holds the image whose picture arrived.
    QStringList told;
    // Notes the image found at the reported row and its state. A change told to an old row would
    // show up under another name or as still loading.
    QObject::connect(&model, &ZRUGEImagesModel::dataChanged, [&](const QModelIndex& topLeft) {
        const Item item = model.item(topLeft.row());
        const auto state = model.pictureState(item);
        told.append(QStringLiteral("%1:%2").arg(item->url().fileName()).arg(state == ZRUGEImagesModel::PictureState::Loading ? "loading" : "done"));
    });
    // Asking for the picture is what starts its load. The event loop does not run in this loop, so
    // no picture can have arrived and every cell still says it is loading.
    for (int row = 0; row < model.rowCount(); ++row) {
        EXPECT_TRUE(model.data(model.index(row), ZRUGEImagesModel::PictureRole).value<QImage>().isNull());
        EXPECT_EQ(model.data(model.index(row), ZRUGEImagesModel::SizeInformationRole).toString(), QStringLiteral("Loading..."));
    }
    EXPECT_TRUE(model.isLoadingAny());
    // Moves slow from first to last: by time the order becomes fast 2, garbage 3, dropped 4, slow
    // 5. With dropped removed, slow is in row 2.
    slow->timestamp = 5;
    model.resort(ZRUGEImagesModel::ByTimestamp);
    model.remove(dropped);
    ASSERT_EQ(model.rowOf(slow), 2);

    // The removed image must not keep the model waiting, and a picture that cannot be decoded
    // counts as finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isLoadingAny(); }, 15000));
    told.sort();
    // Sorted first, as the order of arrival is not fixed. Each remaining image is reported once,
    // and the dropped one not at all.
    EXPECT_EQ(told, (QStringList { "fast.png:done", "garbage.png:done", "slow.png:done" }));
    const QImage first = model.data(model.index(0), ZRUGEImagesModel::PictureRole).value<QImage>();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.pixelColor(5, 5), QColor(Qt::red));
    // The size shown is that of the loaded picture; no width or height was set on these items.
    EXPECT_EQ(model.data(model.index(0), ZRUGEImagesModel::SizeInformationRole).toString(), QStringLiteral("200 x 150"));
    EXPECT_EQ(model.data(model.index(1), ZRUGEImagesModel::SizeInformationRole).toString(), QStringLiteral("Invalid image"));
    EXPECT_EQ(model.data(model.index(2), ZRUGEImagesModel::SizeInformationRole).toString(), QStringLiteral("640 x 480"));
    EXPECT_EQ(model.data(model.index(2), ZRUGEImagesModel::PictureRole).value<QImage>().pixelColor(5, 5), QColor(Qt::blue));
    // A picture that cannot be read is not fetched again each time its cell is drawn.
    model.data(model.index(1), ZRUGEImagesModel::PictureRole);
    settle(300);
    // Still the one request from the first loop, although the data was asked for again after the
    // failure.
    EXPECT_EQ(server.requests(QStringLiteral("/garbage.png")).size(), 1);
}

// Walks one browser window through sorting, a late arrival, clearing, and closing and reopening
// the popover.
TEST_F(ImagesPopoverTest, ClearNowEmptiesTheGridAndANewImageComesLastAfterSorting)
{
    ZRGuidedExtractionWindowController& controller = windowWithImages({ QStringLiteral("/1.png"), QStringLiteral("/2.png"), QStringLiteral("/3.png") });
    const QList<Item> found = controller.resourceProcessor()->imageItems();
    ASSERT_EQ(found.size(), 3);
    // The list holds shared pointers, so this changes the image the popover will show: 900 x 240
    // against 320 x 240 for the others.
    found.at(0)->width = 900; // the first found is the biggest
    ZRUGEImagesViewController* popover = openPopover(controller);
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->items(), found);

    // The slot takes an index of the pop-up menu and not a sort order, hence the lookup by data.
    popover->imageSortingPreferencesDidChange(popover->sortingPopUpButton()->findData(int(ZRUGEImagesModel::BySize)));
    EXPECT_EQ(names(popover->items()), (QStringList { "2.png", "3.png", "1.png" }));
    report({ QStringLiteral("/4.png") });
    // 4.png is smaller than 1.png and would stand before it if the list were sorted again, but new
    // images are put at the end.
    EXPECT_EQ(names(popover->items()), (QStringList { "2.png", "3.png", "1.png", "4.png" }));
    EXPECT_EQ(controller.imagesToolbarButton()->badge(), 4);

    popover->clearNow();
    // Clearing has to reach the grid, the processor and the badge alike. If the processor kept its
    // items, the next opening would bring them back.
    EXPECT_TRUE(popover->items().isEmpty());
    EXPECT_TRUE(controller.resourceProcessor()->imageItems().isEmpty());
    EXPECT_EQ(controller.imagesToolbarButton()->badge(), 0);

    // The button closes what it opened; the next opening starts from the processor afresh.
    controller.showImages();
    // The popover goes away a little later, and the controller's pointer to it then becomes null.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.imagesViewController(); }, 5000));
    report({ QStringLiteral("/5.png") });
    // Only the image reported after the clearing is there: the new popover takes its items from
    // the processor and none from the popover before it.
    EXPECT_EQ(names(openPopover(controller)->items()), QStringList { "5.png" });
    // A click elsewhere in the browser window closes it too.
    QTest::mouseClick(controller.addressField(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller.imagesViewController(); }, 5000));
}

// Checks both directions: the pop-up menu starts with the stored preference, and a choice made in
// it is stored.
TEST_F(ImagesPopoverTest, TheClearingPopUpShowsAndChangesTheBrowsersPreferenceAndIsHiddenWithoutABrowser)
{
    ZRGuidedExtractionWindowController& controller = windowWithImages({});
    ZRUGEImagesViewController* popover = openPopover(controller);
    QComboBox* clearing = popover->clearingPopUpButton();
    EXPECT_FALSE(clearing->isHidden());
    EXPECT_EQ(clearing->currentData().toInt(), int(DIRUvuz::ImageResultClearingPreference::OnEveryPage));
    popover->imageClearingPreferencesDidChange(clearing->findData(int(DIRUvuz::ImageResultClearingPreference::OnNewSite)));
    EXPECT_EQ(clearing->currentData().toInt(), int(DIRUvuz::ImageResultClearingPreference::OnNewSite));
    // Read back from the preference itself, since a changed menu entry alone would not show that
    // it was stored.
    EXPECT_EQ(DIRUvuz::imageResultClearingPreference.get(), DIRUvuz::ImageResultClearingPreference::OnNewSite);

    // Made without a browser. isHidden() is the right question, because this popover is never
    // shown and isVisible() would be false for every button in it.
    ZRUGEImagesViewController withoutBrowser({}, nullptr);
    EXPECT_TRUE(withoutBrowser.clearingPopUpButton()->isHidden());
}

// Puts a missing image between two good ones, to show that a failure does not stop the batch and
// is told only at its end.
TEST_F(ImagesPopoverTest, DownloadAllSavesTheGoodImagesInGridOrderAndReportsTheFailureInOneAlert)
{
    const QByteArray one = encoded({ 320, 240 }, Qt::darkGreen);
    // A JPEG beside the PNG: its saved bytes would differ if the picture were decoded and written
    // again.
    const QByteArray two = encoded({ 320, 240 }, Qt::darkYellow, "JPEG");
    serveImage(QStringLiteral("/one.png"), one);
    serveMissing(QStringLiteral("/missing.png"));
    serveImage(QStringLiteral("/two.jpg"), two);
    ZRGuidedExtractionWindowController& controller =
        windowWithImages({ QStringLiteral("/one.png"), QStringLiteral("/missing.png"), QStringLiteral("/two.jpg") });
    ZRUGEImagesViewController* popover = openPopover(controller);

    popover->downloadAll();
    // The operation exists as soon as downloadAll() returns, before any image has been fetched.
    ZRUGEImagesDownloadOperation* operation = ZRUGEImagesDownloadOperation::shared();
    ASSERT_TRUE(operation);
    EXPECT_FALSE(popover->downloadAllButton()->isEnabled());
    ASSERT_TRUE(progressWindow());
    // What is on disk after each step shows the images went one at a time, in grid order.
    QList<QStringList> afterEachStep;
    // Connected before the event loop runs again, so the first step cannot be missed.
    QObject::connect(operation, &ZRProgressableOperation::progressableOperationDidUpdateProgress, [&] { afterEachStep.append(filesIn(downloads.path())); });
    ASSERT_TRUE(waitUntilBatchEnds());

    // Three steps, one for each image. The list stays the same after the second because the
    // missing image counts as a step but leaves no file.
    EXPECT_EQ(afterEachStep, (QList<QStringList> { { "one.png" }, { "one.png" }, { "one.png", "two.jpg" } }));
    QFile savedOne(downloads.filePath(QStringLiteral("one.png")));
    QFile savedTwo(downloads.filePath(QStringLiteral("two.jpg")));
    ASSERT_TRUE(savedOne.open(QIODevice::ReadOnly) && savedTwo.open(QIODevice::ReadOnly));
    EXPECT_EQ(savedOne.readAll(), one);
    EXPECT_EQ(savedTwo.readAll(), two);
    // One alert for the whole batch, with the failed image named in its further text.
    ASSERT_EQ(alerts->asked().size(), 1);
    EXPECT_EQ(alerts->lastAlert().messageText, QStringLiteral("Some images failed to download."));
    EXPECT_TRUE(alerts->lastAlert().informativeText.contains(QStringLiteral("missing.png"))) << alerts->lastAlert().informativeText.toStdString();
    // The failed image stays listed; the others leave the popover and the browser.
    EXPECT_EQ(names(popover->items()), QStringList { "missing.png" });
    // The popover and the processor must agree, otherwise saved images would return at the next
    // opening.
    EXPECT_EQ(names(controller.resourceProcessor()->imageItems()), QStringList { "missing.png" });
    EXPECT_EQ(controller.imagesToolbarButton()->badge(), 1);
    EXPECT_TRUE(popover->downloadAllButton()->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([] { return !progressWindow(); }, 5000));
}

// Runs two batches in a row: the first grows while it is running, the second is cancelled.
TEST_F(ImagesPopoverTest, ALaterPopoverAddsToTheRunningBatchAndCancelStopsBeforeTheNextImage)
{
    // The first image takes long enough for a second popover to join the run.
    serveImage(QStringLiteral("/a.png"), encoded({ 200, 200 }, Qt::red), 3000);
    for (const char* path : { "/b.png", "/c.png", "/e.png" })
        serveImage(QString::fromLatin1(path), encoded({ 200, 200 }, Qt::gray));
    serveImage(QStringLiteral("/d.png"), encoded({ 200, 200 }, Qt::cyan), 1000);
    ZRGuidedExtractionWindowController& controller = windowWithImages({ QStringLiteral("/a.png"), QStringLiteral("/b.png") });
    QStringList notices;
    // Ties the connection to this test. The notification center is shared and lives on, while the
    // lambda writes to a local list.
    QObject context;
    QObject::connect(&ZRSystemNotificationCenter::shared(), &ZRSystemNotificationCenter::notificationShown, &context,
        [&](const ZRSystemNotification& notification) { notices.append(notification.message); });

    openPopover(controller)->downloadAll();
    controller.showImages();
    // Closing the popover must not end the batch it started; a.png is still on its way here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.imagesViewController(); }, 5000));
    report({ QStringLiteral("/c.png") });
    ZRUGEImagesViewController* later = openPopover(controller);
    // The button is only disabled in the popover that started a batch, so another one can add its
    // images while it runs.
    EXPECT_TRUE(later->downloadAllButton()->isEnabled());
    later->downloadAll();
    ASSERT_TRUE(ZRUGEImagesDownloadOperation::shared());
    // Two images from the first popover and c.png from the second. a.png and b.png are still
    // listed in the second, but are not counted twice.
    EXPECT_EQ(ZRUGEImagesDownloadOperation::shared()->numberOfSteps(), 3);
    ASSERT_TRUE(waitUntilBatchEnds());
    EXPECT_EQ(filesIn(downloads.path()), (QStringList { "a.png", "b.png", "c.png" }));
    // The images of the first popover leave this one too, so removal follows the batch and not the
    // popover that asked for it.
    EXPECT_TRUE(later->items().isEmpty());
    EXPECT_TRUE(alerts->asked().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return notices.contains(QStringLiteral("Downloaded")); }, 5000));

    // Cancel while the first of two runs: it is finished and removed, the second stays.
    report({ QStringLiteral("/d.png"), QStringLiteral("/e.png") });
    // d.png is answered after a second, so the cancel below comes while it is loading and before
    // e.png has its turn.
    later->downloadAll();
    ZROperationProgressWindowController* progress = progressWindow();
    ASSERT_TRUE(progress);
    // Cancelling does not break off the image in progress: d.png is still saved and taken off the
    // list, and e.png is left alone.
    progress->cancelButton()->click();
    ASSERT_TRUE(waitUntilBatchEnds());
    EXPECT_EQ(filesIn(downloads.path()), (QStringList { "a.png", "b.png", "c.png", "d.png" }));
    EXPECT_EQ(names(later->items()), QStringList { "e.png" });
    EXPECT_EQ(names(controller.resourceProcessor()->imageItems()), QStringList { "e.png" });
    // Cancelling must leave the popover usable, so the image left over can be downloaded later.
    EXPECT_TRUE(later->downloadAllButton()->isEnabled());
}

// Uses real mouse events on the grid, first on an image that fails and then on one that works, and
// checks that only the clicked one is affected.
TEST_F(ImagesPopoverTest, ACellsDownloadButtonSavesThatImageAloneOrSaysWhyNot)
{
    const QByteArray good = encoded({ 640, 480 }, Qt::darkBlue);
    serveImage(QStringLiteral("/good.png"), good);
    serveMissing(QStringLiteral("/gone.png"));
    ZRGuidedExtractionWindowController& controller = windowWithImages({ QStringLiteral("/good.png"), QStringLiteral("/gone.png") });
    ZRUGEImagesViewController* popover = openPopover(controller);
    // Cells have their final places and take part in hovering only once the popover is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    QListView* grid = popover->collectionView();
    QStringList notices;
    QObject context;
    QObject::connect(&ZRSystemNotificationCenter::shared(), &ZRSystemNotificationCenter::notificationShown, &context,
        [&](const ZRSystemNotification& notification) { notices.append(notification.message); });
    // Moves the pointer to a corner first, so that entering the cell is a real move even if the
    // pointer was already there. The click goes to the rectangle the delegate itself computes for
    // its button.
    const auto clickDownloadButton = [&](int row) {
        const QRect cell = grid->visualRect(popover->model()->index(row));
        QTest::mouseMove(grid->viewport(), grid->viewport()->rect().bottomRight() - QPoint(5, 5));
        QTest::mouseMove(grid->viewport(), cell.center());
        EXPECT_EQ(popover->delegate()->hoveredIndex(), popover->model()->index(row));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, ZRUGEImageItemDelegate::downloadButtonRect(cell).center());
    };

    clickDownloadButton(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts->asked().isEmpty(); }, 10000));
    EXPECT_TRUE(alerts->lastAlert().messageText.contains(QStringLiteral("gone.png"))) << alerts->lastAlert().messageText.toStdString();
    // A failed image stays in the list, and its neighbour is not touched.
    EXPECT_EQ(popover->items().size(), 2);

    clickDownloadButton(0);
    // The indicator has to be on right after the click, since the download goes on in the
    // background.
    EXPECT_TRUE(ZRSystemNotificationCenter::shared().isShowingProgressIndicator());
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover->items().size() == 1; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([] { return !ZRSystemNotificationCenter::shared().isShowingProgressIndicator(); }, 5000));
    EXPECT_EQ(names(popover->items()), QStringList { "gone.png" });
    EXPECT_EQ(filesIn(downloads.path()), QStringList { "good.png" });
    EXPECT_TRUE(QTest::qWaitFor([&] { return notices.contains(QStringLiteral("Downloaded")); }, 5000));
    // Still the one alert from the failed image; the successful download adds none.
    EXPECT_EQ(alerts->asked().size(), 1);
}

// Brings every kind of cell into one view and saves a picture of it. The states are checked, the
// picture itself is not compared.
TEST_F(ImagesPopoverTest, ThePopoverIsDrawnWithPicturesASpinnerABrokenImageAndTheHoverOverlay)
{
    // Wide, tall, square and small pictures, to show how each shape fits into a cell.
    const QList<QPair<QSize, QColor>> pictures {
        { { 640, 480 }, QColor(0x3b, 0x7d, 0xd8) }, { { 300, 300 }, QColor(0xe0, 0x8a, 0x2c) }, { { 480, 640 }, QColor(0x4c, 0xa6, 0x6b) },
        { { 800, 300 }, QColor(0x9b, 0x59, 0xb6) }, { { 200, 150 }, QColor(0xd9, 0x4c, 0x4c) }, { { 500, 400 }, QColor(0x2c, 0x3e, 0x50) },
    };
    QStringList paths;
    for (int index = 0; index < pictures.size(); ++index) {
        paths.append(QStringLiteral("/picture%1.png").arg(index));
        serveImage(paths.last(), encoded(pictures.at(index).first, pictures.at(index).second));
    }
    server.serveBytes(QStringLiteral("/broken.png"), "no picture", "image/png");
    // Answered after 30 seconds, twice as long as the wait below lasts, so this cell is still
    // loading when the picture is taken.
    serveImage(QStringLiteral("/loading.png"), encoded({ 300, 200 }, Qt::black), 30000);
    ZRGuidedExtractionWindowController& controller = windowWithImages(paths + QStringList { QStringLiteral("/broken.png"), QStringLiteral("/loading.png") });
    ZRUGEImagesViewController* popover = openPopover(controller);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    ZRUGEImagesModel* model = popover->model();
    // Six pictures and the broken one make seven finished cells; the eighth is the one held back.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        int done = 0;
        for (const Item& item : model->items())
            done += model->pictureState(item) != ZRUGEImagesModel::PictureState::Loading;
        return done == pictures.size() + 1;
    }, 15000));
    // The pointer may still rest where an earlier test left it: away first, then onto the first cell.
    QWidget* viewport = popover->collectionView()->viewport();
    QTest::mouseMove(viewport, viewport->rect().bottomRight() - QPoint(5, 5));
    QTest::mouseMove(viewport, popover->collectionView()->visualRect(model->index(0)).center());
    // Without the hover there would be no overlay in the saved picture, so the test stops here if
    // it is missing.
    ASSERT_EQ(popover->delegate()->hoveredIndex(), model->index(0));
    QTest::qWait(100);

    const QString folder = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
    QDir().mkpath(folder);
    EXPECT_TRUE(popover->grab().save(folder + QStringLiteral("/guided-extraction-images-popover.png")));
}

// Keeps the popover open while the browser moves to another page, and does so once for each of two
// preferences.
TEST_F(ImagesPopoverTest, ThePicturesOfAPageGoWhenTheNextPageCommitsUnlessThePreferenceKeepsThem)
{
    using Preference = DIRUvuz::ImageResultClearingPreference;
    serveImage(QStringLiteral("/big.png"), encoded({ 240, 240 }, Qt::darkCyan));
    servePage(QStringLiteral("/pictures.html"), "<html><body><img src='/big.png'></body></html>");
    servePage(QStringLiteral("/next.html"), "<html><body>Nothing to see</body></html>");
    // Never keeps the single picture and OnEveryPage drops it. Both pages are on the same host, so
    // going to another site is not covered here.
    for (const auto& [preference, kept] : { std::pair { Preference::Never, true }, std::pair { Preference::OnEveryPage, false } }) {
        DIRUvuz::imageResultClearingPreference.set(preference);
        ZRGuidedExtractionWindowController& controller = open(QStringLiteral("/pictures.html"));
        UGEResourceProcessor* processor = controller.resourceProcessor();
        ASSERT_TRUE(QTest::qWaitFor([&] { return processor->imageItems().size() == 1; }, 20000));
        ZRUGEImagesViewController* popover = openPopover(controller);
        controller.loadURL(server.url(QStringLiteral("/next.html")));
        // The page address in the processor's context changes when the new page takes over.
        // Counting earlier would still see the old page's picture with either preference.
        ASSERT_TRUE(QTest::qWaitFor([&] { return processor->browserContext().pageURL == server.url(QStringLiteral("/next.html")); }, 20000));
        EXPECT_EQ(processor->imageItems().size(), kept ? 1 : 0) << int(preference);
        // The open popover has to follow the processor by itself; it is not reopened after the
        // page change.
        EXPECT_EQ(popover->items().size(), kept ? 1 : 0) << int(preference);
        EXPECT_EQ(controller.imagesToolbarButton()->badge(), kept ? 1 : 0) << int(preference);
        // Drops the window with its popover and results, so the second preference does not start
        // with the picture kept in the first round.
        ZRGuidedExtractionWindowController::setShared(nullptr);
    }
}
