/*
 * Decides whether dragged content can be taken as a link and passes accepted drops on. The drag
 * handlers and the drop share dragOperation, so what is offered during the drag is what the drop
 * tests again. The static methods keep no state, which lets other drop targets use them without an
 * instance of this view.
 */
#include "ui/status_bar_item/ZRLinkAcceptingView.h"

#include "ui/util/ZRDragOperationProcessor.h"

#include "PlomtideUI/PTDropZoneView.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>

namespace {
const QString plainText = QStringLiteral("text/plain");
const QString uriList = QStringLiteral("text/uri-list");
} // namespace

ZRLinkAcceptingView::ZRLinkAcceptingView(QWidget* parent)
    : QWidget(parent)
{
    // Qt sends a widget no drag or drop events until this is on.
    setAcceptDrops(true);
}

QStringList ZRLinkAcceptingView::pasteboardTypes() { return { uriList, plainText }; }

Qt::DropAction ZRLinkAcceptingView::dragOperation(const QMimeData* data)
{
    if (!data || data->formats().isEmpty())
        return Qt::IgnoreAction;
    // Plain text is accepted by its format alone; whether it holds a link is left to the intake at
    // the drop.
    if (data->hasFormat(plainText))
        return Qt::CopyAction;
    // A URL list whose first entry reads as no URL offers nothing to queue.
    const QList<QUrl> urls = data->urls();
    // Only the first entry counts: a list with an empty URL followed by a good one is refused.
    const bool hasReadableURL = !urls.isEmpty() && urls.constFirst().isValid() && !urls.constFirst().isEmpty();
    return hasReadableURL ? Qt::CopyAction : Qt::IgnoreAction;
}

bool ZRLinkAcceptingView::acceptDrag(QDragMoveEvent* event)
{
    return PTDropZoneView::answerDrag(event, dragOperation(event->mimeData()));
}

bool ZRLinkAcceptingView::performDrop(QDropEvent* event)
{
    // The rule is tested first, so the intake is not called for content that was refused during
    // the drag.
    if (dragOperation(event->mimeData()) == Qt::IgnoreAction
        || !ZRDragOperationProcessor().handlePasteboardContent(event->mimeData())) {
        event->ignore();
        return false;
    }
    // Reported as a copy even if the source proposed a move, since a move could make the source
    // remove its original.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

void ZRLinkAcceptingView::dragEnterEvent(QDragEnterEvent* event) { acceptDrag(event); }

void ZRLinkAcceptingView::dragMoveEvent(QDragMoveEvent* event) { acceptDrag(event); }

void ZRLinkAcceptingView::dropEvent(QDropEvent* event) { performDrop(event); }
