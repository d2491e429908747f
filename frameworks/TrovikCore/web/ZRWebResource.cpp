/*
 * Sorts what a page loads into a Kind and reduces addresses to a form in which repeated requests
 * compare equal. The path's suffix is looked up in a local list of stream pieces first, then in
 * ZRVideoQuality's format table; the content type is matched against MIME names on its own.
 * classify() asks both and settles which answer wins.
 */
#include "TrovikCore/web/ZRWebResource.h"

#include "TrovikCore/media/ZRVideoQuality.h"

#include <QFileInfo>
#include <QUrlQuery>

namespace ZRWebResource {

namespace {
using Format = ZRVideoQuality::Format;

// Extensions of stream pieces that the format table does not name.
const QStringList segmentExtensions { QStringLiteral("m4s"), QStringLiteral("m4f"), QStringLiteral("cmfv"),
    QStringLiteral("cmfa"), QStringLiteral("cmft"), QStringLiteral("ts") };
// Query items players add to fetch a file piece by piece.
const QStringList rangeQueryItems { QStringLiteral("range"), QStringLiteral("bytes"), QStringLiteral("rn"), QStringLiteral("rbuf") };

// The default counts each format not named here as a media file, so a new picture, subtitle or
// playlist format needs its own case or it is taken for DirectMedia.
Kind kindOfFormat(Format format)
{
    switch (format) {
    case Format::Unknown:
    case Format::Other:
        return Kind::None;
    case Format::TS:
        return Kind::Segment;
    case Format::HLS:
        return Kind::HLS;
    case Format::DASH:
        return Kind::DASH;
    case Format::JPEG:
    case Format::PNG:
    case Format::GIF:
    case Format::SVG:
    case Format::TIFF:
        return Kind::Image;
    case Format::SRT:
    case Format::WebVTT:
        return Kind::Subtitle;
    default:
        return Kind::DirectMedia;
    }
}

// The separator is part of the match: "init-0" and "video_init" pass, "initial" does not.
bool isInitSegmentName(const QString& baseName)
{
    const QString name = baseName.toLower();
    return name == QLatin1String("init") || name.startsWith(QLatin1String("init-")) || name.startsWith(QLatin1String("init_"))
        || name.endsWith(QLatin1String("_init")) || name.endsWith(QLatin1String("-init")) || name.endsWith(QLatin1String(".init"));
}

QString mimeOnly(const QString& contentType) { return contentType.section(u';', 0, 0).trimmed().toLower(); }
} // namespace

bool isWebLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

Kind kindOfURL(const QUrl& url)
{
    if (!isWebLink(url))
        return Kind::None;
    // path() leaves out the query, so "/clip.mp4?id=7" still gives the suffix "mp4".
    const QFileInfo file(url.path());
    const QString extension = file.suffix().toLower();
    if (segmentExtensions.contains(extension))
        return Kind::Segment;
    const Kind kind = kindOfFormat(ZRVideoQuality::formatFromString(extension));
    // Only the last suffix is cut off, so "video.init.mp4" is tested as "video.init" and counts as
    // a segment. A playlist or picture with such a name keeps its own kind.
    if (kind == Kind::DirectMedia && isInitSegmentName(file.completeBaseName()))
        return Kind::Segment;
    return kind;
}

Kind kindOfContentType(const QString& contentType)
{
    const QString mime = mimeOnly(contentType);
    // This and the segment test must come before the "audio/" and "video/" prefixes below, which
    // would otherwise turn "audio/mpegurl" and "video/mp2t" into DirectMedia.
    if (mime.contains(QLatin1String("mpegurl")))
        return Kind::HLS;
    if (mime == QLatin1String("application/dash+xml"))
        return Kind::DASH;
    if (mime == QLatin1String("video/mp2t") || mime == QLatin1String("video/iso.segment"))
        return Kind::Segment;
    if (mime == QLatin1String("text/vtt") || mime == QLatin1String("application/x-subrip") || mime == QLatin1String("text/srt"))
        return Kind::Subtitle;
    if (mime.startsWith(QLatin1String("video/")) || mime.startsWith(QLatin1String("audio/")))
        return Kind::DirectMedia;
    if (mime.startsWith(QLatin1String("image/")))
        return Kind::Image;
    return Kind::None;
}

Kind classify(const QUrl& url, const QString& contentType)
{
    // kindOfContentType() never sees the address, so without this check a "blob:" address served
    // as "video/mp4" would be offered.
    if (!isWebLink(url))
        return Kind::None;
    const Kind byName = kindOfURL(url);
    const Kind byType = kindOfContentType(contentType);
    // A segment stays a segment whatever media type the server gives it.
    if (byName == Kind::Segment || byType == Kind::None)
        return byName;
    return byType;
}

// The query "id=7&range=0-99" comes out as "id=7"; one holding just "rn=3" disappears together
// with its question mark.
QString normalizedAddress(const QUrl& url)
{
    QUrl normalized = url.adjusted(QUrl::RemoveFragment | QUrl::RemoveUserInfo | QUrl::NormalizePathSegments);
    normalized.setScheme(url.scheme().toLower());
    normalized.setHost(url.host().toLower());
    // Only the port that matches the scheme is dropped: 443 under http stays, since it names a
    // different server address.
    if ((normalized.scheme() == QLatin1String("http") && normalized.port() == 80)
        || (normalized.scheme() == QLatin1String("https") && normalized.port() == 443))
        normalized.setPort(-1);
    QUrlQuery query(normalized);
    for (const QString& item : rangeQueryItems)
        query.removeAllQueryItems(item);
    normalized.setQuery(query.isEmpty() ? QString() : query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    if (query.isEmpty())
        normalized.setQuery(QString());
    return normalized.toString(QUrl::FullyEncoded);
}

} // namespace ZRWebResource
