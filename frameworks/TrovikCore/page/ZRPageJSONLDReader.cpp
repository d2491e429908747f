/*
 * Parses the text of a JSON-LD block and gathers the media objects in it. read() parses, then
 * collect() walks the tree and appends matches to one shared list as it meets them. The helpers
 * cope with the different shapes a property may take; an absent or odd value becomes empty text or
 * 0 and does not drop the object.
 */
#include "TrovikCore/page/ZRPageJSONLDReader.h"

#include "ZRCore/ZRTime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// Bounds the recursion in collect(), since the page decides the nesting. Arrays count as levels
// too: an object in the root's "@graph" list is at depth 2.
constexpr int maximumDepth = 16;

bool hasType(const QJsonObject& object, QLatin1String type)
{
    const QJsonValue value = object.value(QLatin1String("@type"));
    if (value.isString())
        return value.toString() == type;
    // The type may be a list. toArray() gives an empty array when the type is missing, so the
    // answer is then false.
    const QJsonArray types = value.toArray();
    return std::any_of(types.begin(), types.end(), [type](const QJsonValue& entry) { return entry.toString() == type; });
}

// Text, or the first text of an array, or the "url" of an object (ImageObject and the like).
QString firstText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString().trimmed();
    if (value.isArray()) {
        for (const QJsonValue& entry : value.toArray()) {
            if (const QString text = firstText(entry); !text.isEmpty())
                return text;
        }
    }
    if (value.isObject())
        return firstText(value.toObject().value(QLatin1String("url")));
    return {};
}

// 1280, "1280px" and an object whose "value" is 1280 all give 1280. A negative number or text
// without leading digits gives 0, meaning unknown.
int dimension(const QJsonValue& value)
{
    if (value.isDouble())
        return qMax(0, value.toInt());
    if (value.isObject())
        return dimension(value.toObject().value(QLatin1String("value")));
    static const QRegularExpression leadingNumber(QStringLiteral("^\\s*(\\d+)"));
    const QRegularExpressionMatch match = leadingNumber.match(value.toString());
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace

QList<ZRPageJSONLDReader::MediaObject> ZRPageJSONLDReader::read(const QString& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.trimmed().toUtf8(), &error);
    QList<MediaObject> objects;
    // A single syntax error discards the whole block.
    if (error.error != QJsonParseError::NoError)
        return objects;
    collect(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()), 0, objects);
    return objects;
}

void ZRPageJSONLDReader::collect(const QJsonValue& value, int depth, QList<MediaObject>& into)
{
    if (depth > maximumDepth)
        return;
    if (value.isArray()) {
        for (const QJsonValue& entry : value.toArray())
            collect(entry, depth + 1, into);
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    const bool isVideo = hasType(object, QLatin1String("VideoObject"));
    const bool isAudio = hasType(object, QLatin1String("AudioObject"));
    if (isVideo || isAudio) {
        MediaObject media;
        // An object typed as both counts as video.
        media.isAudio = isAudio && !isVideo;
        media.name = firstText(object.value(QLatin1String("name")));
        media.contentURL = firstText(object.value(QLatin1String("contentUrl")));
        media.embedURL = firstText(object.value(QLatin1String("embedUrl")));
        media.encodingFormat = firstText(object.value(QLatin1String("encodingFormat"))).toLower();
        media.thumbnailURL = firstText(object.value(QLatin1String("thumbnailUrl")));
        if (media.thumbnailURL.isEmpty())
            media.thumbnailURL = firstText(object.value(QLatin1String("thumbnail")));
        media.duration = ZRTime::parseISO8601Duration(firstText(object.value(QLatin1String("duration"))));
        media.width = dimension(object.value(QLatin1String("width")));
        media.height = dimension(object.value(QLatin1String("height")));
        into.append(media);
    }
    // Goes on into the members of a match as well, so media nested in a video object is found; the
    // outer object is listed first.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isObject() || it.value().isArray())
            collect(it.value(), depth + 1, into);
    }
}
