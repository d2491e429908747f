/*
 * Checks which dragged content the app takes as links and where it may be dropped. The first test
 * asks the static decision function about single formats. The second sends real drag and drop
 * events to the popover, its queue, the main window's grid and a grid that belongs to neither,
 * then counts the links that reached the recording engine.
 */
#include "app/IntakeRecordingEngine.h"
#include "table_view/RowTestSupport.h"

#include "ZRCoreUI/ZRMessageCenter.h"
#include "ui/main_window/ZRCollectionView.h"
#include "ui/main_window/ZRMainWindow.h"
#include "ui/status_bar_item/ZRLinkAcceptingView.h"
#include "ui/status_bar_item/ZRStatusBarItemPopoverContentViewController.h"
#include "ui/warnings/SiteWarningView.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {
// With an empty format nothing is set, which gives a drag that offers no format at all.
std::unique_ptr<QMimeData> content(const QString& format, const QByteArray& bytes)
{
    auto data = std::make_unique<QMimeData>();
    if (!format.isEmpty())
        data->setData(format, bytes);
    return data;
}

bool acceptsDrag(QWidget* target, const QMimeData& data)
{
    QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Events start out accepted, so the flag is cleared first; it is then set only if a handler
    // takes the drag. Copy and move are both offered, and the target has to settle on copy.
    event.ignore();
    QCoreApplication::sendEvent(target, &event);
    return event.isAccepted() && event.dropAction() == Qt::CopyAction;
}

bool takesDrop(QWidget* target, const QMimeData& data)
{
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Cleared for the same reason as above: an untouched drop must read as refused.
    event.ignore();
    QCoreApplication::sendEvent(target, &event);
    return event.isAccepted();
}
} // namespace

TEST(LinkAcceptingView, CopiesTextAndReadableURLsOnly)
{
    // A URL list holding just a line break names no address and is ignored, although its format is
    // a known one. Image bytes and an empty drag are ignored too.
    const struct {
        const char* format;
        QByteArray bytes;
        Qt::DropAction expected;
    } cases[] = {
        { "text/plain", "anything", Qt::CopyAction },
        { "text/uri-list", "https://www.example.com/v\r\n", Qt::CopyAction },
        // A file alone is taken: intake reads link files and import files itself.
        { "text/uri-list", "file:///home/someone/Clips.csv\r\n", Qt::CopyAction },
        { "text/uri-list", "\r\n", Qt::IgnoreAction },
        { "image/png", "\x89PNG", Qt::IgnoreAction },
        { "", "", Qt::IgnoreAction },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(ZRLinkAcceptingView::dragOperation(content(QString::fromUtf8(entry.format), entry.bytes).get()), entry.expected)
            << entry.format << " " << entry.bytes.constData();
    // A drag without data must give the ignore action and not be dereferenced.
    EXPECT_EQ(ZRLinkAcceptingView::dragOperation(nullptr), Qt::IgnoreAction);
}

// The popover's content, its queue and the main window's grid answer a drag alike, and a drop
// on any of them hands the links to intake.
TEST(LinkAcceptingView, ThePopoverAndTheMainWindowTakeDroppedLinksAlike)
{
    // This and the next line reset state that is shared across tests, so that nothing set earlier
    // affects the drop.
    SiteWarningView::clearRequestedLinks();
    ZRMessageCenter::shared().setSeveralUpdatesBehind(false);
    IntakeRecordingEngine& engine = IntakeRecordingEngine::install();
    // Declared before the popover that uses its hub and controller, so it is destroyed after it.
    RowTestQueue queue;
    ZRStatusBarItemPopoverContentViewController popover(queue.hub, queue.controller);
    auto* popoverRoot = popover.findChild<ZRLinkAcceptingView*>();
    ASSERT_NE(popoverRoot, nullptr);
    ZRMainWindow main;
    auto* mainGrid = new ZRCollectionView;
    // The window takes ownership of the grid here, while the stray grid is owned by its parent
    // widget. Neither is deleted by hand.
    main.setCentralWidget(mainGrid);
    QWidget elsewhere;
    auto* strayGrid = new ZRCollectionView(&elsewhere);
    // A drag reaches only what is on screen.
    for (QWidget* window : { static_cast<QWidget*>(&popover), static_cast<QWidget*>(&main), &elsewhere })
        window->show();

    QMimeData link;
    link.setText(QStringLiteral("https://www.example.com/watch/1"));
    const std::unique_ptr<QMimeData> picture = content(QStringLiteral("image/png"), "\x89PNG");
    // The grids are addressed through their viewports, because a scroll area gets its drag and
    // drop events there.
    const struct {
        const char* name;
        QWidget* target;
        bool takesLinks;
    } targets[] = {
        { "popover", popoverRoot, true },
        { "popover queue", popover.collectionView()->viewport(), true },
        { "main window grid", mainGrid->viewport(), true },
        // A grid outside any queue view is no drop target.
        { "grid elsewhere", strayGrid->viewport(), false },
    };
    for (const auto& target : targets) {
        // Cleared for each target so that the count below belongs to it alone.
        engine.processCalls.clear();
        EXPECT_EQ(acceptsDrag(target.target, link), target.takesLinks) << target.name;
        EXPECT_FALSE(acceptsDrag(target.target, *picture)) << target.name;
        EXPECT_EQ(takesDrop(target.target, link), target.takesLinks) << target.name;
        // The count follows both the drag and the drop of the same link, so a result of 1 also
        // shows that hovering by itself hands nothing over.
        EXPECT_EQ(engine.processedLinks().size(), target.takesLinks ? 1 : 0) << target.name;
        EXPECT_FALSE(takesDrop(target.target, *picture)) << target.name;
    }
}
