/*
 * Translates between the names a subtitle format goes by: extension, MIME type, menu title and the
 * extension of a saved file. Two tables drive it: a MIME type is first turned into an extension,
 * and the extension then into a kind. What the tables do not name, WebVTT included, becomes
 * Kind::Other and is told apart by otherExtension alone. When the stated name is of no use,
 * detectSubtitlesFormat() judges by the content instead.
 */
#include "TrovikCore/media/ZRSubtitleFormat.h"

#include <QRegularExpression>

namespace {
struct Name {
    ZRSubtitleFormat::Kind kind;
    const char* extension;
    const char* title;
};

// Kind::Other has no row, so lookups by kind run past the table and end at otherExtension.
const Name names[] = {
    { ZRSubtitleFormat::Kind::DFXP, "dfxp", "DFXP" },
    { ZRSubtitleFormat::Kind::SRT, "srt", "SRT" },
    { ZRSubtitleFormat::Kind::TT, "tt", "TT" },
    { ZRSubtitleFormat::Kind::TTML, "ttml", "TTML" },
    { ZRSubtitleFormat::Kind::ASS, "ass", "ASS" },
    { ZRSubtitleFormat::Kind::XML, "xml", "XML" },
    { ZRSubtitleFormat::Kind::SUB, "sub", "SUB" },
};

const std::pair<const char*, const char*> mimeTypes[] = {
    { "text/vtt", "vtt" },
    { "application/x-subrip", "srt" },
    { "text/srt", "srt" },
    { "application/ttml+xml", "ttml" },
    { "text/x-ssa", "ass" },
};
} // namespace

// "text/x-ssa" becomes "ass" and then Kind::ASS; "text/vtt" becomes "vtt", which has no row, and
// ends as Other with "vtt". An unknown plain extension is kept as it is in Other, and hasParser()
// is then false.
ZRSubtitleFormat ZRSubtitleFormat::fromExtensionOrMimeType(const QString& text)
{
    QString extension = text.trimmed().toLower();
    for (const auto& [mimeType, mapped] : mimeTypes)
        if (extension == QLatin1String(mimeType))
            extension = QString::fromLatin1(mapped);
    if (extension == QLatin1String("ssa"))
        extension = QStringLiteral("ass");
    for (const Name& name : names)
        if (extension == QLatin1String(name.extension))
            return { name.kind, QString() };
    // A slash left at this point means a MIME type the table does not map.
    if (extension.isEmpty() || extension.contains(u'/'))
        extension = QStringLiteral("vtt");   // what <track> carries unless it says otherwise
    return { Kind::Other, extension };
}

QString ZRSubtitleFormat::stringValue() const
{
    for (const Name& name : names)
        if (name.kind == kind)
            return QString::fromLatin1(name.title);
    return otherExtension == QLatin1String("vtt") ? QStringLiteral("WebVTT") : otherExtension.toUpper();
}

QString ZRSubtitleFormat::fileExtension() const
{
    for (const Name& name : names)
        if (name.kind == kind)
            return QString::fromLatin1(name.extension);
    return otherExtension.isEmpty() ? QStringLiteral("vtt") : otherExtension;
}

// This extension also decides about conversion: ZRSubtitleSaver converts a track whose target ends
// in "srt" unless it is SRT already. WebVTT is Other, so it gets "srt" even when the original
// format is to be kept.
QString ZRSubtitleFormat::savedFileExtension(bool keepOriginalFormat) const
{
    if (!keepOriginalFormat)
        return QStringLiteral("srt");
    switch (kind) {
    case Kind::DFXP:
    case Kind::TTML: return QStringLiteral("ttml");
    case Kind::TT: return QStringLiteral("tt");
    case Kind::ASS: return QStringLiteral("ass");
    case Kind::XML: return QStringLiteral("xml");
    case Kind::SUB: return QStringLiteral("sub");
    case Kind::SRT:
    case Kind::Other: break;
    }
    return QStringLiteral("srt");
}

bool ZRSubtitleFormat::hasParser() const { return kind != Kind::Other || otherExtension == QLatin1String("vtt"); }

std::optional<ZRSubtitleFormat> ZRSubtitleFormat::detectSubtitlesFormat(const QByteArray& content)
{
    // The start is enough to tell; a byte-order mark and blank lines before it do not count.
    QString head = QString::fromUtf8(content.left(4096));
    // The mark is not white space, so trimmed() would stop at it; it has to go first.
    if (head.startsWith(QChar(0xFEFF)))
        head.remove(0, 1);
    head = head.trimmed();
    if (head.startsWith(QLatin1String("WEBVTT")))
        return ZRSubtitleFormat { Kind::Other, QStringLiteral("vtt") };
    if (head.startsWith(QLatin1String("[Script Info]"), Qt::CaseInsensitive))
        return ZRSubtitleFormat { Kind::ASS, QString() };
    // Matches a cue number, a line break and a start time, as in "1", then "00:00:01,000 -->".
    static const QRegularExpression srt(QStringLiteral("^\\d+[ \\t]*\\r?\\n\\d{1,2}:\\d{2}:\\d{2}[,.]\\d{1,3}[ \\t]*-->"));
    if (srt.match(head).hasMatch())
        return ZRSubtitleFormat { Kind::SRT, QString() };
    // An XML declaration and comments may come before the root, and the root may have a prefix, as
    // in "<tt:tt ". The class after "tt" keeps longer element names out, and the dot option lets a
    // comment span lines.
    static const QRegularExpression ttml(QStringLiteral("^(<\\?xml[^>]*>\\s*)?(<!--.*?-->\\s*)*<(\\w+:)?tt[\\s>]"),
        QRegularExpression::DotMatchesEverythingOption);
    if (ttml.match(head).hasMatch())
        return ZRSubtitleFormat { Kind::TTML, QString() };
    // Frame numbers in braces, as in "{0}{25}"; the second may be empty.
    static const QRegularExpression microDVD(QStringLiteral("^\\{\\d+\\}\\{\\d*\\}"));
    if (microDVD.match(head).hasMatch())
        return ZRSubtitleFormat { Kind::SUB, QString() };
    return std::nullopt;
}
