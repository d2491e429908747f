/*
 * Wraps a pasted source so that the page extractor accepts it, runs the extractor with the given
 * URL and lists what came back, one fact per line. performTest() drives this: asPage() prepares
 * the bytes, and kindName() labels each source in the report. The returned text is also what goes
 * to the log, and nothing is kept between calls.
 */
#include "TrovikCore/page/ZRParsedSource.h"

#include "TrovikCore/page/ZRPageExtractor.h"
#include "ZRCore/ZRLog.h"

#include <QStringList>

namespace {
const char* kindName(ZRPageMedia::Kind kind)
{
    switch (kind) {
    case ZRPageMedia::Kind::Video: return "video";
    case ZRPageMedia::Kind::Audio: return "audio";
    case ZRPageMedia::Kind::HLS: return "HLS";
    case ZRPageMedia::Kind::DASH: return "DASH";
    }
    // Reached only by a value outside the enumerators; with no default case, a compiler can warn
    // when a kind is added.
    return "?";
}

// JSON is taken as a page's JSON-LD block; XML and text as markup the tag scanner reads.
QByteArray asPage(const QString& source, ZRParsedSource::Format format)
{
    if (format == ZRParsedSource::Format::JSON)
        return QByteArrayLiteral("<html><head><script type=\"application/ld+json\">") + source.toUtf8()
            + QByteArrayLiteral("</script></head><body></body></html>");
    return source.toUtf8();
}
} // namespace

namespace ZRParsedSource {

QString performTest(const QUrl& url, const QString& source, Format format)
{
    const ZRPageMedia media = ZRPageExtractor::extract(asPage(source, format), url);
    QStringList lines;
    lines.append(QStringLiteral("Page: %1").arg(url.toString()));
    if (!media.title.isEmpty())
        lines.append(QStringLiteral("Title: %1").arg(media.title));
    if (media.isProtected)
        lines.append(QStringLiteral("Protected: the media asks for a key system"));
    for (qsizetype i = 0; i < media.items.size(); ++i) {
        const ZRPageMedia::Item& item = media.items.at(i);
        lines.append(QStringLiteral("Item %1: %2").arg(i + 1).arg(item.title.isEmpty() ? QStringLiteral("(page title)") : item.title));
        // The strings go in through one arg() call, so a "%2F" in the URL is not taken for a
        // placeholder. A width of 1920 and height of 1080 add " (1920x1080)"; a width of 0 adds
        // nothing.
        for (const ZRPageMedia::Source& found : item.sources)
            lines.append(QStringLiteral("  %1 %2%3").arg(QString::fromLatin1(kindName(found.kind)), found.url.toString(),
                found.width > 0 ? QStringLiteral(" (%1x%2)").arg(found.width).arg(found.height) : QString()));
        for (const ZRPageMedia::SubtitleTrack& track : item.subtitles)
            lines.append(QStringLiteral("  subtitles %1 %2").arg(track.languageCode, track.url.toString()));
    }
    if (media.isEmpty())
        lines.append(QStringLiteral("No media found."));
    const QString report = lines.join(QLatin1Char('\n'));
    ZRLog(QStringLiteral("Extractor test of ") + url.toString() + QStringLiteral(":\n") + report);
    return report;
}

} // namespace ZRParsedSource
