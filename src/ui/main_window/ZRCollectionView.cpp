/*
 * Lays out a vertically scrolling grid by arithmetic on rows and columns, and gives widgets to the
 * indexes that the scroll position brings into view. Changes to data or metrics are stored at once
 * and queue a layout through setNeedsLayout; resizing and scrolling call layoutItemsNow directly.
 * That pass sets the scroll range, scrolls to a new row if one is awaited, recycles widgets and
 * binds them through the data source. Presses on the viewport are matched to items by the same
 * frames, to start a file drag or move the window.
 */
#include "ZRCollectionView.h"

#include "ZRMainWindow.h"
#include "ui/status_bar_item/ZRLinkAcceptingView.h"

#include "PlomtideUI/PTWindowDragging.h"
#include "ZRCore/ZRLocalization.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

ZRCollectionView::ZRCollectionView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setAccessibleName(Localized("Downloads"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    verticalScrollBar()->setSingleStep(20);
    // Drags land on the viewport, which covers the view; the base class passes them on to
    // dragEnterEvent, dragMoveEvent and dropEvent.
    viewport()->setAcceptDrops(true);
}

ZRCollectionView::~ZRCollectionView() = default;

// The data source is not owned and must stay alive while it is set. Null is allowed: the count
// becomes 0 and the next layout takes the widgets out of view.
void ZRCollectionView::setDataSource(DataSource* dataSource)
{
    m_dataSource = dataSource;
    reloadData();
}

void ZRCollectionView::registerItemFactory(ItemFactory factory)
{
    m_factory = std::move(factory);
    reloadData();
}

void ZRCollectionView::setMetrics(const Metrics& metrics)
{
    if (metrics == m_metrics)
        return;
    m_metrics = metrics;
    // Each index still stands for the same item, so widgets are moved and not bound again.
    setNeedsLayout(false);
}

void ZRCollectionView::reloadData()
{
    m_count = m_dataSource ? m_dataSource->numberOfItems(this) : 0;
    setNeedsLayout(true);
}

// Indexes shift on insertion and deletion, so the items in view are bound again; that costs
// the rows on screen, not the queue.
void ZRCollectionView::insertItems(const QList<int>& indexes)
{
    if (indexes.isEmpty())
        return;
    // The newest row stays in sight unless the user scrolled away from it.
    const bool following = !m_newestIndex || m_revealPending || isItemInView(*m_newestIndex);
    m_count += int(indexes.size());
    m_newestIndex = indexes.last();
    m_revealPending = following;
    setNeedsLayout(true);
}

void ZRCollectionView::deleteItems(const QList<int>& indexes)
{
    m_count = std::max(0, m_count - int(indexes.size()));
    for (int index : indexes) {
        // With the newest row gone there is nothing to follow; insertItems then treats the next
        // new row as one to reveal.
        if (m_newestIndex && index == *m_newestIndex)
            m_newestIndex.reset();
        else if (m_newestIndex && index < *m_newestIndex)
            --*m_newestIndex;
    }
    setNeedsLayout(true);
}

bool ZRCollectionView::isItemInView(int index) const
{
    const int height = viewport()->height();
    // Before the viewport has a height no row can be scrolled out of sight, so rows inserted by
    // then are still followed.
    if (height <= 0)
        return true;
    const QRectF frame = frameForItem(index);
    const int top = verticalScrollBar()->value();
    return frame.bottom() > top && frame.top() < top + height;
}

void ZRCollectionView::reloadItems(const QList<int>& indexes)
{
    if (indexes.isEmpty())
        return;
    // Items without a widget are skipped, as layoutItemsNow binds them when they come into view;
    // the signal still names all the indexes.
    for (int index : indexes)
        if (QWidget* item = m_visible.value(index); item && m_dataSource)
            m_dataSource->configureItem(this, item, index);
    Q_EMIT itemsReloaded(indexes);
}

int ZRCollectionView::numberOfColumns() const
{
    const qreal available = viewport()->width() - m_metrics.margins.left() - m_metrics.margins.right();
    const qreal step = m_metrics.itemSize.width() + m_metrics.interItemSpacing;
    if (step <= 0)
        return 1;
    // The last column needs no spacing after it, hence one spacing is added back. With the default
    // metrics a viewport 625 wide leaves 605, and (605 + 5) / 305 gives 2 columns. A view too
    // narrow for one item still gets one, which keeps the divisions by the column count valid.
    return std::max(1, int(std::floor((available + m_metrics.interItemSpacing) / step)));
}

// In content coordinates, before scrolling. With 2 columns and the default metrics, index 3 is row
// 1, column 1, at x = 10 + 305 = 315 and y = 5 + 101 = 106.
QRectF ZRCollectionView::frameForItem(int index) const
{
    const int columns = numberOfColumns();
    const int row = index / columns;
    const int column = index % columns;
    return QRectF(m_metrics.margins.left() + column * (m_metrics.itemSize.width() + m_metrics.interItemSpacing),
        m_metrics.margins.top() + row * (m_metrics.itemSize.height() + m_metrics.lineSpacing), m_metrics.itemSize.width(),
        m_metrics.itemSize.height());
}

// First and last index, both included; { 0, -1 } makes the caller's loop run zero times. With 2
// columns, default metrics, scroll value 200 and height 300, top is 195 and bottom 495, so rows 1
// to 4 show: indexes 2 to 9, cut off at the last item.
std::pair<int, int> ZRCollectionView::visibleRange() const
{
    if (m_count == 0)
        return { 0, -1 };
    const qreal rowHeight = m_metrics.itemSize.height() + m_metrics.lineSpacing;
    const qreal top = verticalScrollBar()->value() - m_metrics.margins.top();
    const qreal bottom = top + viewport()->height();
    const int columns = numberOfColumns();
    const int firstRow = std::max(0, int(std::floor(top / rowHeight)));
    const int lastRow = std::max(firstRow, int(std::floor(bottom / rowHeight)));
    return { std::min(m_count - 1, firstRow * columns), std::min(m_count - 1, (lastRow + 1) * columns - 1) };
}

QList<int> ZRCollectionView::indexesForVisibleItems() const
{
    QList<int> indexes = m_visible.keys();
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

void ZRCollectionView::setNeedsLayout(bool rebindAll)
{
    // A wish to rebind is kept until a layout has met it, even if later calls in the same turn ask
    // for less. Calls made while a pass is queued join that pass.
    m_rebindAll = m_rebindAll || rebindAll;
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    QMetaObject::invokeMethod(this, &ZRCollectionView::layoutItemsNow, Qt::QueuedConnection);
}

void ZRCollectionView::updateScrollRange()
{
    const int columns = numberOfColumns();
    // Rounds up, so 5 items in 2 columns make 3 rows. Spacing lies between rows only: with the
    // default sizes the content is 10 + 288 + 10 = 308 high.
    const int rows = (m_count + columns - 1) / columns;
    const qreal content = m_metrics.margins.top() + m_metrics.margins.bottom()
        + rows * m_metrics.itemSize.height() + std::max(0, rows - 1) * m_metrics.lineSpacing;
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(content)) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

// Prefers the widget recycled last and makes a new one when none is left. Null without a factory,
// which ends the layout pass early.
QWidget* ZRCollectionView::dequeueItem()
{
    if (!m_reusable.isEmpty())
        return m_reusable.takeLast();
    if (!m_factory)
        return nullptr;
    ++m_created;
    return m_factory(viewport());
}

void ZRCollectionView::recycle(int index)
{
    if (QWidget* item = m_visible.take(index)) {
        item->hide();
        m_reusable.append(item);
    }
}

void ZRCollectionView::layoutItemsNow()
{
    m_layoutPending = false;
    // Comes before the reveal below, because the scroll bar clamps values to its range and a row
    // just added at the end would lie beyond the old one.
    updateScrollRange();
    if (m_revealPending && m_newestIndex && *m_newestIndex < m_count) {
        // Cleared before the bar moves: setValue leads through scrollContentsBy back into this
        // method, which must not reveal again. A row from 409 to 505 below a viewport 300 high
        // moves the bar to 510 - 300 = 210.
        m_revealPending = false;
        const QRectF frame = frameForItem(*m_newestIndex);
        QScrollBar* bar = verticalScrollBar();
        const int height = viewport()->height();
        if (frame.bottom() > bar->value() + height)
            bar->setValue(int(std::ceil(frame.bottom() + m_metrics.margins.bottom())) - height);
        else if (frame.top() < bar->value())
            bar->setValue(int(std::floor(frame.top() - m_metrics.margins.top())));
    }
    const auto [first, last] = visibleRange();
    // keys() is a copy, so recycle can take entries out of the hash during the loop. Recycling
    // precedes binding so that the freed widgets serve the rows coming in.
    for (int index : m_visible.keys())
        if (m_rebindAll || index < first || index > last)
            recycle(index);
    m_rebindAll = false;

    const int offset = verticalScrollBar()->value();
    for (int index = first; index <= last; ++index) {
        QWidget* item = m_visible.value(index);
        if (!item) {
            item = dequeueItem();
            if (!item)
                return;
            m_visible.insert(index, item);
            // Runs for widgets that are new to their index; those that stay in view while
            // scrolling are just moved.
            if (m_dataSource)
                m_dataSource->configureItem(this, item, index);
        }
        item->setGeometry(frameForItem(index).translated(0, -offset).toRect());
        item->show();
    }
}

void ZRCollectionView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Emitted before the layout, so a directly connected slot that calls setMetrics has its sizes
    // used in this same pass.
    Q_EMIT viewportSizeChanged(viewport()->size());
    layoutItemsNow();
}

// The distances are not needed, as positions are worked out from the scroll bar's value.
void ZRCollectionView::scrollContentsBy(int, int)
{
    layoutItemsNow();
}

int ZRCollectionView::itemAtViewportPoint(const QPoint& point) const
{
    const int offset = verticalScrollBar()->value();
    for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it)
        if (frameForItem(it.key()).translated(0, -offset).contains(point))
            return it.key();
    return -1;
}

