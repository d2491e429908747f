/*
 * Builds file names from a format and the values of a download, and finds free paths for them.
 * `fileName` splits the format into pieces, cleans each token's value, drops separators left
 * beside empty values, then cleans and fits the joined text. `uniqueTargetPath` and
 * `reserveUniqueTargetPath` share one search that numbers the name until a candidate is accepted;
 * they differ in whether the file is made. Lengths are counted in UTF-8 bytes, and when a name is
 * fitted the stem gives way to number and extension.
 */
#include "TrovikCore/settings/ZRFileNameBuilder.h"

#include "TrovikCore/settings/FileNameTokenizer.h"
#include "ZRCore/ZRFilePath.h"
#include "ZRCore/ZRLocalization.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <cmath>
#include <functional>

namespace {
using Tokens = FileNameTokenizer::Tokens;

constexpr qsizetype maximumSegmentBytes = 255;
// Must stay above `maximumNameBytes`, which reads its size during initialisation. The suffix is
// ASCII, so its length is also its size in bytes: 255 - 5 leaves 250.
const QString partialSuffix = QStringLiteral(".part");
// A download is first written to "<name>.part", which must fit as well.
const qsizetype maximumNameBytes = maximumSegmentBytes - partialSuffix.size();

// `QString::size()` counts UTF-16 units, not bytes: "é" is 1 there and 2 here.
qsizetype utf8Size(QStringView text)
{
    return text.toUtf8().size();
}

// No "/" and no control characters; runs of white space become one space, none at the ends.
QString sanitized(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar character : text) {
        // Tested before the control characters, because tab and newline are both: they have to
        // separate words, not vanish. The space is written only when another character follows, so
        // none ends the text: " a/b \n c " gives "a-b c".
        if (character.isSpace()) {
            pendingSpace = true;
            continue;
        }
        if (character.category() == QChar::Other_Control)
            continue;
        if (pendingSpace && !result.isEmpty())
            result += u' ';
        pendingSpace = false;
        result += character == u'/' ? u'-' : character;
    }
    return result;
}

// A leading dot would hide the file, and "." and ".." name folders.
QString withoutLeadingDots(QString text)
{
    qsizetype start = 0;
    // White space goes along with the dots, so ". .name" cannot come out with a new leading dot.
    while (start < text.size() && (text.at(start) == u'.' || text.at(start).isSpace()))
        ++start;
    return text.mid(start);
}

// The longest prefix of whole characters (graphemes) within `maximumBytes`.
QString cutToBytes(const QString& text, qsizetype maximumBytes)
{
    if (utf8Size(text) <= maximumBytes)
        return text;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    qsizetype bytes = 0;
    for (qsizetype next = boundaries.toNextBoundary(); next > 0; next = boundaries.toNextBoundary()) {
        // Only the bytes of the new grapheme are added, and `kept` moves after the check: "aé" cut
        // to 2 bytes counts 1, then 3, and keeps "a".
        bytes += utf8Size(QStringView(text).mid(kept, next - kept));
        if (bytes > maximumBytes)
            break;
        kept = next;
    }
    // The cut may fall right behind a space, which is trimmed.
    return text.left(kept).trimmed();
}

QString untitled()
{
    return Localized("Untitled");
}

// Container extensions are short and plain; anything else is dropped rather than trusted.
QString cleanedExtension(const QString& extension)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    QString text = extension.trimmed();
    while (text.startsWith(u'.'))
        text.remove(0, 1);
    // A dot inside fails the pattern too: ".mp4" gives "mp4", "tar.gz" gives nothing.
    return plain.match(text).hasMatch() ? text : QString();
}

// `stem` + `suffix` + `extension` (with its dot), the stem shortened so the whole fits.
QString fittedName(const QString& stem, const QString& suffix, const QString& dottedExtension)
{
    // With " (2)" and ".mp4" the stem may take 250 - 4 - 4 = 242 bytes.
    QString fitted = cutToBytes(stem, maximumNameBytes - utf8Size(suffix) - utf8Size(dottedExtension));
    if (fitted.isEmpty())
        fitted = untitled();
    return fitted + suffix + dottedExtension;
}

