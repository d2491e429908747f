/*
 * Lays the download cards out as a grid and keeps their selection. A left click goes from
 * mousePressEvent to toggleSelection, where selectionAfterClick works out the new rows before the
 * selection model receives them. Removal and the card menu are just requested by signal, so the
 * receiver does the work. A resize of the view or its viewport ends in updateCardSize, which sizes
 * the delegate and the grid together.
 */
#include "ui/history/ZRCompletedDownloadsCollectionView.h"

#include "ui/history/ZRHistoryCollectionViewItem.h"
#include "ui/status_bar_item/ZRLinkAcceptingView.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

ZRCompletedDownloadsCollectionView::ZRCompletedDownloadsCollectionView(QWidget* parent)
    : QListView(parent)
{
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    // Batched layout places 500 cards at a time and returns to the event loop in between, so a
    // long history doesn't freeze the window.
    setLayoutMode(QListView::Batched);
    setBatchSize(500);
    setSelectionMode(QAbstractItemView::MultiSelection);
    setSelectionRectVisible(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A scroll bar that comes and goes would change the columns it made necessary.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(24);
    setFrameShape(QFrame::NoFrame);
    setAccessibleName(tr("Downloads"));
    // Links dropped on the history go to the queue, as they do on the main window.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

// A drag that isn't accepted on entry gets no move or drop events, so entry runs the same test as
// a move.
void ZRCompletedDownloadsCollectionView::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void ZRCompletedDownloadsCollectionView::dragMoveEvent(QDragMoveEvent* event) { ZRLinkAcceptingView::acceptDrag(event); }

void ZRCompletedDownloadsCollectionView::dropEvent(QDropEvent* event) { ZRLinkAcceptingView::performDrop(event); }

// The first row is the anchor, and new rows are appended to keep it there: {5} with Shift on 2
// gives {5, 2, 3, 4}. Ctrl wins when both keys are down, and Shift without a selection acts like
// Ctrl. Shift on the anchor drops just that row, so the next in the list takes its place.
QList<int> ZRCompletedDownloadsCollectionView::selectionAfterClick(const QList<int>& selection, int row, Qt::KeyboardModifiers modifiers)
{
    const bool command = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    QList<int> result = selection;
    if (command || (shift && selection.isEmpty())) {
        if (result.contains(row))
            result.removeAll(row);
        else
            result.append(row);
        return result;
    }
    if (shift) {
        const int anchor = selection.first();
        if (anchor == row) {
            result.removeAll(row);
            return result;
        }
        for (int item = std::min(anchor, row); item <= std::max(anchor, row); ++item)
            if (!result.contains(item))
                result.append(item);
        return result;
    }
    return { row };
}

QList<int> ZRCompletedDownloadsCollectionView::selectedRows() const
{
    QList<int> rows;
    if (selectionModel())
        for (const QModelIndex& index : selectionModel()->selectedIndexes())
            rows.append(index.row());
    return rows;
}

void ZRCompletedDownloadsCollectionView::toggleSelection(int row, Qt::KeyboardModifiers modifiers)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    const QList<int> rows = selectionAfterClick(selectedRows(), row, modifiers);
    QItemSelection selection;
    for (int item : rows)
        selection.select(model()->index(item, 0), model()->index(item, 0));
    // One call replaces the old selection; the current index then moves with NoUpdate, which
    // leaves the rows just selected alone.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::NoUpdate);
}

void ZRCompletedDownloadsCollectionView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace && (event->modifiers() & Qt::ControlModifier)) {
        Q_EMIT removeSelectionRequested();
        return;
    }
    if (event->key() == Qt::Key_Delete)
        return; // acted on when the key comes up
    QListView::keyPressEvent(event);
}

void ZRCompletedDownloadsCollectionView::keyReleaseEvent(QKeyEvent* event)
{
    // A held key sends releases marked as auto-repeat; skipping them makes a long press ask once.
    if (event->key() == Qt::Key_Delete) {
        if (!event->isAutoRepeat())
            Q_EMIT removeSelectionRequested();
        return;
    }
    QListView::keyReleaseEvent(event);
}

// The base class isn't called, so its own click selection doesn't run on top of toggleSelection. A
// click between cards or with another button leaves the selection as it was.
void ZRCompletedDownloadsCollectionView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    if (event->button() == Qt::LeftButton)
        toggleSelection(index.row(), event->modifiers());
}

void ZRCompletedDownloadsCollectionView::mouseMoveEvent(QMouseEvent*)
{
    // No rubber band and no drag: a click is the only way to select.
}

void ZRCompletedDownloadsCollectionView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid())
        Q_EMIT cardMenuRequested(index.row(), event->globalPos());
}

// A viewport of 1000 leaves 990 usable, which holds 990 / 310 = 3 columns, so a card is 330 - 10 -
// 1 = 319 wide and the three cells take 987. At 100 the lower bound of 150 applies, giving one
// column and a card of 139.
int ZRCompletedDownloadsCollectionView::columnWidth(int viewportWidth)
{
    const int usable = std::max(ZRHistoryCollectionViewItem::preferredColumnWidth / 2, viewportWidth - spacing);
    const int columns = std::max(1, usable / (ZRHistoryCollectionViewItem::preferredColumnWidth + spacing));
    const int width = usable / columns - spacing - 1;
    return std::min(width, ZRHistoryCollectionViewItem::maximumColumnWidth);
}

void ZRCompletedDownloadsCollectionView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    updateCardSize();
}

bool ZRCompletedDownloadsCollectionView::viewportEvent(QEvent* event)
{
    // The scroll bar coming or going changes the viewport alone.
    if (event->type() == QEvent::Resize)
        updateCardSize();
    return QListView::viewportEvent(event);
}

void ZRCompletedDownloadsCollectionView::updateCardSize()
{
    const int width = columnWidth(viewport()->width());
    if (auto* card = qobject_cast<ZRHistoryCollectionViewItem*>(itemDelegate())) {
        const QSize size = ZRHistoryCollectionViewItem::cardSize(width);
        // Both resize paths come here, and an unchanged grid size ends the work before another
        // layout.
        if (gridSize() == size + QSize(spacing, spacing))
            return;
        // The delegate gets its width first, so size hints already match when the new grid is laid
        // out.
        card->setCardWidth(width);
        setGridSize(size + QSize(spacing, spacing));
    }
}
