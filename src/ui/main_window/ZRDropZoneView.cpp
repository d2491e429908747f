/*
 * Accepts links dropped on the view or taken from the clipboard through a context menu, and passes
 * both to ZRDragOperationProcessor. What counts as acceptable is decided by ZRLinkAcceptingView,
 * for drags and menu alike.
 */
#include "ZRDropZoneView.h"

#include "ZRMainWindowQueueServices.h"
#include "ui/status_bar_item/ZRLinkAcceptingView.h"
#include "ui/util/ZRDragOperationProcessor.h"

#include "TrovikCore/queue/ZRDownloadsController.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRMenuItem.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QIcon>
#include <QMenu>
#include <QMimeData>
#include <algorithm>

ZRDropZoneView::ZRDropZoneView(QWidget* parent)
    : PTDropZoneView(parent)
{
    setAccessibleName(Localized("Drop zone. There are currently no downloads in the queue."));
}

Qt::DropAction ZRDropZoneView::dragOperation(const QMimeData* data) const { return ZRLinkAcceptingView::dragOperation(data); }

bool ZRDropZoneView::processContents(const QMimeData* data)
{
    return ZRDragOperationProcessor().handlePasteboardContent(data);
}

// The application's window icon stands in when the icon theme lacks the outline.
QPixmap ZRDropZoneView::backgroundImage() const
{
    return QIcon::fromTheme(QStringLiteral("TrovikIconOutline"), QApplication::windowIcon()).pixmap(128, 128);
}

QString ZRDropZoneView::helpOverlayText() const { return Localized("Drag & drop a link here to start."); }

// Gives null when the clipboard holds nothing acceptable, even if finished downloads could be
// cleared. Otherwise the caller owns the menu, which in turn owns its actions.
QMenu* ZRDropZoneView::menuForEvent(const QMimeData* clipboard) const
{
    if (ZRLinkAcceptingView::dragOperation(clipboard) == Qt::IgnoreAction)
        return nullptr;
    auto* menu = new QMenu;
    // Reads the clipboard again when chosen, because its content can change while the menu is open
    // and the earlier data pointer may no longer be valid.
    menu->addAction(new ZRMenuItem(Localized("Add From Clipboard"), QStringLiteral("plus"), [] {
        ZRDragOperationProcessor().handlePasteboardContent(QApplication::clipboard()->mimeData());
    }, menu));
    const QList<ZRDownloader*> downloaders = ZRDownloadsController::shared().downloaders();
    const bool anyFinished = std::any_of(downloaders.cbegin(), downloaders.cend(),
        [](const ZRDownloader* downloader) { return downloader->state() == ZRDownloader::State::Finished; });
    if (anyFinished) {
        menu->addSeparator();
        menu->addAction(new ZRMenuItem(Localized("Clear Finished Downloads"), QStringLiteral("xmark.circle"), [] { ZRMainWindowQueueServices::shared().clearFinishedDownloads(); }, menu));
    }
    return menu;
}

void ZRDropZoneView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = menuForEvent(QApplication::clipboard()->mimeData());
    if (!menu) {
        PTDropZoneView::contextMenuEvent(event);
        return;
    }
    // popup returns at once while the menu is still open, so the menu has to delete itself on
    // closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