// Presses that the rows leave alone reach the viewport: a drag from a finished row takes its file along.
bool ZRCollectionView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        m_pressedIndex = mouse->button() == Qt::LeftButton ? itemAtViewportPoint(mouse->position().toPoint()) : -1;
        m_pressPosition = mouse->position().toPoint();
        // Empty space between and around the rows moves the window.
        if (mouse->button() == Qt::LeftButton && m_pressedIndex < 0 && dragWindow(this, mouse))
            return true;
    } else if (event->type() == QEvent::MouseMove && m_pressedIndex >= 0) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if ((mouse->position().toPoint() - m_pressPosition).manhattanLength() >= QApplication::startDragDistance()) {
            const int index = m_pressedIndex;
            // Reset first, since the drag runs its own event loop and further moves must not start
            // a second one.
            m_pressedIndex = -1;
            startDrag(index);
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void ZRCollectionView::startDrag(int index)
{
    if (!m_dataSource || !m_dataSource->canDragItems({ index }))
        return;
    const std::optional<QUrl> url = m_dataSource->fileURLForDragging(index);
    if (!url)
        return;
    auto* data = new QMimeData;
    data->setUrls({ *url });
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // Offers a copy alone, so the drop target is not asked to move the file. Qt deletes the drag
    // and its data afterwards.
    drag->exec(Qt::CopyAction);
}

// The queue's grid takes links where a queue is shown: in the main window and inside a view
// that takes links itself, as the popover's does.
bool ZRCollectionView::takesLinkDrops() const
{
    if (qobject_cast<const ZRMainWindow*>(window()))
        return true;
    for (const QWidget* view = parentWidget(); view; view = view->parentWidget())
        if (qobject_cast<const ZRLinkAcceptingView*>(view))
            return true;
    return false;
}

// Entering must be accepted for moves and the drop to follow, so it gets the same answer as
// moving.
void ZRCollectionView::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void ZRCollectionView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!takesLinkDrops()) {
        event->ignore();
        return;
    }
    ZRLinkAcceptingView::acceptDrag(event);
}

void ZRCollectionView::dropEvent(QDropEvent* event)
{
    if (!takesLinkDrops()) {
        event->ignore();
        return;
    }
    ZRLinkAcceptingView::performDrop(event);
}
