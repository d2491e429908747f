/*
 * Decodes an XML property list into a QVariant by recursive descent over one stream reader. read()
 * finds the <plist> root, has value() decode its single child, then reads on to the end of the
 * input. value() sends containers to dictionary() and array(), which call it again for their
 * items, and the rest to scalar(). Each of these starts on a start tag and, on success, leaves the
 * reader on the matching end tag; the loops depend on that. The reader is used up by this, so an
 * object serves for one read().
 */
#include "ZRCore/ZRXMLPropertyListReader.h"

#include <QDateTime>
#include <QRegularExpression>
#include <limits>

ZRXMLPropertyListReader::ZRXMLPropertyListReader(const QByteArray& data, const ZRPropertyList::Limits& limits)
    : m_reader(data)
    , m_limits(limits)
{
}

std::nullopt_t ZRXMLPropertyListReader::fail(const QString& reason)
{
    // The first failure is kept, as it is nearest to the cause. An error of the XML reader itself
    // takes precedence over the given reason, which is why callers that have just seen one pass an
    // empty text. The returned nullopt fits every optional result type here.
    if (m_error.isEmpty()) {
        const QString where = QStringLiteral(" (line %1)").arg(m_reader.lineNumber());
        m_error = QStringLiteral("Invalid XML property list: ") + (m_reader.hasError() ? m_reader.errorString() : reason) + where;
    }
    return std::nullopt;
}

bool ZRXMLPropertyListReader::readToRoot()
{
    while (!m_reader.atEnd()) {
        const QXmlStreamReader::TokenType token = m_reader.readNext();
        if (token == QXmlStreamReader::DTD && !m_reader.entityDeclarations().isEmpty()) {
            fail(QStringLiteral("entity declarations are not accepted"));
            return false;
        }
        if (token == QXmlStreamReader::StartElement) {
            if (m_reader.name() == u"plist")
                return true;
            fail(QStringLiteral("root element is <%1>, not <plist>").arg(m_reader.name()));
            return false;
        }
    }
    // Also reached when the XML is malformed before the root; the message is then the reader's
    // own.
    fail(QStringLiteral("no <plist> element"));
    return false;
}

ZRPropertyList::Result ZRXMLPropertyListReader::read()
{
    if (!readToRoot())
        return ZRPropertyList::Result::failure(m_error);
    if (!m_reader.readNextStartElement()) {
        fail(QStringLiteral("<plist> holds no value"));
        return ZRPropertyList::Result::failure(m_error);
    }
    std::optional<QVariant> root = value(0);
    // The reader stands on the end tag of the value, so another start tag here is a second value
    // beside it.
    if (root && m_reader.readNextStartElement())
        root = fail(QStringLiteral("<plist> holds more than one value"));
    // Read to the end so that anything malformed after the value is still noticed.
    while (root && !m_reader.atEnd())
        m_reader.readNext();
    if (root && m_reader.hasError())
        root = fail(QString());
    if (!root)
        return ZRPropertyList::Result::failure(m_error);
    return { *root, QString() };
}

std::optional<QString> ZRXMLPropertyListReader::text()
{
    // A child element inside the text raises a reader error, so <string>a<b/></string> is refused.
    const QString content = m_reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (m_reader.hasError())
        return fail(QString());
    return content;
}

std::optional<QVariant> ZRXMLPropertyListReader::value(int depth)
{
    // Containers count as well as scalars, and the count runs over the whole document; dictionary
    // keys are not counted.
    if (++m_valueCount > m_limits.maxObjects)
        return fail(QStringLiteral("more than %1 values").arg(m_limits.maxObjects));
    // This view into the reader holds only until the next read, so it is compared before any item
    // is decoded.
    const QStringView name = m_reader.name();
    if (name == u"dict" || name == u"array") {
        // A container at the root has depth 1. With a limit of 2, an array in an array passes and
        // a third one inside it fails.
        if (depth + 1 > m_limits.maxDepth)
            return fail(QStringLiteral("nested deeper than %1 levels").arg(m_limits.maxDepth));
        return name == u"dict" ? dictionary(depth + 1) : array(depth + 1);
    }
    return scalar();
}

