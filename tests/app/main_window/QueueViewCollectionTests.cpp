/*
 * Checks the collection view behind the queue: which rows get widgets, where they are placed, and
 * how they follow the queue and the scroll position. Some tests feed the view from NumberedItems,
 * others connect it to a queue manager whose downloads come and go through a controller. Changes
 * may be laid out later, so the tests call layoutItemsNow() or process events before they look at
 * the rows.
 */
#include "main_window/QueueViewTestsSupport.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {
// Numbers its items; counts how often items were bound.
class NumberedItems : public ZRCollectionView::DataSource {
public:
    int count = 0;
    int bindings = 0;
    int numberOfItems(const ZRCollectionView*) const override { return count; }
    void configureItem(ZRCollectionView*, QWidget* item, int index) override
    {
        ++bindings;
        static_cast<QLabel*>(item)->setText(QString::number(index));
    }
};

// Gives an empty string when the item has no widget or another kind of widget, so a missing row
// fails the comparison instead of crashing.
QString textOf(const ZRCollectionView& view, int index)
{
    const auto* label = qobject_cast<QLabel*>(view.visibleItem(index));
    return label ? label->text() : QString();
}
} // namespace

TEST(QueueViewCollection, MakesWidgetsOnlyForRowsInViewAndReusesThem)
{
    NumberedItems items;
    items.count = 10000;
    ZRCollectionView view;
    view.resize(400, 500);
    view.setMetrics({ QSizeF(380, 96), 5, 5, QMarginsF(10, 5, 10, 5) });
    view.registerItemFactory([](QWidget* parent) { return new QLabel(parent); });
    view.setDataSource(&items);
    view.show();
    view.layoutItemsNow();

    // A row takes 96 + 5 = 101 pixels. A viewport 500 high gives 500 / 101 = 4, plus 2 for rows
    // cut off at the top and bottom: at most 6 widgets for 10000 items.
    const int rowsInView = view.viewport()->height() / 101 + 2;
    EXPECT_LE(view.createdItemCount(), rowsInView);
    EXPECT_EQ(view.indexesForVisibleItems().first(), 0);
    EXPECT_EQ(textOf(view, 2), QStringLiteral("2"));
    EXPECT_EQ(view.visibleItem(2)->geometry(), view.frameForItem(2).toRect());

    const int created = view.createdItemCount();
    // Each step is longer than the view is high, so the rows in view change completely and their
    // widgets have to be reused.
    for (int value = 0; value <= view.verticalScrollBar()->maximum(); value += 997)
        view.verticalScrollBar()->setValue(value);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    // One more is allowed, because rows can be cut at both ends: in a viewport 500 high, 5 rows
    // show at the top but 6 at offset 100.
    EXPECT_LE(view.createdItemCount(), created + 1);
    EXPECT_TRUE(view.indexesForVisibleItems().contains(9999));
    EXPECT_EQ(textOf(view, 9999), QStringLiteral("9999"));
    EXPECT_EQ(view.visibleItem(1), nullptr);
}

TEST(QueueViewCollection, GridPlacesColumnsAndReloadsOnlyRowsInView)
{
    NumberedItems items;
    items.count = 50;
    ZRCollectionView view;
    view.resize(1000, 300);
    view.setMetrics({ QSizeF(487, 96), 5, 5, QMarginsF(10, 5, 10, 5) });
    view.registerItemFactory([](QWidget* parent) { return new QLabel(parent); });
    view.setDataSource(&items);
    view.show();
    view.layoutItemsNow();
    // Two columns need 10 + 487 + 5 + 487 + 10 = 999 of the 1000 pixels.
    ASSERT_EQ(view.numberOfColumns(), 2);
    // Item 3 is in row 1, column 1, both counted from 0.
    EXPECT_EQ(view.frameForItem(3), QRectF(10 + 487 + 5, 5 + 101, 487, 96));

    items.bindings = 0;
    view.reloadItems({ 0, 1, 40 });
    // Item 40 is in row 20 at y = 5 + 20 * 101 = 2025, far below the view, so it isn't bound.
    EXPECT_EQ(items.bindings, 2);
}

