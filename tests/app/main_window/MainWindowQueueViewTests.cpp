/*
 * Checks how the main window's queue view switches between drop zone and grid, what it puts on the
 * dock, and which drags and pastes it takes. The queue tests drive a MainWindowRig: adding, ending
 * or removing downloads reaches the manager, which changes the content view and calls the
 * recording services. The drag and menu tests build their views directly and feed them QMimeData.
 * Hiding is polled with waitFor() because it ends in a fade, while the mode can be checked at
 * once.
 */
#include "main_window/MainWindowTestSupport.h"

#include "ui/main_window/ZRMainWindow.h"
#include "ui/status_bar_item/ZRLinkAcceptingView.h"

#include <QDragMoveEvent>
#include <gtest/gtest.h>

namespace {
using Mode = PTDropZoneView::Mode;

TEST(MainWindowQueueView, DropZoneForAnEmptyQueueAndTheGridOtherwise)
{
    MainWindowRig rig;
    rig.content.show();
    EXPECT_EQ(rig.content.canvas()->mode(), Mode::Empty);
    EXPECT_TRUE(MainWindowRig::waitFor([&] { return rig.content.grid()->isHidden(); }));

    HubTestDownloader* downloader = rig.add();
    EXPECT_EQ(rig.content.canvas()->mode(), Mode::Overlay);
    EXPECT_FALSE(rig.content.grid()->isHidden());
    EXPECT_EQ(rig.manager.downloaders().size(), 1);

    rig.controller->removeDownloaders({ downloader });
    // The switch back waits a moment, so that a remove followed by an add does not flicker.
    EXPECT_EQ(rig.content.canvas()->mode(), Mode::Overlay);
    // The limit equals the delay of the check, and runDelayed() includes work due exactly at its
    // limit.
    rig.services.runDelayed(ZRMainWindowQueueManager::emptyQueueCheckDelay);
    EXPECT_EQ(rig.content.canvas()->mode(), Mode::Empty);
    EXPECT_TRUE(MainWindowRig::waitFor([&] { return rig.content.grid()->isHidden(); }));
}

TEST(MainWindowQueueView, RemovingOneOfTwoKeepsTheGrid)
{
    MainWindowRig rig;
    rig.content.show();
    HubTestDownloader* first = rig.add();
    rig.add();
    rig.controller->removeDownloaders({ first });
    rig.services.runDelayed();
    EXPECT_EQ(rig.content.canvas()->mode(), Mode::Overlay);
    EXPECT_FALSE(rig.content.grid()->isHidden());
}

TEST(MainWindowQueueView, FailedLinksWithAnEmptyQueueShowTheDropZone)
{
    ZREnginePreferences::runInAutomatedMode.set(true);
    MainWindowRig rig;
    rig.content.show();
    rig.manager.linkProcessingDidBegin();
    EXPECT_TRUE(rig.content.queueManager()->windowLoadingIndicatorView()->isVisible());
    // The empty braces stand for a link that gave no download, so the queue is still empty when
    // the loading indicator goes.
    rig.manager.linkProcessingDidEnd({ ZRProcessedURL { QUrl(QStringLiteral("http://127.0.0.1/page")), {} } });
    EXPECT_EQ(rig.content.canvas()->mode(), Mode::Empty);
    EXPECT_TRUE(MainWindowRig::waitFor([&] { return rig.manager.windowLoadingIndicatorView()->isHidden(); }));
}

// One success and one failure make 2, and a download that hasn't started adds nothing. Without
// finished downloads the badge is absent rather than 0.
TEST(MainWindowQueueView, DockBadgeCountsFinishedDownloadsWithAndWithoutErrors)
{
    MainWindowRig rig;
    HubTestDownloader* good = rig.finished();
    EXPECT_EQ(rig.services.badge, 1);
    HubTestDownloader* bad = rig.finished(ZRError::ErrorType::HTTPError);
    EXPECT_EQ(rig.services.badge, 2);
    rig.add();
    EXPECT_EQ(rig.services.badge, 2);
    rig.controller->removeDownloaders({ good, bad });
    EXPECT_EQ(rig.services.badge, std::nullopt);
}

// The value -1 clears the progress. A finished download alone doesn't cause it while another
// waits; once that one has ended, even by failing, nothing is left and the progress goes.
TEST(MainWindowQueueView, DockProgressIsClearedOnlyWhenNothingIsLeftToDo)
{
    MainWindowRig rig;
    HubTestDownloader* waiting = rig.add();
    rig.finished();
    EXPECT_NE(rig.services.dockProgress, -1.0);
    waiting->start();
    waiting->endWith(ZRError::ErrorType::HTTPError);
    EXPECT_EQ(rig.services.dockProgress, -1.0);
}

TEST(MainWindowQueueView, DropsAndPastesAreTakenOnlyWithTextOrLinks)
{
    struct Case {
        const char* name;
        std::function<void(QMimeData&)> fill;
        Qt::DropAction expected;
    };
    const QList<Case> cases {
        { "text", [](QMimeData& data) { data.setText(QStringLiteral("https://127.0.0.1/v")); }, Qt::CopyAction },
        { "links", [](QMimeData& data) { data.setUrls({ QUrl(QStringLiteral("https://127.0.0.1/v")) }); }, Qt::CopyAction },
        { "an image only", [](QMimeData& data) { data.setData(QStringLiteral("image/png"), "png"); }, Qt::IgnoreAction },
        { "nothing", [](QMimeData&) {}, Qt::IgnoreAction },
    };
    for (const Case& c : cases) {
        QMimeData data;
        c.fill(data);
        EXPECT_EQ(ZRLinkAcceptingView::dragOperation(&data), c.expected) << c.name;
        // The drop zone is a temporary that dies with this statement, so the menu must not be its
        // child; the test owns the menu and deletes it through the unique_ptr.
        std::unique_ptr<QMenu> menu(ZRDropZoneView().menuForEvent(&data));
        EXPECT_EQ(menu != nullptr, c.expected == Qt::CopyAction) << c.name;
    }
}

TEST(MainWindowQueueView, TheGridTakesDraggedLinksOnlyInAQueueView)
{
    QMimeData data;
    data.setText(QStringLiteral("https://127.0.0.1/v"));
    struct Grid : ZRCollectionView {
        using ZRCollectionView::dragMoveEvent;
    };
    const auto accepts = [&data](Grid* grid) {
        QDragMoveEvent event(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        grid->dragMoveEvent(&event);
        return event.isAccepted();
    };
    ZRMainWindow main;
    auto* mainGrid = new Grid;
    main.setCentralWidget(mainGrid);
    EXPECT_TRUE(accepts(mainGrid));

    // The grid class and the data are the same, but the surrounding window is a plain QWidget, so
    // the window decides whether links are taken.
    QWidget history;
    auto* historyGrid = new Grid;
    historyGrid->setParent(&history);
    EXPECT_FALSE(accepts(historyGrid));
}

TEST(MainWindowQueueView, DropZoneMenuOffersClearingOnlyWithFinishedDownloads)
{
    QMimeData clipboard;
    clipboard.setText(QStringLiteral("https://127.0.0.1/v"));
    const auto titles = [&] {
        std::unique_ptr<QMenu> menu(ZRDropZoneView().menuForEvent(&clipboard));
        QStringList result;
        for (QAction* action : menu->actions())
            result.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return result;
    };
    // The drop zone is given no controller, and its menu follows the shared one; this first check
    // therefore needs that queue to hold no finished downloads.
    EXPECT_EQ(titles(), QStringList { QStringLiteral("Add From Clipboard") });

    auto* downloader = new HubTestDownloader;
    ZRDownloadsController::shared().addDownloaders({ downloader });
    downloader->start();
    downloader->end();
    EXPECT_EQ(titles(), (QStringList { QStringLiteral("Add From Clipboard"), QStringLiteral("-"), QStringLiteral("Clear Finished Downloads") }));
}
} // namespace
