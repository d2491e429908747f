/*
 * Turns a JSON answer into search results, one for each titled entry, in the order of the answer.
 * Malformed JSON, or a missing "results" array, becomes an empty array through Qt's defaults, so
 * the result is an empty list and not an error.
 */
#include "TrovikCore/search/ZRJSONSearchEngine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

ZRSearchEngine::Results ZRJSONSearchEngine::parse(const QByteArray& answer, const QUrl& answerURL) const
{
    Results results;
    const QJsonArray entries = QJsonDocument::fromJson(answer).object().value(QStringLiteral("results")).toArray();
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QString title = entry.value(QStringLiteral("title")).toString().trimmed();
        // An entry that is not an object reads as an empty one and is dropped here too.
        if (title.isEmpty())
            continue;
        auto* result = new ZRSearchResult(title, webLink(entry.value(QStringLiteral("url")).toString(), answerURL), displayName());
        result->setPreviewImageURL(webLink(entry.value(QStringLiteral("thumbnail")).toString(), answerURL));
        const double duration = entry.value(QStringLiteral("duration")).toDouble();
        // A missing duration or one written as a string reads as 0; negative values also become 0.
        result->setDuration(std::isfinite(duration) && duration > 0 ? duration : 0);
        const QString detail = entry.value(QStringLiteral("detail")).toString().trimmed();
        if (!detail.isEmpty())
            result->setDetail(detail);
        results.append(result);
    }
    return results;
}
