/*
 * Describes a rendition by mapping its format to names and extensions, ranking it against others
 * and storing it as JSON. A single table drives the lookups in both directions, with a short alias
 * list consulted only when reading an extension. The audio test feeds the ranking, so moving a
 * format in or out of it also changes which rendition counts as best. The JSON form stores the
 * format as its raw number, which ties saved data to the enum's values.
 */
#include "TrovikCore/media/ZRVideoQuality.h"

#include <QJsonArray>
#include <tuple>

namespace {
// One table row; `extension` must be lower case, because formatFromString lowers its input before
// comparing.
struct FormatName {
    ZRVideoQuality::Format format;
    const char* name;
    const char* extension;
};

// Unknown and Other have no row on purpose of lookup: both then get the name "Unknown" and an
// empty extension.
const FormatName formatNames[] = {
    { ZRVideoQuality::Format::MP4, "MP4", "mp4" },
    { ZRVideoQuality::Format::M4A, "M4A", "m4a" },
    { ZRVideoQuality::Format::MP3, "MP3", "mp3" },
    { ZRVideoQuality::Format::AAC, "AAC", "aac" },
    { ZRVideoQuality::Format::WebM, "WebM", "webm" },
    { ZRVideoQuality::Format::Opus, "Opus", "opus" },
    { ZRVideoQuality::Format::Ogg, "Ogg", "ogg" },
    { ZRVideoQuality::Format::FLV, "FLV", "flv" },
    { ZRVideoQuality::Format::FLAC, "FLAC", "flac" },
    { ZRVideoQuality::Format::MOV, "MOV", "mov" },
    { ZRVideoQuality::Format::MKV, "MKV", "mkv" },
    { ZRVideoQuality::Format::AVI, "AVI", "avi" },
    { ZRVideoQuality::Format::TS, "TS", "ts" },
    { ZRVideoQuality::Format::ThreeGP, "3GP", "3gp" },
    { ZRVideoQuality::Format::WAV, "WAV", "wav" },
    { ZRVideoQuality::Format::WebMAudio, "WebM Audio", "weba" },
    { ZRVideoQuality::Format::M4V, "M4V", "m4v" },
    { ZRVideoQuality::Format::WMV, "WMV", "wmv" },
    { ZRVideoQuality::Format::MPEG, "MPEG", "mpg" },
    { ZRVideoQuality::Format::OGV, "OGV", "ogv" },
    { ZRVideoQuality::Format::HLS, "HLS", "m3u8" },
    { ZRVideoQuality::Format::DASH, "DASH", "mpd" },
    { ZRVideoQuality::Format::JPEG, "JPEG", "jpg" },
    { ZRVideoQuality::Format::PNG, "PNG", "png" },
    { ZRVideoQuality::Format::GIF, "GIF", "gif" },
    { ZRVideoQuality::Format::SVG, "SVG", "svg" },
    { ZRVideoQuality::Format::TIFF, "TIFF", "tiff" },
    { ZRVideoQuality::Format::SRT, "SRT", "srt" },
    { ZRVideoQuality::Format::WebVTT, "WebVTT", "vtt" },
};

// Extra spellings of formats the table names by another extension.
const std::pair<const char*, ZRVideoQuality::Format> aliases[] = {
    { "jpeg", ZRVideoQuality::Format::JPEG },
    { "tif", ZRVideoQuality::Format::TIFF },
    { "mpeg", ZRVideoQuality::Format::MPEG },
    { "oga", ZRVideoQuality::Format::Ogg },
    { "m3u", ZRVideoQuality::Format::HLS },
};

// Returns null for a format without a row; callers must supply their own fallback.
const FormatName* entry(ZRVideoQuality::Format format)
{
    for (const FormatName& name : formatNames)
        if (name.format == format)
            return &name;
    return nullptr;
}

// Pixels first; an audio rendition has none, so any video one ranks above it.
auto rank(const ZRVideoQuality& q)
{
    // Tuples compare from left to right, so a field matters only when those before it tie. The
    // product is taken in 64 bits to keep large dimensions from overflowing int. With the width
    // unknown (0) the area is 0 and the height decides, so 720 still beats 480. An unknown size of
    // -1 ranks below any known one.
    return std::make_tuple(!q.isAudioOnly(), qint64(q.width) * q.height, q.height, q.bitrate, q.size);
}

QString text(const QJsonObject& object, const char* key) { return object.value(QLatin1String(key)).toString(); }
} // namespace

