#include "ui/guided_extraction/ZRUGELinksController.h"

QList<ZRUGELinksController::Item> ZRUGELinksController::arrangedObjects() const
{
    if (m_query.isEmpty())
        return m_content;
    QList<Item> arranged;
    for (const Item& item : m_content)
        if (matches(*item, m_query))
            arranged.append(item);
    return arranged;
}

void ZRUGELinksController::append(const QList<Item>& items)
{
    m_content.append(items);
    Q_EMIT arrangedObjectsChanged();
}

void ZRUGELinksController::remove(const Item& item)
{
    if (m_content.removeIf([&](const Item& listed) { return listed == item; }) > 0)
        Q_EMIT arrangedObjectsChanged();
}

void ZRUGELinksController::setContent(const QList<Item>& items)
{
    m_content = items;
    Q_EMIT arrangedObjectsChanged();
}

void ZRUGELinksController::itemDidChange(const Item& item)
{
    if (m_content.contains(item))
        Q_EMIT arrangedObjectsChanged();
}

void ZRUGELinksController::setFilterQuery(const QString& query)
{
    m_query = query;
    Q_EMIT arrangedObjectsChanged();
}

bool ZRUGELinksController::matches(const UGEDownloaderItem& item, const QString& query)
{
    const ZRDownloader* downloader = item.downloader();
    const QString title = downloader ? downloader->metadata().title.value_or(QString()) : QString();
    const QString kind = downloader ? UGEDownloaderItem::displayNameOfDownloaderClass(downloader->downloaderClassName()) : QString();
    for (const QString& field : { item.displayName(), title, kind, item.url().toString() })
        if (field.contains(query, Qt::CaseInsensitive))
            return true;
    return false;
}