TEST(QueueViewCollection, QueueViewRowsFollowInsertionsAndRemovals)
{
    QueueViewRig rig;
    ZRCollectionView view;
    view.resize(600, 400);
    view.show();
    rig.manager.setCollectionView(&view);
    ZRPreferences::shared().setInteger(QStringLiteral("ZRQueueSorting"), 1);
    rig.add(QStringLiteral("b"));
    HubTestDownloader* a = rig.add(QStringLiteral("a"));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.numberOfItems(), 2);
    EXPECT_EQ(textOf(view, 0), QStringLiteral("a"));
    EXPECT_EQ(textOf(view, 1), QStringLiteral("b"));

    rig.controller->removeDownloaders({ a });
    QCoreApplication::processEvents();
    EXPECT_EQ(view.numberOfItems(), 1);
    EXPECT_EQ(textOf(view, 0), QStringLiteral("b"));
    EXPECT_EQ(view.visibleItem(1), nullptr);
}

TEST(QueueViewCollection, ViewOutlivingItsManagerShowsNothing)
{
    // Declared before the block, so the manager dies first and the view must stop asking it for
    // rows.
    ZRCollectionView view;
    view.resize(600, 400);
    view.show();
    {
        QueueViewRig rig;
        rig.manager.setCollectionView(&view);
        rig.add(QStringLiteral("gone"));
        QCoreApplication::processEvents();
        ASSERT_EQ(view.numberOfItems(), 1);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(view.numberOfItems(), 0);
    EXPECT_TRUE(view.indexesForVisibleItems().isEmpty());
}

// The saved queue is restored before the main window's view exists.
TEST(QueueViewCollection, DownloadsQueuedBeforeTheViewExistedAreShownAndFollowed)
{
    std::unique_ptr<ZRDownloadsController> controller = makeHubTestController();
    ZRProgressManager hub(*controller, QueueViewRig::silentHooks());
    resetHubPreferences();
    ZRPreferences::shared().setInteger(QStringLiteral("ZRQueueSorting"), 1);
    auto* restored = new HubTestDownloader(QStringLiteral("restored"));
    controller->addDownloaders({ restored, new HubTestDownloader(QStringLiteral("also restored")) });

    ZRQueueManagerBase::Hooks hooks;
    hooks.makeRow = [](QWidget* parent) { return new QLabel(parent); };
    hooks.bindRow = [](QWidget* row, ZRDownloader* downloader) {
        static_cast<QLabel*>(row)->setText(downloader->metadata().title.value_or(QString()));
    };
    // The downloads are already in the controller, so the manager has to pick them up from there
    // and can't wait for an insertion.
    ZRQueueManagerBase manager(hub, *controller, hooks);
    ZRCollectionView view;
    view.resize(600, 400);
    view.show();
    manager.setCollectionView(&view);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.numberOfItems(), 2);
    EXPECT_EQ(textOf(view, 0), QStringLiteral("also restored"));
    EXPECT_EQ(textOf(view, 1), QStringLiteral("restored"));

    controller->addDownloaders({ new HubTestDownloader(QStringLiteral("new")) });
    // Both changes come before events are processed. The new title sorts in between, giving three
    // rows, and then the last one goes; the view must still end up with the right two.
    controller->removeDownloaders({ restored });
    QCoreApplication::processEvents();
    EXPECT_EQ(view.numberOfItems(), 2);
    EXPECT_EQ(textOf(view, 0), QStringLiteral("also restored"));
    EXPECT_EQ(textOf(view, 1), QStringLiteral("new"));
}

TEST(QueueViewCollection, TheNewestRowStaysInSightUntilTheUserScrollsAway)
{
    NumberedItems items;
    ZRCollectionView view;
    view.resize(400, 320);
    view.setMetrics({ QSizeF(380, 96), 5, 5, QMarginsF(10, 5, 10, 5) });
    view.registerItemFactory([](QWidget* parent) { return new QLabel(parent); });
    view.setDataSource(&items);
    view.show();
    const auto append = [&] {
        // The count is raised before insertItems() runs, so the data source already reports the
        // new row, and the old count is its index.
        view.insertItems({ items.count++ });
        view.layoutItemsNow();
    };

    // Rows added below the fold scroll into view, one after the other.
    for (int row = 0; row < 8; ++row) {
        append();
        EXPECT_TRUE(view.isItemInView(row)) << row;
        EXPECT_TRUE(view.indexesForVisibleItems().contains(row)) << row;
    }
    // Row 3 ends at 5 + 3 * 101 + 96 = 404, beyond a view 320 high, so the view has had to scroll
    // by now.
    EXPECT_GT(view.verticalScrollBar()->value(), 0);

    // Scrolled back to the top, the user keeps the place while more arrive.
    view.verticalScrollBar()->setValue(0);
    append();
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    EXPECT_FALSE(view.isItemInView(8));

    // Back at the newest row, the view follows again.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    append();
    EXPECT_TRUE(view.isItemInView(9));
}
