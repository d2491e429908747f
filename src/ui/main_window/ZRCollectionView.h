#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QPoint>
#include <QSizeF>
#include <QUrl>
#include <functional>
#include <optional>

// A one-section grid of item widgets. Only the items in view have a widget; widgets that
// scroll out are kept and handed to the data source again for other items, so a queue of
// thousands of downloads costs as much as the rows on screen.
class ZRCollectionView : public QAbstractScrollArea {
    Q_OBJECT
public:
    class DataSource {
    public:
        virtual ~DataSource() = default;
        virtual int numberOfItems(const ZRCollectionView* view) const = 0;
        // Binds a new or reused item widget to the item at `index`.
        virtual void configureItem(ZRCollectionView* view, QWidget* item, int index) = 0;
        virtual bool canDragItems(const QList<int>&) const { return false; }
        virtual std::optional<QUrl> fileURLForDragging(int) const { return std::nullopt; }
    };
    using ItemFactory = std::function<QWidget*(QWidget* parent)>;

    struct Metrics {
        QSizeF itemSize { 300, 96 };
        qreal interItemSpacing = 5;
        qreal lineSpacing = 5;
        QMarginsF margins { 10, 5, 10, 5 };
        friend bool operator==(const Metrics&, const Metrics&) = default;
    };

    explicit ZRCollectionView(QWidget* parent = nullptr);
    ~ZRCollectionView() override;

    void setDataSource(DataSource* dataSource);
    void registerItemFactory(ItemFactory factory);
    void setMetrics(const Metrics& metrics);
    const Metrics& metrics() const { return m_metrics; }

    int numberOfItems() const { return m_count; }
    void reloadData();
    void insertItems(const QList<int>& indexes);
    void deleteItems(const QList<int>& indexes);
    void reloadItems(const QList<int>& indexes);

    QRectF frameForItem(int index) const;
    int numberOfColumns() const;
    QList<int> indexesForVisibleItems() const;
    QWidget* visibleItem(int index) const { return m_visible.value(index); }
    // Item widgets made so far, in view or kept for reuse.
    int createdItemCount() const { return m_created; }
    // Places the items now instead of on the next turn of the event loop.
    void layoutItemsNow();
    // True when part of the item shows in the viewport.
    bool isItemInView(int index) const;

Q_SIGNALS:
    void itemsReloaded(const QList<int>& indexes);
    void viewportSizeChanged(const QSize& size);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    // Links dragged onto the grid join the queue, where a queue is shown.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setNeedsLayout(bool rebindAll);
    void updateScrollRange();
    std::pair<int, int> visibleRange() const;
    QWidget* dequeueItem();
    void recycle(int index);
    int itemAtViewportPoint(const QPoint& point) const;
    void startDrag(int index);
    bool takesLinkDrops() const;

    DataSource* m_dataSource = nullptr;
    ItemFactory m_factory;
    Metrics m_metrics;
    int m_count = 0;
    int m_created = 0;
    QHash<int, QWidget*> m_visible;
    QList<QWidget*> m_reusable;
    bool m_layoutPending = false;
    bool m_rebindAll = false;
    // The item inserted last; the view scrolls to each new one while the user keeps it in view.
    std::optional<int> m_newestIndex;
    bool m_revealPending = false;
    int m_pressedIndex = -1;
    QPoint m_pressPosition;
};
