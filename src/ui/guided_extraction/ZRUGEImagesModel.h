#pragma once

#include "TrovikCore/guided/UGEResourceItems.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <memory>

// The images popover's grid: the found images in grid order, each cell's picture loaded on
// first show. A picture that arrives goes to the row that holds its image by then (rows move
// with sorting and removal), so a cell never shows another image's picture.
class ZRUGEImagesModel : public QAbstractListModel {
    Q_OBJECT
public:
    using Item = std::shared_ptr<UGEImageItem>;
    enum class PictureState { Loading, Loaded, Broken };
    enum Role {
        PictureRole = Qt::UserRole + 1,  // QImage; null while loading and when broken
        PictureStateRole,                // PictureState as int
        SizeInformationRole,             // what the hover overlay says
    };
    // How the grid can be ordered; the sorting pop-up's tags.
    enum SortOrder { ByTimestamp = 0, BySize = 1 };

    explicit ZRUGEImagesModel(const QList<Item>& items, QObject* parent = nullptr);

    QList<Item> items() const { return m_items; }
    Item item(int row) const { return m_items.value(row); }
    int rowOf(const Item& item) const { return int(m_items.indexOf(item)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Appends an image not listed yet (the same object counts once); new images come last, unsorted.
    void addItem(const Item& item);
    // The first entry that is the same object; an image not listed is ignored.
    void remove(const Item& item);
    // Ascending; equal keys keep their order. Any other tag is a programmer error.
    void resort(int sortOrder);

    PictureState pictureState(const Item& item) const;
    bool isLoadingAny() const { return !m_loading.isEmpty(); }
    // "640 x 480", "Loading..." or "Invalid image".
    static QString sizeInformation(PictureState state, const QSize& pictureSize);

Q_SIGNALS:
    void loadingChanged(bool loading);

private:
    void startLoading(const Item& item) const;
    void pictureArrived(const Item& item, bool loaded);

    QList<Item> m_items;
    // Identity of images whose load runs or failed; entries leave with their image.
    mutable QSet<const UGEImageItem*> m_loading;
    QSet<const UGEImageItem*> m_broken;
};
