/*
 * Lists the history by id and reads the records behind the ids when they are asked for. data and
 * record both go through entry, which answers from a cache of limited cost or reads a page around
 * the row from the store. Changes in the store start a timer that ends in reload, which fetches
 * the ids anew and empties the cache.
 */
#include "ui/history/ZRHistoryListModel.h"

#include "ui/history/ZRHistoryCollectionViewItem.h"

namespace {
// Records read from the store in one go when the view reaches an unread one.
constexpr int pageSize = 64;
// The cache's cost is in KiB of record and thumbnail.
constexpr int cacheKiB = 48 * 1024;
// Several changes in a row, as an import makes them, reload once.
constexpr int reloadDelay = 150;
} // namespace

ZRHistoryListModel::ZRHistoryListModel(ZRCompletedDownloadsController& store, QObject* parent)
    : QAbstractListModel(parent)
    , m_store(store)
    , m_entries(cacheKiB)
{
    m_reloadTimer.setSingleShot(true);
    m_reloadTimer.setInterval(reloadDelay);
    connect(&m_reloadTimer, &QTimer::timeout, this, &ZRHistoryListModel::reload);
    // Another change restarts the timer, so the reload comes 150 ms after the last one.
    connect(&store, &ZRCompletedDownloadsController::recordsChanged, &m_reloadTimer, qOverload<>(&QTimer::start));
    reload();
}

int ZRHistoryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

void ZRHistoryListModel::setFilter(const QString& text)
{
    if (text == m_filter)
        return;
    m_filter = text;
    reload();
}

void ZRHistoryListModel::reload()
{
    m_reloadTimer.stop();
    beginResetModel();
    m_ids = m_store.recordIDs(m_filter);
    m_entries.clear();
    endResetModel();
}

// The cache owns the entry and may delete it on a later insert, so use the pointer before asking
// for another row. Null means the row is out of range or the store returned no record for its id.
const ZRHistoryListModel::Entry* ZRHistoryListModel::entry(int row) const
{
    if (row < 0 || row >= m_ids.size())
        return nullptr;
    if (const Entry* cached = m_entries.object(m_ids.at(row)))
        return cached;
    // Row 100 reads rows 84 to 147, so scrolling back a little finds its rows ready.
    const int first = std::max(0, row - pageSize / 4);
    const QList<qint64> page = m_ids.mid(first, pageSize);
    for (ZRCompletedDownloadRecord& record : m_store.recordsWithIDs(page)) {
        auto* made = new Entry;
        if (!record.previewImage.isEmpty()) {
            const QImage image = QImage::fromData(record.previewImage);
            made->thumbnail = image.width() > thumbnailSize.width() || image.height() > thumbnailSize.height()
                ? image.scaled(thumbnailSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                : image;
            record.previewImage.clear();
        }
        made->details = ZRHistoryCollectionViewItem::detailsLine(record, QLocale());
        made->record = std::move(record);
        const qint64 id = made->record.id;
        // A 480x270 picture at 4 bytes a pixel costs 1 + 506, so about 96 fit, more than a page of
        // 64. If a page outgrew the cache, the requested row could be evicted before the final
        // lookup.
        const int cost = 1 + int(made->thumbnail.sizeInBytes() / 1024);
        m_entries.insert(id, made, cost);
    }
    return m_entries.object(m_ids.at(row));
}

QVariant ZRHistoryListModel::data(const QModelIndex& index, int role) const
{
    const Entry* found = entry(index.row());
    if (!found)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return found->record.title;
    case DetailsRole:
        return found->details;
    case ThumbnailRole:
        return found->thumbnail;
    case HostRole:
        return ZRHistoryCollectionViewItem::host(found->record);
    default:
        return {};
    }
}

std::optional<ZRCompletedDownloadRecord> ZRHistoryListModel::record(int row) const
{
    const Entry* found = entry(row);
    // A copy, which stays valid after the cache drops the entry.
    return found ? std::optional(found->record) : std::nullopt;
}
