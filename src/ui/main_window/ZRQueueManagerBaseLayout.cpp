/*
 * Works out the item size from the viewport width, the item count and the grid and thumbnail
 * settings, and hands it to the collection view as metrics. Viewport resizes, setting
 * notifications and invalidateLayout() all end in updateItemSize(), which applies the result at
 * once. A change in the item count is not noticed here, so whoever changes it must call
 * invalidateLayout().
 */
#include "ZRQueueManagerBaseLayout.h"

#include "ZRApplicationPreferences.h"
#include "ZRCollectionView.h"

#include "Platform/SystemVersion.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRNotificationCenter.h"

#include <algorithm>
#include <cmath>

namespace {
// Splits the usable width w over the columns that the full width `fullWidth` allows.
qreal columnWidth(qreal w, qreal fullWidth, qreal preferredColumnWidth, qreal spacing, int itemCount)
{
    // Columns are counted on the full width but share the usable one: 1400 gives 3 columns, and
    // with 1380 usable and spacing 5 each is floor(1370 / 3) = 456. Rounding down keeps the row
    // from overflowing.
    const int columns = int(std::floor(fullWidth / preferredColumnWidth));
    if (itemCount >= columns)
        return std::floor((w - (columns - 1) * spacing) / columns);
    // Too few items to fill a row are stretched: at 1380 a single item takes it all, and two get
    // 685 each with spacing 5.
    return w / itemCount - spacing * (itemCount - 1);
}
} // namespace

ZRQueueManagerBase::Layout::Layout(ZRCollectionView* collectionView, QObject* parent)
    : QObject(parent)
    , m_collectionView(collectionView)
{
    // Replaces the header's defaults before the first measurement below.
    const qreal spacing = Platform::SystemVersion::isAtLeast(26) ? 12 : 5;
    minimumInterItemSpacing = spacing;
    minimumLineSpacing = spacing;
    for (const QString& name :
        { ZRApplicationPreferences::thumbnailsDisabledDidChangeNotification, ZRApplicationPreferences::gridDisabledDidChangeNotification })
        ZRNotificationCenter::defaultCenter().addObserver(this, name,
            [this](const ZRNotification&) { invalidateLayout(); });
    if (m_collectionView) {
        connect(m_collectionView, &ZRCollectionView::viewportSizeChanged, this,
            [this](const QSize& size) { updateItemSize(QRectF(QPointF(), size)); });
        invalidateLayout();
    }
}

QSizeF ZRQueueManagerBase::Layout::itemSize(const QRectF& rect, int itemCount) const
{
    // An empty queue is measured as one item, which avoids a division by zero.
    const int n = std::max(1, itemCount);
    qreal w = rect.width() - margins.left() - margins.right();
    const qreal h = ZRApplicationPreferences::disableThumbnails.get() ? 68 : 96;
    const bool gridAllowed = !ZRApplicationPreferences::disableGrid.get()
        && (maximumNumberOfColumns == 0 || maximumNumberOfColumns >= 2);
    // The comparison uses the width without margins, so with the default margins a viewport of 920
    // still has one column.
    if (gridAllowed && maximumColumnWidth < w)
        w = columnWidth(w, rect.width(), preferredColumnWidth, minimumInterItemSpacing, n);
    return QSizeF(w, h);
}

void ZRQueueManagerBase::Layout::updateItemSize(const QRectF& rect)
{
    if (!m_collectionView)
        return;
    ZRCollectionView::Metrics metrics;
    metrics.itemSize = itemSize(rect, m_collectionView->numberOfItems());
    // The same spacing went into the item width; a different value here would break the column
    // fit.
    metrics.interItemSpacing = minimumInterItemSpacing;
    metrics.lineSpacing = minimumLineSpacing;
    metrics.margins = margins;
    m_collectionView->setMetrics(metrics);
}

void ZRQueueManagerBase::Layout::invalidateLayout()
{
    if (m_collectionView)
        updateItemSize(QRectF(QPointF(), m_collectionView->viewport()->size()));
}

QSizeF ZRQueueManagerBase::Layout::flowItemSize(const QRectF& rect, int itemCount)
{
    constexpr qreal inset = 5;
    qreal w = rect.width() - 2 * inset;
    // The inset serves as both margin and spacing, so the grid starts above a full width of 910.
    if (w > 900)
        w = columnWidth(w, rect.width(), 450, inset, std::max(1, itemCount));
    return QSizeF(w, 96);
}

QString ZRQueueManagerBase::Layout::accessibilityValue(int itemCount)
{
    if (itemCount == 1)
        return Localized("1 Download");
    // The text uses %i, which QString::arg() does not recognise, so the number is put in by
    // replacement.
    return Localized("%i Downloads").replace(QStringLiteral("%i"), QString::number(itemCount));
}
