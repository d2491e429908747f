#pragma once

#include "TrovikCore/guided/UGEResourceItems.h"

#include <QList>
#include <QObject>
#include <QString>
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
    // A listed result changed (renamed): both views show it again.
    void itemDidChange(const Item& item);

    // Case-insensitive, in the display name, the downloader's title, the kind of download and
    // the address; an empty query lists everything.
    void setFilterQuery(const QString& query);
    QString filterQuery() const { return m_query; }
    static bool matches(const UGEDownloaderItem& item, const QString& query);

Q_SIGNALS:
    void arrangedObjectsChanged();

private:
    QList<Item> m_content;
    QString m_query;
};
