/*
 * Splits a URL's query into a sorted map of decoded keys and values.
 */
#include "ZRCore/ZRURLQuery.h"

#include <QUrlQuery>

QMap<QString, QString> urlQueryDictionary(const QString& query)
{
    QMap<QString, QString> dictionary;
    const QList<std::pair<QString, QString>> items = QUrlQuery(query).queryItems(QUrl::FullyDecoded);
    for (const auto& [key, value] : items)
        if (!key.isEmpty())
            dictionary.insert(key, value);
    return dictionary;
}

// Passed on still encoded, so that "%26" inside a value is not taken for a separator before the
// split.
QMap<QString, QString> urlQueryDictionary(const QUrl& url) { return urlQueryDictionary(url.query(QUrl::FullyEncoded)); }