QString durationText(double seconds)
{
    // Written this way round so that NaN counts as unknown too.
    if (!(seconds > 0))
        return {};
    // Rounded before it is split, so 59.6 gives "1m00s" and never "60s"; 3725 gives "1h02m05s".
    const qint64 total = std::llround(seconds);
    const qint64 hours = total / 3600, minutes = (total / 60) % 60, rest = total % 60;
    const auto twoDigits = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (hours > 0)
        return QStringLiteral("%1h%2m%3s").arg(hours).arg(twoDigits(minutes), twoDigits(rest));
    if (minutes > 0)
        return QStringLiteral("%1m%2s").arg(minutes).arg(twoDigits(rest));
    return QStringLiteral("%1s").arg(rest);
}

// Padded to the playlist's width so that the files sort in playlist order.
QString playlistIndexText(const ZRFileNameValues& values)
{
    if (values.playlistIndex <= 0)
        return {};
    // Index 7 of 120 gives "007"; with an unknown count it stays "7".
    const int width = values.playlistCount > 0 ? int(QString::number(values.playlistCount).size()) : 1;
    return QStringLiteral("%1").arg(values.playlistIndex, width, 10, QLatin1Char('0'));
}

QString originalNameText(const ZRFileNameValues& values)
{
    const QString dotted = u'.' + values.extension;
    // `fileName` appends the extension itself, so "clip.MP4" with "mp4" is reduced to "clip" here.
    if (!values.extension.isEmpty() && values.originalName.endsWith(dotted, Qt::CaseInsensitive))
        return values.originalName.chopped(dotted.size());
    return values.originalName;
}

QString tokenValue(Tokens token, const ZRFileNameValues& values)
{
    switch (token) {
    case Tokens::Authors: return values.authors;
    case Tokens::DownloadID: return values.downloadID;
    case Tokens::Duration: return durationText(values.duration);
    case Tokens::OriginalName: return originalNameText(values);
    case Tokens::PlaylistCount: return values.playlistCount > 0 ? QString::number(values.playlistCount) : QString();
    case Tokens::PlaylistInfoFull: {
        // The title is cleaned already here, so that one of white space alone is removed as empty
        // and leaves no " - " behind. "Mix" with index 7 of 120 gives "Mix - 007".
        QStringList parts { sanitized(values.playlistTitle), playlistIndexText(values) };
        parts.removeAll(QString());
        return parts.join(QStringLiteral(" - "));
    }
    case Tokens::PlaylistIndex: return playlistIndexText(values);
    case Tokens::PlaylistTitle: return values.playlistTitle;
    case Tokens::RenditionResolution: return values.qualityDescription;
    case Tokens::ShowName: return values.showName;
    case Tokens::Site: return ZRFileNameBuilder::siteName(values.url);
    case Tokens::Timestamp:
        return values.date.isValid() ? values.date.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")) : QString();
    case Tokens::Title: return values.title;
    case Tokens::UploadDate: return values.uploadDate.isValid() ? values.uploadDate.toString(Qt::ISODate) : QString();
    }
    return {};
}

bool isSeparator(const QString& text)
{
    // The whole text has to consist of separators: " - " may be dropped, " by " stays.
    static const QRegularExpression separator(QStringLiteral(R"(^[\s\-_.,;:|~·•–—+/]+$)"));
    return separator.match(text).hasMatch();
}

// One piece of the format with its text filled in. Dropped parts stay in the list, so the indexes
// hold during the pass.
struct Part {
    QString text;
    bool isToken = false;
    bool isDropped = false;
};

// An unknown value takes one separator with it: the one before it, or after it at the start.
void dropSeparatorsOfEmptyValues(QList<Part>& parts)
{
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!parts[i].isToken || !parts[i].text.isEmpty())
            continue;
        // A separator dropped already does not count again, so each empty value takes its own: in
        // "<empty> - <empty> - Title" the first value takes the first separator, the second takes
        // the other, and "Title" remains.
        const auto droppable = [&](qsizetype j) {
            return j >= 0 && j < parts.size() && !parts[j].isToken && !parts[j].isDropped && isSeparator(parts[j].text);
        };
        if (droppable(i - 1))
            parts[i - 1].isDropped = true;
        else if (droppable(i + 1))
            parts[i + 1].isDropped = true;
    }
}
} // namespace

