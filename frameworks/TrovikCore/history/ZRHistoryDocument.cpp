/*
 * Turns history records into XML elements and back. writeRecord leaves out most values that are
 * empty or unknown, and load fills the gaps with the same defaults, so a missing element and an
 * unknown value mean the same. A link and a completion date are the two things load insists on.
 * Reading goes in two steps: readRecordElements parses a whole file within limits and returns its
 * record elements, then load judges them one at a time, so one unusable record need not cost the
 * others. xmlText shows such an element as text.
 */
#include "TrovikCore/history/ZRHistoryDocument.h"

#include <QXmlStreamWriter>
#include <cmath>
#include <limits>

namespace {
// These names are used both for writing and for reading. After a change to one of them, values in
// history files already written would read as missing.
const QString nameKey = QStringLiteral("name");
const QString dateKey = QStringLiteral("date");
const QString fileKey = QStringLiteral("file");
const QString fileSizeKey = QStringLiteral("fileSize");
const QString durationKey = QStringLiteral("duration");
const QString formatKey = QStringLiteral("format");
const QString thumbnailKey = QStringLiteral("thumbnailURL");
const QString refererKey = QStringLiteral("refererURL");
const QString widthKey = QStringLiteral("width");
const QString heightKey = QStringLiteral("height");
const QString previewImageKey = QStringLiteral("previewImage");

// Preview images make a history file large; beyond this it is refused rather than read into memory.
constexpr qint64 maximumFileSize = qint64(512) * 1024 * 1024;

// Leaves the element out for empty text; load turns a missing element back into an empty string.
void writeText(QXmlStreamWriter& writer, const QString& name, const QString& text)
{
    if (!text.isEmpty())
        writer.writeTextElement(name, text);
}

QString urlText(const QUrl& url)
{
    return url.isEmpty() ? QString() : url.toString(QUrl::FullyEncoded);
}

// Strict parsing makes a malformed link an invalid QUrl instead of a corrected one. load refuses
// the record when this happens to its own link, but keeps it when the thumbnail or referer is
// affected.
QUrl urlFrom(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? QUrl(*text, QUrl::StrictMode) : QUrl();
}

// Reads through double for all field types, so "1e3" gives 1000 and a fraction is cut for
// integers: "12.7" becomes 12. For an int, "99999999999" is above 2147483647 and yields the
// fallback.
template <typename Number>
Number numberFrom(const ZRXMLNode& element, const QString& key, Number fallback)
{
    const std::optional<QString> text = element.stringValue(key);
    if (!text)
        return fallback;
    bool ok = false;
    const double value = text->toDouble(&ok);
    // Out of range for the field counts as unreadable.
    if (!ok || !std::isfinite(value) || value < double(std::numeric_limits<Number>::lowest())
        || value > double(std::numeric_limits<Number>::max()))
        return fallback;
    return Number(value);
}

// Writes a node's own text only when it has no children, escaped so that "<" or "&" in a title
// cannot look like markup.
void appendXML(const ZRXMLNode& node, QString& out)
{
    const QList<ZRXMLNode> children = node.children();
    out += QLatin1Char('<') + node.name() + QLatin1Char('>');
    if (children.isEmpty())
        out += node.stringValue().toHtmlEscaped();
    for (const ZRXMLNode& child : children)
        appendXML(child, out);
    out += QStringLiteral("</") + node.name() + QLatin1Char('>');
}
} // namespace

namespace ZRHistoryDocument {

// Writes one record element at the writer's current position; the caller has to open and close the
// root around it.
void writeRecord(QXmlStreamWriter& writer, const ZRCompletedDownloadRecord& record, bool includeImage)
{
    writer.writeStartElement(recordElementName);
    writer.writeTextElement(urlPath, urlText(record.url));
    writeText(writer, nameKey, record.title);
    // Stored in UTC, so the file means the same moment in another time zone: 14:30:00.250 at UTC+2
    // is written as 12:30:00.250Z.
    writer.writeTextElement(dateKey, record.dateCompleted.toUTC().toString(Qt::ISODateWithMs));
    writeText(writer, fileKey, record.filePath);
    // Zero is a known size and is written; a negative one is unknown and left out, which load
    // reads back as -1.
    if (record.fileSize >= 0)
        writer.writeTextElement(fileSizeKey, QString::number(record.fileSize));
    // Seventeen significant digits are enough to get the identical double back.
    if (record.duration > 0)
        writer.writeTextElement(durationKey, QString::number(record.duration, 'g', 17));
    writeText(writer, formatKey, record.format);
    writeText(writer, thumbnailKey, urlText(record.thumbnailURL));
    writeText(writer, refererKey, urlText(record.refererURL));
    // One known dimension is enough to write both, so an unknown one can appear as 0.
    if (record.width > 0 || record.height > 0) {
        writer.writeTextElement(widthKey, QString::number(record.width));
        writer.writeTextElement(heightKey, QString::number(record.height));
    }
    if (includeImage && !record.previewImage.isEmpty())
        writer.writeTextElement(previewImageKey, QString::fromLatin1(record.previewImage.toBase64()));
    writer.writeEndElement();
}

std::optional<QList<ZRXMLNode>> readRecordElements(const QString& path, QString* error)
{
    ZRXMLLimits limits;
    limits.maxInputSize = maximumFileSize;
    limits.maxDepth = 16;
    // 16777216 elements; a full record takes 13 (itself and 12 children), so about 1.29 million
    // such records fit.
    limits.maxElements = qint64(1) << 24;
    const std::optional<ZRXMLNode> document = ZRXMLNode::parseFile(path, error, limits);
    if (!document)
        return std::nullopt;
    return document->nodes(recordsPath);
}

std::optional<ZRCompletedDownloadRecord> load(const ZRXMLNode& element)
{
    ZRCompletedDownloadRecord record;
    record.url = urlFrom(element.stringValue(urlPath));
    record.dateCompleted = QDateTime::fromString(element.stringValue(dateKey).value_or(QString()), Qt::ISODateWithMs);
    // An empty link is invalid too, so this also covers a missing url element.
    if (!record.url.isValid() || record.url.isRelative() || !record.dateCompleted.isValid())
        return std::nullopt;
    record.title = element.stringValue(nameKey).value_or(QString());
    record.filePath = element.stringValue(fileKey).value_or(QString());
    record.fileSize = numberFrom<qint64>(element, fileSizeKey, -1);
    record.duration = numberFrom<double>(element, durationKey, 0);
    record.format = element.stringValue(formatKey).value_or(QString());
    record.thumbnailURL = urlFrom(element.stringValue(thumbnailKey));
    record.refererURL = urlFrom(element.stringValue(refererKey));
    // Negative sizes in the file become 0, the value for unknown.
    record.width = std::max(0, numberFrom<int>(element, widthKey, 0));
    record.height = std::max(0, numberFrom<int>(element, heightKey, 0));
    record.previewImage = QByteArray::fromBase64(element.stringValue(previewImageKey).value_or(QString()).toLatin1());
    return record;
}

QString xmlText(const ZRXMLNode& element)
{
    QString out;
    appendXML(element, out);
    return out;
}

} // namespace ZRHistoryDocument
