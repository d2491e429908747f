/*
 * Turns HLS playlist text into a ZRHLSPlaylist in one pass over the lines, followed by a second
 * pass over the byte ranges. Tags fill in state that a later link line consumes: the link
 * completes either the pending variant or the next segment, while the key and the initialisation
 * section stay in force for all following segments until replaced. The range and IV helpers return
 * no value for malformed text, which parse() records as a flag or an unusable key method, so only
 * a missing header makes it return nothing.
 */
#include "TrovikCore/hls/ZRHLSPlaylist.h"

#include <QHash>
#include <QtEndian>
#include <limits>

namespace {

// Parses `KEY=value,KEY="quoted, value"` attribute lists.
QHash<QString, QString> attributeList(QStringView text)
{
    // For `A=1,B="x,y"` the first round stores A as 1 and moves i to 4, just past the comma. The
    // second finds the quote and searches for its partner before looking for a comma, so B keeps
    // the whole of x,y. Names are upper-cased because callers look them up in capitals, and a
    // repeated name keeps its last value.
    QHash<QString, QString> attributes;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype equals = text.indexOf(u'=', i);
        if (equals < 0)
            break;
        const QString name = text.mid(i, equals - i).trimmed().toString().toUpper();
        qsizetype valueEnd;
        QString value;
        if (equals + 1 < text.size() && text.at(equals + 1) == u'"') {
            const qsizetype closing = text.indexOf(u'"', equals + 2);
            // An unclosed quote takes the rest of the text as its value, which also ends the loop.
            valueEnd = closing < 0 ? text.size() : closing + 1;
            value = text.mid(equals + 2, (closing < 0 ? text.size() : closing) - equals - 2).toString();
            // Anything between the closing quote and the next comma is dropped, so the next name
            // starts cleanly.
            const qsizetype comma = text.indexOf(u',', valueEnd);
            valueEnd = comma < 0 ? text.size() : comma;
        } else {
            const qsizetype comma = text.indexOf(u',', equals + 1);
            valueEnd = comma < 0 ? text.size() : comma;
            value = text.mid(equals + 1, valueEnd - equals - 1).trimmed().toString();
        }
        attributes.insert(name, value);
        i = valueEnd + 1;
    }
    return attributes;
}

// "<length>[@<offset>]"; without an offset, `followingOffset` stands in.
std::optional<ZRHLSPlaylist::ByteRange> byteRange(const QString& text, qint64 followingOffset)
{
    bool lengthOk = false;
    ZRHLSPlaylist::ByteRange range;
    range.length = text.section(u'@', 0, 0).trimmed().toLongLong(&lengthOk);
    // A negative followingOffset passes through untouched, since the sign is checked only for an
    // offset written in the text. parse() relies on this to mark ranges whose offset it must still
    // work out.
    range.offset = followingOffset;
    if (text.contains(u'@')) {
        bool offsetOk = false;
        // Takes everything after the first @, so "5@1@2" leaves "1@2", which is no number and is
        // rejected.
        range.offset = text.section(u'@', 1).trimmed().toLongLong(&offsetOk);
        if (!offsetOk || range.offset < 0)
            return std::nullopt;
    }
    if (!lengthOk || range.length <= 0)
        return std::nullopt;
    // The last byte, offset + length - 1, must be a number too.
    if (range.offset >= 0 && range.length > std::numeric_limits<qint64>::max() - range.offset)
        return std::nullopt;
    return range;
}

// Decodes an IV of up to 32 hex digits after 0x into exactly 16 bytes, padding short ones with
// zeros on the left: 0x1F becomes fifteen zero bytes and then 1F.
std::optional<QByteArray> hexIV(const QString& text)
{
    QString digits = text.trimmed();
    if (!digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return std::nullopt;
    digits = digits.mid(2);
    if (digits.isEmpty() || digits.size() > 32)
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(digits.rightJustified(32, u'0').toLatin1());
    // fromHex() skips characters that are not hex digits, so the size alone proves little: 0x1G
    // still yields 16 bytes. Converting back and comparing with the padded digits catches it.
    if (bytes.size() != 16 || QByteArray(bytes.toHex()) != digits.rightJustified(32, u'0').toLower().toLatin1())
        return std::nullopt;
    return bytes;
}

// True when the method starts with SAMPLE-AES, when KEYFORMAT is given and is not exactly
// "identity", or when an AES-128 key has an skd: link. A missing KEYFORMAT counts as identity.
bool namesKeySystem(const QHash<QString, QString>& key)
{
    const QString method = key.value(QStringLiteral("METHOD")).toUpper();
    const QString format = key.value(QStringLiteral("KEYFORMAT"));
    const QString scheme = QUrl(key.value(QStringLiteral("URI"))).scheme().toLower();
    return method.startsWith(QLatin1String("SAMPLE-AES"))
        || (!format.isEmpty() && format != QLatin1String("identity"))
        || (method == QLatin1String("AES-128") && scheme == QLatin1String("skd"));
}

} // namespace

