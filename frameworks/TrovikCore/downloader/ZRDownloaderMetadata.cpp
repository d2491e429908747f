/*
 * Turns a download's metadata into a JSON object and reads it back, using the same key names both
 * ways. Optional fields that are unset leave their key out, so after reading, "not known" stays
 * distinct from an empty or zero value. A new field needs a line in both functions, or it is lost
 * on the way through.
 */
#include "TrovikCore/downloader/ZRDownloaderMetadata.h"

namespace {
// A missing key, a null or a number gives nullopt; an empty string is still a value and comes back
// as one.
std::optional<QString> optionalText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}
} // namespace

QJsonObject ZRDownloaderMetadata::dictionaryRepresentation() const
{
    QJsonObject object;
    if (title)
        object.insert(QStringLiteral("title"), *title);
    // The two flags are written even when false, since they have no unset state.
    object.insert(QStringLiteral("hasCustomTitle"), hasCustomTitle);
    object.insert(QStringLiteral("isTitleLocked"), isTitleLocked);
    if (showName)
        object.insert(QStringLiteral("showName"), *showName);
    if (duration)
        object.insert(QStringLiteral("duration"), *duration);
    // Fully encoded text is what the strict parse in fromJson() expects back.
    if (previewImageURL)
        object.insert(QStringLiteral("previewImageURL"), previewImageURL->toString(QUrl::FullyEncoded));
    if (playlistInformation) {
        QJsonObject playlist { { QStringLiteral("index"), playlistInformation->index },
            { QStringLiteral("count"), playlistInformation->count },
            { QStringLiteral("isMultiPart"), playlistInformation->isMultiPart } };
        if (playlistInformation->title)
            playlist.insert(QStringLiteral("title"), *playlistInformation->title);
        object.insert(QStringLiteral("playlistInformation"), playlist);
    }
    return object;
}

ZRDownloaderMetadata ZRDownloaderMetadata::fromJson(const QJsonObject& object)
{
    ZRDownloaderMetadata metadata;
    metadata.title = optionalText(object, QStringLiteral("title"));
    metadata.hasCustomTitle = object.value(QStringLiteral("hasCustomTitle")).toBool();
    metadata.isTitleLocked = object.value(QStringLiteral("isTitleLocked")).toBool();
    metadata.showName = optionalText(object, QStringLiteral("showName"));
    if (object.value(QStringLiteral("duration")).isDouble())
        metadata.duration = object.value(QStringLiteral("duration")).toDouble();
    if (const std::optional<QString> preview = optionalText(object, QStringLiteral("previewImageURL")))
        metadata.previewImageURL = QUrl(*preview, QUrl::StrictMode);
    const QJsonValue playlist = object.value(QStringLiteral("playlistInformation"));
    // Without an object here the download counts as not belonging to a playlist. Inside one,
    // missing numbers read as 0 and a missing flag as false.
    if (playlist.isObject()) {
        const QJsonObject p = playlist.toObject();
        metadata.playlistInformation = PlaylistInformation { p.value(QStringLiteral("index")).toInt(),
            p.value(QStringLiteral("count")).toInt(), optionalText(p, QStringLiteral("title")),
            p.value(QStringLiteral("isMultiPart")).toBool() };
    }
    return metadata;
}
