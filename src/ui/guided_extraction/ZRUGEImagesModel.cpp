/*
 * Pictures are fetched lazily: a view's request for PictureRole starts the load of an image that
 * has none, and the answer comes back through pictureArrived, which looks the row up again and
 * reports it changed, so the view asks once more. The sets of running and failed loads, keyed by
 * object address, keep a repaint from starting a load twice and feed the state a cell shows.
 * loadingChanged marks the passage between no load running and some load running.
 */
#include "ui/guided_extraction/ZRUGEImagesModel.h"

#include "TrovikCore/guided/UGEImageTransfer.h"
#include "ZRCore/ZRLocalization.h"

#include <algorithm>

ZRUGEImagesModel::ZRUGEImagesModel(const QList<Item>& items, QObject* parent)
    : QAbstractListModel(parent)
    , m_items(items)
{
}

int ZRUGEImagesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_items.size()); }

QVariant ZRUGEImagesModel::data(const QModelIndex& index, int role) const
{
    // item() yields null for a row outside the list, so a stale or invalid index ends in an empty
    // QVariant.
    const Item item = this->item(index.row());
    if (!item || index.parent().isValid())
        return {};
    switch (role) {
    case PictureRole:
        if (const std::optional<QImage> picture = item->picture())
            return *picture;
        startLoading(item);
        return QImage();
    case PictureStateRole: return int(pictureState(item));
    case SizeInformationRole: return sizeInformation(pictureState(item), item->pictureSize());
    case Qt::ToolTipRole: return item->url().toString();
    default: return {};
    }
}

ZRUGEImagesModel::PictureState ZRUGEImagesModel::pictureState(const Item& item) const
{
    if (m_broken.contains(item.get()))
        return PictureState::Broken;
    return item->picture() ? PictureState::Loaded : PictureState::Loading;
}

QString ZRUGEImagesModel::sizeInformation(PictureState state, const QSize& pictureSize)
{
    switch (state) {
    case PictureState::Broken: return Localized("Invalid image");
    case PictureState::Loaded: return QStringLiteral("%1 x %2").arg(pictureSize.width()).arg(pictureSize.height());
    case PictureState::Loading: break;
    }
    return Localized("Loading...");
}

void ZRUGEImagesModel::startLoading(const Item& item) const
{
    if (m_loading.contains(item.get()) || m_broken.contains(item.get()))
        return;
    const bool wasLoading = isLoadingAny();
    m_loading.insert(item.get());
    // data() is const, yet the callback has to change the model and emit, hence the cast. The
    // captured item keeps the object alive as long as the callback exists, so its address in
    // m_loading cannot pass to another image meanwhile.
    auto* self = const_cast<ZRUGEImagesModel*>(this);
    UGEImageTransfer::loadPicture(item, self, [self, item](const std::optional<QImage>& picture) { self->pictureArrived(item, bool(picture)); });
    if (!wasLoading)
        Q_EMIT self->loadingChanged(true);
}

void ZRUGEImagesModel::pictureArrived(const Item& item, bool loaded)
{
    m_loading.remove(item.get());
    const int row = rowOf(item);
    if (row >= 0) {
        // An image removed while loading has no row any more; its failure is not recorded, so
        // m_broken keeps no address of an image that has left.
        if (!loaded)
            m_broken.insert(item.get());
        const QModelIndex index = this->index(row);
        Q_EMIT dataChanged(index, index);
    }
    if (!isLoadingAny())
        Q_EMIT loadingChanged(false);
}

void ZRUGEImagesModel::addItem(const Item& item)
{
    if (!item || m_items.contains(item))
        return;
    const int row = int(m_items.size());
    beginInsertRows({}, row, row);
    m_items.append(item);
    endInsertRows();
}

void ZRUGEImagesModel::remove(const Item& item)
{
    const int row = rowOf(item);
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    m_items.removeAt(row);
    m_broken.remove(item.get());
    endRemoveRows();
}

void ZRUGEImagesModel::resort(int sortOrder)
{
    const auto byTimestamp = [](const Item& left, const Item& right) { return left->timestamp < right->timestamp; };
    const auto bySize = [](const Item& left, const Item& right) {
        // Equal areas fall back to the timestamp: areas 300, 100, 100 with timestamps 1, 5, 3 end
        // up as 100 (3), 100 (5), 300 (1).
        if (left->area() != right->area())
            return left->area() < right->area();
        return left->timestamp < right->timestamp;
    };
    beginResetModel();
    switch (sortOrder) {
    case ByTimestamp: std::stable_sort(m_items.begin(), m_items.end(), byTimestamp); break;
    case BySize: std::stable_sort(m_items.begin(), m_items.end(), bySize); break;
    default: qFatal("Unknown image sort order %d", sortOrder);
    }
    endResetModel();
}
