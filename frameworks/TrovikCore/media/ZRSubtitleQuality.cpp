/*
 * Gives a subtitle track its menu title and carries it through JSON. Both directions use the same
 * keys, so a key changed in toJson() has to change in fromJson() too. isEnabled is not among them:
 * a track read back starts with it false.
 */
#include "TrovikCore/media/ZRSubtitleQuality.h"

QString ZRSubtitleQuality::displayTitle() const
{
    if (!name.isEmpty())
        return name;
    return languageCode.isEmpty() ? format.stringValue() : languageCode;
}

QJsonObject ZRSubtitleQuality::toJson() const
{
    // The format is stored as its extension, which fromExtensionOrMimeType() turns back into the
    // kind.
    return {
        { QStringLiteral("language"), languageCode },
        { QStringLiteral("name"), name },
        { QStringLiteral("url"), url.toString(QUrl::FullyEncoded) },
        { QStringLiteral("automatic"), isAutomatic },
        { QStringLiteral("format"), format.fileExtension() },
        { QStringLiteral("sortKey"), sortKey },
    };
}

std::optional<ZRSubtitleQuality> ZRSubtitleQuality::fromJson(const QJsonObject& object)
{
    const QUrl url(object.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    // The address is the one required value. Other missing keys read as empty, false or 0, and a
    // missing format as WebVTT.
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    ZRSubtitleQuality track;
    track.languageCode = object.value(QStringLiteral("language")).toString();
    track.name = object.value(QStringLiteral("name")).toString();
    track.url = url;
    track.isAutomatic = object.value(QStringLiteral("automatic")).toBool();
    track.format = ZRSubtitleFormat::fromExtensionOrMimeType(object.value(QStringLiteral("format")).toString());
    track.sortKey = object.value(QStringLiteral("sortKey")).toInt();
    return track;
}