ZRVideoQuality::Format ZRVideoQuality::formatFromString(const QString& formatString)
{
    const QString lower = formatString.trimmed().toLower();
    if (lower.isEmpty())
        return Format::Unknown;
    // The main table goes first: "JPEG" is lowered to "jpeg", misses the "jpg" row and is then
    // found among the aliases. A leading dot is not stripped, so ".mp4" is Unknown.
    for (const FormatName& name : formatNames)
        if (lower == QLatin1String(name.extension))
            return name.format;
    for (const auto& [alias, format] : aliases)
        if (lower == QLatin1String(alias))
            return format;
    return Format::Unknown;
}

QString ZRVideoQuality::stringValue(Format format)
{
    const FormatName* name = entry(format);
    return name ? QString::fromLatin1(name->name) : QStringLiteral("Unknown");
}

QString ZRVideoQuality::fileExtension(Format format)
{
    const FormatName* name = entry(format);
    return name ? QString::fromLatin1(name->extension) : QString();
}

bool ZRVideoQuality::isAudioFormat(Format format)
{
    // The format alone decides, not the streams inside: WebM, HLS and DASH count as video here
    // even if they carry only sound.
    switch (format) {
    case Format::M4A:
    case Format::MP3:
    case Format::AAC:
    case Format::Opus:
    case Format::Ogg:
    case Format::FLAC:
    case Format::WAV:
    case Format::WebMAudio:
        return true;
    default:
        return false;
    }
}

QString ZRVideoQuality::qualityDescription() const
{
    // Height comes first, so a rendition with height 1080 and bitrate 128 reads "1080p"; the
    // bitrate shows only where no height is known.
    if (height > 0)
        return QStringLiteral("%1p").arg(height);
    if (bitrate > 0)
        return QStringLiteral("%1 kbit/s").arg(bitrate);
    return format == Format::Unknown ? QString() : stringValue(format);
}

QJsonObject ZRVideoQuality::toJson() const
{
    QJsonArray parts;
    for (const TitlePart& part : titleParts)
        parts.append(QJsonObject { { QStringLiteral("text"), part.text }, { QStringLiteral("badge"), part.isFormatBadge } });
    // The URL is written fully encoded because fromJson parses it strictly.
    return {
        { QStringLiteral("format"), int(format) },
        { QStringLiteral("width"), width },
        { QStringLiteral("height"), height },
        { QStringLiteral("bitrate"), bitrate },
        { QStringLiteral("size"), size },
        { QStringLiteral("live"), isLive },
        { QStringLiteral("url"), url.toString(QUrl::FullyEncoded) },
        { QStringLiteral("titleParts"), parts },
    };
}

std::optional<ZRVideoQuality> ZRVideoQuality::fromJson(const QJsonObject& object)
{
    // A missing or non-numeric format becomes -1 and is rejected, as is 31, which lies past Other.
    // A format added after Other would need this bound moved, or saved entries using it would not
    // load.
    const int format = object.value(QStringLiteral("format")).toInt(-1);
    if (format < 0 || format > int(Format::Other))
        return std::nullopt;
    ZRVideoQuality quality;
    quality.format = static_cast<Format>(format);
    quality.width = object.value(QStringLiteral("width")).toInt();
    quality.height = object.value(QStringLiteral("height")).toInt();
    quality.bitrate = object.value(QStringLiteral("bitrate")).toInt();
    // An absent size reads as -1, the same "unknown" as the default, rather than as an empty file
    // of 0 bytes.
    quality.size = object.value(QStringLiteral("size")).toInteger(-1);
    quality.isLive = object.value(QStringLiteral("live")).toBool();
    // A malformed URL gives an invalid QUrl but does not reject the entry, so users of `url` must
    // check it.
    quality.url = QUrl(text(object, "url"), QUrl::StrictMode);
    for (const QJsonValue& part : object.value(QStringLiteral("titleParts")).toArray())
        quality.titleParts.append({ part[QStringLiteral("text")].toString(), part[QStringLiteral("badge")].toBool() });
    return quality;
}

// Ordering and equality differ: two renditions that differ only in URL are unequal, yet neither is
// less than the other.
bool operator<(const ZRVideoQuality& a, const ZRVideoQuality& b) { return rank(a) < rank(b); }