double ZRHLSPlaylist::totalDuration() const
{
    double total = 0;
    for (const Segment& segment : segments)
        total += segment.duration;
    return total;
}

QByteArray ZRHLSPlaylist::sequenceIV(qint64 sequenceNumber)
{
    QByteArray iv(16, '\0');
    // Only the last 8 bytes are written and the first 8 stay zero; sequence number 258 ends in 01
    // 02.
    qToBigEndian<quint64>(quint64(sequenceNumber), iv.data() + 8);
    return iv;
}

std::optional<ZRHLSPlaylist> ZRHLSPlaylist::parse(const QByteArray& text, const QUrl& playlistURL)
{
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    const auto firstLine = std::find_if(lines.begin(), lines.end(), [](const QString& line) { return !line.trimmed().isEmpty(); });
    // Blank lines before the header are tolerated, and a byte order mark is removed because it
    // would hide the # from the comparison.
    if (firstLine == lines.end() || !firstLine->trimmed().remove(QChar(0xFEFF)).startsWith(QLatin1String("#EXTM3U")))
        return std::nullopt;

    ZRHLSPlaylist playlist;
    // Collects the tags that apply to one segment (duration, range, discontinuity) and is reset
    // after each segment link so they don't leak into the following one.
    Segment next;
    std::optional<Variant> pendingVariant;
    std::optional<Key> currentKey;
    std::optional<Map> currentMap;
    bool sawMediaSequence = false;
    qint64 sequence = 0;

    for (const QString& rawLine : lines) {
        // Trimming also removes the carriage return left by CRLF line ends.
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        if (!line.startsWith(u'#')) {
            const QUrl uri = playlistURL.resolved(QUrl(line));
            // A link after #EXT-X-STREAM-INF belongs to that variant, so it must neither become a
            // segment nor use up a sequence number.
            if (pendingVariant) {
                pendingVariant->uri = uri;
                playlist.variants.append(*pendingVariant);
                pendingVariant.reset();
                continue;
            }
            next.uri = uri;
            // With a media sequence of 7, the first two segments are numbered 7 and 8. These
            // numbers also feed sequenceIV() for keys without an IV, so a skipped or doubled count
            // would break decryption.
            next.sequenceNumber = sequence++;
            next.key = currentKey;
            next.map = currentMap;
            playlist.segments.append(next);
            next = Segment();
            continue;
        }
        const qsizetype colon = line.indexOf(u':');
        const QString tag = colon < 0 ? line : line.left(colon);
        const QString value = colon < 0 ? QString() : line.mid(colon + 1);

        if (tag == QLatin1String("#EXT-X-STREAM-INF")) {
            playlist.isMaster = true;
            const QHash<QString, QString> attributes = attributeList(value);
            Variant variant;
            variant.bandwidth = attributes.value(QStringLiteral("BANDWIDTH")).toLongLong();
            variant.averageBandwidth = attributes.value(QStringLiteral("AVERAGE-BANDWIDTH")).toLongLong();
            const QString resolution = attributes.value(QStringLiteral("RESOLUTION"));
            // "1920x1080" gives 1920 and 1080, and a capital X works too. A missing or unreadable
            // resolution leaves both at 0.
            variant.width = resolution.section(u'x', 0, 0, QString::SectionCaseInsensitiveSeps).toInt();
            variant.height = resolution.section(u'x', 1, 1, QString::SectionCaseInsensitiveSeps).toInt();
            variant.frameRate = attributes.value(QStringLiteral("FRAME-RATE")).toDouble();
            for (const QString& codec : attributes.value(QStringLiteral("CODECS")).split(u',', Qt::SkipEmptyParts))
                variant.codecs.append(codec.trimmed());
            variant.audioGroup = attributes.value(QStringLiteral("AUDIO"));
            variant.subtitlesGroup = attributes.value(QStringLiteral("SUBTITLES"));
            pendingVariant = variant;
        } else if (tag == QLatin1String("#EXT-X-I-FRAME-STREAM-INF")) {
            // Key frames only, for scrubbing: never a rendition to download.
            playlist.isMaster = true;
        } else if (tag == QLatin1String("#EXT-X-MEDIA")) {
            playlist.isMaster = true;
            const QHash<QString, QString> attributes = attributeList(value);
            Rendition rendition;
            rendition.type = attributes.value(QStringLiteral("TYPE")).toUpper();
            rendition.groupID = attributes.value(QStringLiteral("GROUP-ID"));
            rendition.name = attributes.value(QStringLiteral("NAME"));
            rendition.language = attributes.value(QStringLiteral("LANGUAGE"));
            // Resolving an empty link would give the playlist's own address, so the link stays
            // empty for a rendition carried inside the variants.
            if (const QString uri = attributes.value(QStringLiteral("URI")); !uri.isEmpty())
                rendition.uri = playlistURL.resolved(QUrl(uri));
            rendition.isDefault = attributes.value(QStringLiteral("DEFAULT")).toUpper() == QLatin1String("YES");
            playlist.renditions.append(rendition);
        } else if (tag == QLatin1String("#EXT-X-SESSION-KEY")) {
            playlist.isProtected = playlist.isProtected || namesKeySystem(attributeList(value));
        } else if (tag == QLatin1String("#EXT-X-TARGETDURATION")) {
            playlist.targetDuration = value.toDouble();
        } else if (tag == QLatin1String("#EXT-X-MEDIA-SEQUENCE")) {
            // Only the first such tag counts, and only ahead of all segments; a later one would
            // make the numbers jump away from those already given out.
            if (!sawMediaSequence && playlist.segments.isEmpty()) {
                playlist.mediaSequence = value.toLongLong();
                sequence = playlist.mediaSequence;
            }
            sawMediaSequence = true;
        } else if (tag == QLatin1String("#EXT-X-PLAYLIST-TYPE")) {
            playlist.playlistType = value.trimmed().toUpper();
        } else if (tag == QLatin1String("#EXT-X-ENDLIST")) {
            playlist.hasEndList = true;
        } else if (tag == QLatin1String("#EXTINF")) {
            // "9.009,Title" gives 9.009. Negative or unreadable durations become 0, so
            // totalDuration() never shrinks.
            next.duration = qMax(0.0, value.section(u',', 0, 0).toDouble());
        } else if (tag == QLatin1String("#EXT-X-BYTERANGE")) {
            // The offset of a range without one depends on the file, known only on the next line.
            next.byteRange = byteRange(value, -1);
            playlist.hasBadByteRange = playlist.hasBadByteRange || !next.byteRange;
        } else if (tag == QLatin1String("#EXT-X-DISCONTINUITY")) {
            next.discontinuity = true;
        } else if (tag == QLatin1String("#EXT-X-KEY")) {
            const QHash<QString, QString> attributes = attributeList(value);
            const QString method = attributes.value(QStringLiteral("METHOD")).toUpper();
            if (namesKeySystem(attributes))
                playlist.isProtected = true;
            // Ends encryption for the segments that follow; those already appended keep their own
            // copy of the key.
            if (method == QLatin1String("NONE") || method.isEmpty()) {
                currentKey.reset();
                continue;
            }
            Key key;
            key.method = method == QLatin1String("AES-128") ? Key::Method::AES128
                : method.startsWith(QLatin1String("SAMPLE-AES")) ? Key::Method::SampleAES : Key::Method::Other;
            key.uri = playlistURL.resolved(QUrl(attributes.value(QStringLiteral("URI"))));
            key.keyFormat = attributes.value(QStringLiteral("KEYFORMAT"));
            // An absent IV leaves key.iv without a value, meaning the sequence number is used. One
            // that is present but malformed must not fall back to that, hence the separate test.
            if (attributes.contains(QStringLiteral("IV"))) {
                key.iv = hexIV(attributes.value(QStringLiteral("IV")));
                if (!key.iv)
                    key.method = Key::Method::Other; // a damaged IV cannot decrypt anything
            }
            currentKey = key;
        } else if (tag == QLatin1String("#EXT-X-MAP")) {
            const QHash<QString, QString> attributes = attributeList(value);
            Map map;
            map.uri = playlistURL.resolved(QUrl(attributes.value(QStringLiteral("URI"))));
            if (attributes.contains(QStringLiteral("BYTERANGE"))) {
                // Here a missing offset means the start of the file, so the range is final and
                // takes no part in the second pass below.
                map.byteRange = byteRange(attributes.value(QStringLiteral("BYTERANGE")), 0);
                playlist.hasBadByteRange = playlist.hasBadByteRange || !map.byteRange;
            }
            currentMap = map;
        }
    }

    // Give ranges without an offset the end of the previous range of the same file.
    QHash<QUrl, qint64> ends;
    // For "1000@0" followed by "500" on the same link, the first range ends at 1000 and the second
    // becomes 500 bytes from offset 1000, ending at 1500. Ends are kept per link, so segments of
    // other files in between don't disturb the count, and a file's first range starts at 0.
    for (Segment& segment : playlist.segments) {
        if (!segment.byteRange)
            continue;
        if (segment.byteRange->offset < 0)
            segment.byteRange->offset = ends.value(segment.uri, 0);
        // byteRange() could not test this sum while the offset was still -1, so it is tested again
        // before the addition below can overflow. The segment loses its range, and the flag tells
        // callers that this does not mean the whole file.
        if (segment.byteRange->length > std::numeric_limits<qint64>::max() - segment.byteRange->offset) {
            playlist.hasBadByteRange = true;
            segment.byteRange.reset();
            continue;
        }
        ends.insert(segment.uri, segment.byteRange->offset + segment.byteRange->length);
    }
    return playlist;
}