std::optional<QVariant> ZRXMLPropertyListReader::dictionary(int depth)
{
    QVariantMap map;
    while (m_reader.readNextStartElement()) {
        if (m_reader.name() != u"key")
            return fail(QStringLiteral("<%1> where a <key> belongs").arg(m_reader.name()));
        const std::optional<QString> key = text();
        if (!key)
            return std::nullopt;
        // Moves from the end of the key to its value. A second <key> in that place goes to value()
        // and fails there as an unknown element.
        if (!m_reader.readNextStartElement())
            return fail(QStringLiteral("key \"%1\" has no value").arg(*key));
        const std::optional<QVariant> item = value(depth);
        if (!item)
            return std::nullopt;
        // A repeated key keeps its last value, and the map sorts by key, so the order of the file
        // is lost.
        map.insert(*key, *item);
    }
    // The loop ends both at the closing tag and on an XML error; only this test tells them apart.
    if (m_reader.hasError())
        return fail(QString());
    return QVariant(map);
}

std::optional<QVariant> ZRXMLPropertyListReader::array(int depth)
{
    QVariantList list;
    while (m_reader.readNextStartElement()) {
        const std::optional<QVariant> item = value(depth);
        if (!item)
            return std::nullopt;
        list.append(*item);
    }
    if (m_reader.hasError())
        return fail(QString());
    return QVariant(list);
}

namespace {
std::optional<QVariant> integerValue(const QString& text)
{
    bool ok = false;
    // Signed comes first, so just the numbers from 9223372036854775808 up to 18446744073709551615
    // become unsigned. Base 10 refuses "0x10".
    if (const qint64 value = text.toLongLong(&ok, 10); ok)
        return QVariant(value);
    if (const quint64 value = text.toULongLong(&ok, 10); ok)
        return QVariant(value);
    return std::nullopt;
}

std::optional<QVariant> realValue(const QString& text)
{
    const QString lower = text.toLower();
    if (lower == u"+infinity" || lower == u"infinity" || lower == u"inf")
        return QVariant(std::numeric_limits<double>::infinity());
    if (lower == u"-infinity" || lower == u"-inf")
        return QVariant(-std::numeric_limits<double>::infinity());
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<QVariant>(QVariant(value)) : std::nullopt;
}

std::optional<QVariant> dateValue(const QString& text)
{
    QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    // Offsets are folded in: 03:04:05+02:00 becomes 01:04:05 UTC.
    return QVariant(date.toUTC());
}

std::optional<QVariant> dataValue(QString text)
{
    // Base64 is often wrapped and indented, and the strict decoding below would abort at the first
    // blank.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? std::optional<QVariant>(QVariant(*decoded)) : std::nullopt;
}
} // namespace

std::optional<QVariant> ZRXMLPropertyListReader::scalar()
{
    const QString name = m_reader.name().toString();
    // Runs for <true/> and <false/> too, because it moves the reader to their end tag. The name is
    // copied beforehand, since the reader's view of it does not survive the read.
    const std::optional<QString> content = text();
    if (!content)
        return std::nullopt;
    std::optional<QVariant> result;
    // Returned untrimmed, as blanks belong to a string; the numbers and dates below are trimmed
    // first.
    if (name == u"string")
        return QVariant(*content);
    if (name == u"true" || name == u"false")
        return QVariant(name == u"true");
    if (name == u"integer")
        result = integerValue(content->trimmed());
    else if (name == u"real")
        result = realValue(content->trimmed());
    else if (name == u"date")
        result = dateValue(content->trimmed());
    else if (name == u"data")
        result = dataValue(*content);
    else
        return fail(QStringLiteral("unknown element <%1>").arg(name));
    if (!result)
        return fail(QStringLiteral("<%1> holds an invalid value").arg(name));
    return result;
}