namespace ZRFileNameBuilder {

QString defaultFormat()
{
    return FileNameTokenizer::rawValue(Tokens::PlaylistInfoFull) + QStringLiteral(" - ")
        + FileNameTokenizer::rawValue(Tokens::Title);
}

QString fileName(const QString& format, const ZRFileNameValues& values)
{
    QList<Part> parts;
    for (const FileNameTokenizer::Piece& piece :
         FileNameTokenizer::pieces(format.trimmed().isEmpty() ? defaultFormat() : format)) {
        // Cleaned before the separators are looked at: a value of only white space or control
        // characters is then empty and counts as unknown.
        if (piece.token)
            parts.append({ sanitized(tokenValue(*piece.token, values)), true });
        else
            parts.append({ piece.text, false });
    }
    dropSeparatorsOfEmptyValues(parts);
    QString joined;
    for (const Part& part : std::as_const(parts)) {
        if (!part.isDropped)
            joined += part.text;
    }
    const QString extension = cleanedExtension(values.extension);
    // The joined text is cleaned again: this turns a "/" from the format's own text into "-" and
    // merges spaces where parts meet. Dots are stripped only here, since which part comes first is
    // known only now.
    return fittedName(withoutLeadingDots(sanitized(joined)), QString(),
                      extension.isEmpty() ? QString() : u'.' + extension);
}

QString siteName(const QUrl& url)
{
    QString host = url.host();
    // Other subdomains stay. A URL without a host gives an empty text, which `fileName` treats as
    // an unknown value.
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}

QString cleanedSegment(const QString& text)
{
    const QString cleaned = cutToBytes(withoutLeadingDots(sanitized(text)), maximumSegmentBytes);
    return cleaned.isEmpty() ? untitled() : cleaned;
}

namespace {
// Answer for one candidate: `Taken` moves the search to the next number, the other two end it.
enum class Claim { Taken, Claimed, Failed };

// The first of "name.ext", "name (2).ext" … in `folder` that `claim` takes; empty when it fails.
QString firstFreePath(const QString& folder, const QString& fileName, const std::function<Claim(const QString&)>& claim)
{
    const QString name = cleanedSegment(fileName);
    const qsizetype dot = name.lastIndexOf(u'.');
    // What follows the last dot counts as an extension only if cleaning leaves it unchanged.
    // "clip.mp4" is numbered as "clip (2).mp4"; "Vol. 2" has a space behind its dot, so it becomes
    // "Vol. 2 (2)".
    const bool hasExtension = dot > 0 && cleanedExtension(name.mid(dot + 1)) == name.mid(dot + 1);
    const QString stem = hasExtension ? name.left(dot) : name;
    const QString dottedExtension = hasExtension ? name.mid(dot) : QString();
    for (int number = 1;; ++number) {
        const QString suffix = number == 1 ? QString() : QStringLiteral(" (%1)").arg(number);
        const QString candidate = ZRFilePath::inFolder(folder, fittedName(stem, suffix, dottedExtension));
        switch (claim(candidate)) {
        case Claim::Claimed:
            return candidate;
        case Claim::Failed:
            return {};
        case Claim::Taken:
            break;
        }
    }
}

// A dangling link counts as taken: writing through it would land elsewhere.
bool isTaken(const QString& path)
{
    const QFileInfo target(path), partial(path + partialSuffix);
    return target.exists() || target.isSymLink() || partial.exists() || partial.isSymLink();
}
} // namespace

QString uniqueTargetPath(const QString& folder, const QString& fileName)
{
    // Only looks: nothing is made, so the name is known to be free just at the moment of the
    // check.
    return firstFreePath(folder, fileName, [](const QString& path) { return isTaken(path) ? Claim::Taken : Claim::Claimed; });
}

QString reserveUniqueTargetPath(const QString& folder, const QString& fileName)
{
    return firstFreePath(folder, fileName, [](const QString& path) {
        if (isTaken(path))
            return Claim::Taken;
        // Made only if nothing is there, in one step: whoever loses the race goes on to the next name.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return Claim::Claimed;
        // The open failed. If the name is taken now, another saver was faster and the search goes
        // on; otherwise no file can be made there, and trying further numbers might never end.
        return isTaken(path) ? Claim::Taken : Claim::Failed;
    });
}

} // namespace ZRFileNameBuilder
