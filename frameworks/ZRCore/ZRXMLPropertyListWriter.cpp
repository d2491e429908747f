/*
 * Serializes a QVariant tree to XML bytes through one QXmlStreamWriter aimed at an in-memory
 * buffer. write() emits the prologue, then value() recurses through maps and lists and hands
 * leaves, as well as dictionary keys, to textElement(); booleans become empty elements instead. A
 * false from value() unwinds the whole recursion, and write() then returns nothing rather than
 * partial output. m_error carries the reason back to write().
 */
#include "ZRCore/ZRXMLPropertyListWriter.h"

#include <QBuffer>
#include <QDateTime>
#include <QLocale>
#include <cmath>

std::optional<QByteArray> ZRXMLPropertyListWriter::write(const QVariant& root, QString* error)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    m_writer.setDevice(&buffer);
    m_writer.setAutoFormatting(true);
    // A negative indent counts tabs instead of spaces, so -1 means one tab per level.
    m_writer.setAutoFormattingIndent(-1);
    m_writer.writeStartDocument();
    m_writer.writeDTD(QStringLiteral(
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    m_writer.writeStartElement(QStringLiteral("plist"));
    m_writer.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    const bool written = value(root);
    // Also closes the plist element, which has no end call of its own.
    m_writer.writeEndDocument();
    // value() has set m_error itself when it returns false, so this text is only for a tree that
    // was accepted but that the stream writer failed on, such as a string holding U+0001.
    if (written && m_writer.hasError())
        m_error = QStringLiteral("Text that XML cannot hold");
    if (!written || m_writer.hasError()) {
        if (error)
            *error = m_error;
        return std::nullopt;
    }
    data.append('\n');
    return data;
}

namespace {
QString realText(double number)
{
    if (std::isnan(number))
        return QStringLiteral("nan");
    // QString::number would spell infinity as "inf", so both signs are written out here.
    if (std::isinf(number))
        return number > 0 ? QStringLiteral("+infinity") : QStringLiteral("-infinity");
    // Uses the fewest digits that still read back as the same double: 0.1 gives "0.1", not a
    // 17-digit expansion.
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}
} // namespace

// A reader turns a raw carriage return into a line feed, so it is written as a reference.
void ZRXMLPropertyListWriter::textElement(const QString& name, const QString& text)
{
    m_writer.writeStartElement(name);
    // "a\r\nb" splits into "a" and "\nb" and comes out as a, &#13;, line feed, b. Empty text gives
    // one empty piece, so only the element's tags are written.
    const QStringList pieces = text.split(u'\r');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            m_writer.writeEntityReference(QStringLiteral("#13"));
        if (!pieces.at(i).isEmpty())
            m_writer.writeCharacters(pieces.at(i));
    }
    m_writer.writeEndElement();
}

bool ZRXMLPropertyListWriter::value(const QVariant& item)
{
    switch (item.typeId()) {
    case QMetaType::QVariantMap: {
        m_writer.writeStartElement(QStringLiteral("dict"));
        const QVariantMap map = item.toMap();
        for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
            textElement(QStringLiteral("key"), entry.key());
            if (!value(entry.value()))
                return false;
        }
        m_writer.writeEndElement();
        return true;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        m_writer.writeStartElement(QStringLiteral("array"));
        for (const QVariant& element : item.toList())
            if (!value(element))
                return false;
        m_writer.writeEndElement();
        return true;
    }
    case QMetaType::QString:
        textElement(QStringLiteral("string"), item.toString());
        return true;
    case QMetaType::Bool:
        m_writer.writeEmptyElement(item.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        return true;
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        textElement(QStringLiteral("integer"), QString::number(item.toLongLong()));
        return true;
    // Unsigned types have their own branch because values above 9223372036854775807 do not fit the
    // signed conversion; 18446744073709551615 is written unchanged.
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        textElement(QStringLiteral("integer"), QString::number(item.toULongLong()));
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        textElement(QStringLiteral("real"), realText(item.toDouble()));
        return true;
    case QMetaType::QDateTime:
        // Converting to UTC first makes the text end in Z: 14:30 at UTC+2 is written as 12:30:00Z.
        // Fractions of a second are dropped.
        textElement(QStringLiteral("date"), item.toDateTime().toUTC().toString(Qt::ISODate));
        return true;
    case QMetaType::QByteArray:
        textElement(QStringLiteral("data"), QString::fromLatin1(item.toByteArray().toBase64()));
        return true;
    default:
        // An invalid QVariant has no type name and is reported as "null". Types without a case,
        // QVariantHash among them, also end here, even when nested deep in the tree.
        m_error = QStringLiteral("A property list cannot hold a value of type %1")
                      .arg(QString::fromLatin1(item.metaType().name() ? item.metaType().name() : "null"));
        return false;
    }
}
