/*
 * Keeps the full result list and computes the filtered one anew on each request, so there is no
 * second list to keep in step. Changes are announced through arrangedObjectsChanged, upon which
 * views are expected to read arrangedObjects() again. An animated removal leaves the results in
 * the content while their closing fraction grows, and takes them out when the animation finishes.
 */
#include "ui/guided_extraction/ZRUGELinksController.h"

#include <QVariantAnimation>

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
    // Results are compared by object, and every entry for that object goes, as append() does not
    // check for duplicates.
    if (m_content.removeIf([&](const Item& listed) { return listed == item; }) > 0)
        Q_EMIT arrangedObjectsChanged();
}

void ZRUGELinksController::setContent(const QList<Item>& items)
{
    m_content = items;
    m_leaving.clear();
    Q_EMIT arrangedObjectsChanged();
}

void ZRUGELinksController::removeAnimated(const QList<Item>& items, std::function<void()> completion)
{
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(removalDuration);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // The fraction eases at both ends: 50 ms into the 200 it is 0.125, at 100 ms it is 0.5.
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, items](const QVariant& value) {
        for (const Item& item : items)
            m_leaving.insert(item.get(), value.toDouble());
        Q_EMIT leavingProgressed();
    });
    // Both the fraction and the entry are gone before the signal, so a view that reads the list
    // then sees neither; `completion` comes last and finds the list settled.
    connect(animation, &QVariantAnimation::finished, this, [this, items, completion = std::move(completion)] {
        for (const Item& item : items) {
            m_leaving.remove(item.get());
            m_content.removeIf([&](const Item& listed) { return listed == item; });
        }
        Q_EMIT arrangedObjectsChanged();
        if (completion)
            completion();
    });
    // Marked at 0 before the start, so isLeaving() is true as soon as this method returns.
    for (const Item& item : items)
        m_leaving.insert(item.get(), 0.0);
    Q_EMIT leavingProgressed();
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ZRUGELinksController::itemDidChange(const Item& item)
{
    // A new name can also change whether the result matches the filter, so the whole arrangement
    // is announced.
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
    // The query is one substring tested against each field alone: "clip" finds "Clip.mp4", but
    // "mp4 clip" does not. Without a downloader, title and kind are empty and only the name and
    // address can match.
    for (const QString& field : { item.displayName(), title, kind, item.url().toString() })
        if (field.contains(query, Qt::CaseInsensitive))
            return true;
    return false;
}
