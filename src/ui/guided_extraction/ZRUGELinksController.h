#pragma once

#include "TrovikCore/guided/UGEResourceItems.h"

#include <QList>
#include <QObject>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>

// The results list both result views show: the content in the order found, and the arranged
// objects, the content filtered by the search text.
class ZRUGELinksController : public QObject {
    Q_OBJECT
public:
    using Item = std::shared_ptr<UGEDownloaderItem>;
    using QObject::QObject;

    QList<Item> content() const { return m_content; }
    QList<Item> arrangedObjects() const;
    void append(const QList<Item>& items);
    void remove(const Item& item);
    void setContent(const QList<Item>& items);
    // Listed results leave both views over a moment (their rows close up), then the content;
    // `completion` runs after.
    void removeAnimated(const QList<Item>& items, std::function<void()> completion);
    bool isLeaving(const Item& item) const { return m_leaving.contains(item.get()); }
    // How far a leaving result's row has closed, from 0 to 1.
    double leavingFraction(const Item& item) const { return m_leaving.value(item.get(), 0.0); }
    static constexpr int removalDuration = 200;

    // A listed result changed (renamed): both views show it again.
    void itemDidChange(const Item& item);

    // Case-insensitive, in the display name, the downloader's title, the kind of download and
    // the address; an empty query lists everything.
    void setFilterQuery(const QString& query);
    QString filterQuery() const { return m_query; }
    static bool matches(const UGEDownloaderItem& item, const QString& query);

Q_SIGNALS:
    void arrangedObjectsChanged();
    void leavingProgressed();

private:
    QList<Item> m_content;
    QString m_query;
    QHash<const UGEDownloaderItem*, double> m_leaving;
};
