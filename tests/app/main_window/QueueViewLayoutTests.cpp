/*
 * Checks the geometry and the small controls around the queue list. The size tests call the layout
 * with plain rectangles, while the notification test puts a real collection view on a rig and
 * reads the metrics back after each settings change. The remaining tests cover the title bar blur,
 * the add button's tooltip and the fallback from clipboard to sheet. Settings and clipboard are
 * shared by the whole process, so the tests that depend on them set them first.
 */
#include "main_window/QueueViewTestsSupport.h"

#include "ui/main_window/ZRQueueManagerBaseLayout.h"

#include "ZRCore/ZRNotificationCenter.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <gtest/gtest.h>

TEST(QueueViewLayout, ItemSizeFollowsWidthCountAndSettings)
{
    struct Case {
        qreal width;
        qreal spacing;
        int count;
        bool gridDisabled;
        bool thumbnailsDisabled;
        QSizeF expected;
    };
    // Twenty points of the width go to margins before columns are formed. At width 1000 with four
    // items, 980 less one gap of 5 is halved to 487.5 and rounded down to 487. With nine items at
    // width 2000, (1980 - 36) / 4 gives 486. Zero or one item takes the full 980, and 900 is too
    // narrow for a second column. Hiding thumbnails lowers the height from 96 to 68.
    const Case cases[] = {
        { 1000, 5, 4, false, false, { 487, 96 } },
        { 1000, 5, 1, false, false, { 980, 96 } },
        { 1000, 5, 0, false, false, { 980, 96 } },
        { 1000, 5, 4, true, false, { 980, 96 } },
        { 1000, 5, 4, true, true, { 980, 68 } },
        { 2000, 12, 2, false, false, { 978, 96 } },
        { 2000, 12, 9, false, false, { std::floor((1980 - 3 * 12) / 4.0), 96 } },
        { 900, 5, 4, false, false, { 880, 96 } },
    };
    resetHubPreferences();
    for (const Case& c : cases) {
        ZRPreferences::shared().setBoolean(QStringLiteral("ZRDisableGrid"), c.gridDisabled);
        ZRPreferences::shared().setBoolean(QStringLiteral("ZRDisableThumbnails"), c.thumbnailsDisabled);
        ZRQueueManagerBase::Layout layout;
        layout.minimumInterItemSpacing = c.spacing;
        EXPECT_EQ(layout.itemSize(QRectF(0, 0, c.width, 600), c.count), c.expected)
            << "width " << c.width << " count " << c.count;
    }
    ZRQueueManagerBase::Layout oneColumn;
    oneColumn.maximumNumberOfColumns = 1;
    // The same rectangle and count gave two columns in the table, so the full width here comes
    // from the column limit alone and not from the grid setting.
    ZRPreferences::shared().setBoolean(QStringLiteral("ZRDisableGrid"), false);
    EXPECT_EQ(oneColumn.itemSize(QRectF(0, 0, 1000, 600), 4).width(), 980);
}

TEST(QueueViewLayout, FlowLayoutAndAccessibilityValue)
{
    // The flow variant takes off 10 points, not 20: 800 leaves one column of 790, while 1000 gives
    // (990 - 5) / 2 = 492.5, rounded down to 492.
    EXPECT_EQ(ZRQueueManagerBase::Layout::flowItemSize(QRectF(0, 0, 800, 100), 3), QSizeF(790, 96));
    EXPECT_EQ(ZRQueueManagerBase::Layout::flowItemSize(QRectF(0, 0, 1000, 100), 3), QSizeF(std::floor((990 - 5) / 2.0), 96));
    EXPECT_EQ(ZRQueueManagerBase::Layout::accessibilityValue(1), QStringLiteral("1 Download"));
    EXPECT_EQ(ZRQueueManagerBase::Layout::accessibilityValue(3), QStringLiteral("3 Downloads"));
}

TEST(QueueViewLayout, GridFollowsTheWindowAndTheSettingsNotifications)
{
    QueueViewRig rig;
    ZRCollectionView view;
    view.resize(1000, 400);
    view.show();
    rig.manager.setCollectionView(&view);
    for (int i = 0; i < 4; ++i)
        rig.add(QStringLiteral("row %1").arg(i));
    QCoreApplication::processEvents();
    // Measured from the viewport, since a frame or scroll bar can make it narrower than the 1000
    // given to the view.
    const qreal full = view.viewport()->width() - 20;
    const qreal spacing = rig.manager.layout()->minimumInterItemSpacing;
    EXPECT_EQ(view.metrics().itemSize.width(), std::floor((full - spacing) / 2));
    EXPECT_EQ(view.numberOfColumns(), 2);

    ZRPreferences::shared().setBoolean(QStringLiteral("ZRDisableGrid"), true);
    // The value is stored before the post, so whoever handles the notification already reads the
    // new setting.
    ZRNotificationCenter::defaultCenter().post(QStringLiteral("ZRGridDisabledDidChange"));
    EXPECT_EQ(view.metrics().itemSize.width(), full);
    EXPECT_EQ(view.numberOfColumns(), 1);

    ZRPreferences::shared().setBoolean(QStringLiteral("ZRDisableThumbnails"), true);
    ZRNotificationCenter::defaultCenter().post(QStringLiteral("ZRThumbnailsDisabledDidChange"));
    EXPECT_EQ(view.metrics().itemSize.height(), 68);
}

TEST(QueueViewLayout, TitleBarBlurFadesInOverTheInset)
{
    // The opacity is the share of the inset scrolled past: (-14 + 28) / 28 = 0.5. At -28 nothing
    // has been scrolled and there is no value at all, and offset 40 is capped at 1.
    EXPECT_EQ(ZRQueueManagerBase::titleBarBlurOpacity(-28, 28), std::nullopt);
    EXPECT_EQ(ZRQueueManagerBase::titleBarBlurOpacity(-14, 28), 0.5);
    EXPECT_EQ(ZRQueueManagerBase::titleBarBlurOpacity(40, 28), 1.0);
}

TEST(QueueViewLayout, AddButtonOffersThePasteboardOnlyWhenItHoldsLinksOrText)
{
    QueueViewRig rig;
    QWidget button;
    // Cleared before the button is attached, because attaching already sets the tooltip from what
    // the clipboard holds.
    QGuiApplication::clipboard()->clear();
    rig.manager.setLoadFromPasteboardButton(&button);
    EXPECT_EQ(button.toolTip(), QStringLiteral("Add..."));
    QGuiApplication::clipboard()->setText(QStringLiteral("http://127.0.0.1/video"));
    rig.manager.pasteboardDidChange();
    EXPECT_EQ(button.toolTip(), QStringLiteral("Add From Clipboard"));
}

TEST(QueueViewLayout, LoadFromPasteboardOpensTheSheetWhenNothingWasTaken)
{
    bool takes = false;
    int sheets = 0;
    ZRQueueManagerBase::Hooks hooks;
    // Captured by reference, so changing the flag later alters the answer of the hook the manager
    // already holds. The first call is declined and opens the sheet, the second is taken and does
    // not.
    hooks.handlePasteboardContent = [&](const QMimeData*) { return takes; };
    hooks.openURLsSheet = [&] { ++sheets; };
    auto controller = makeHubTestController();
    ZRProgressManager hub(*controller, QueueViewRig::silentHooks());
    ZRQueueManagerBase manager(hub, *controller, hooks);
    manager.loadFromPasteboard();
    takes = true;
    manager.loadFromPasteboard();
    EXPECT_EQ(sheets, 1);
}
