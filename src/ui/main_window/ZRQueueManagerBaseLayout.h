#pragma once

#include "ZRQueueManagerBase.h"

#include <QMarginsF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

class ZRCollectionView;

// The queue's grid: as many columns of about 450 points as fit once the window is wider than
// 900, one full-width column otherwise or when the grid is switched off; 96 points high, 68
// without thumbnails. Follows the grid and thumbnail settings through their notifications.
class ZRQueueManagerBase::Layout : public QObject {
    Q_OBJECT
public:
    explicit Layout(ZRCollectionView* collectionView = nullptr, QObject* parent = nullptr);

    qreal preferredColumnWidth = 450;
    qreal maximumColumnWidth = 900;
    int maximumNumberOfColumns = 0;   // 0: no limit
    qreal minimumInterItemSpacing = 5;
    qreal minimumLineSpacing = 5;
    QMarginsF margins { 10, 5, 10, 5 };

    QSizeF itemSize(const QRectF& rect, int itemCount) const;
    // Sizes the items for `rect` and hands the result to the collection view.
    void updateItemSize(const QRectF& rect);
    void invalidateLayout();

    // The older flow layout's item size: 5-point insets, no grid or thumbnail settings.
    static QSizeF flowItemSize(const QRectF& rect, int itemCount);
    static QString accessibilityValue(int itemCount);

private:
    QPointer<ZRCollectionView> m_collectionView;
};
